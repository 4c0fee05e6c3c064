#include <base/model.h>
#include <base/random.h>
#include <base/xml.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <utility>

// Loading a skinned model of about 10 MB (60k vertices, 100 bones, 10 animations) from its text,
// against the plain XML parse of the same text; the difference is the time spent building meshes,
// the skeleton and the animations.

namespace {

void appendNumbers(std::string& out, int count, float scale) {
	char number[32];
	for(int i = 0; i < count; ++i) {
		snprintf(number, sizeof(number), i % 12 == 11 ? "%.6g\n" : "%.6g ", (base::randomFloat() - 0.5f) * scale);
		out += number;
	}
}

const std::string& skinnedModelText() {
	static std::string text;
	if(!text.empty()) return text;
	const int vertices = 60000, bones = 100, animations = 10, influences = 4;
	base::seedRandom(11);
	text = "<?xml version=\"1.0\"?>\n<model version=\"2\">\n";
	text += "\t<mesh name=\"hull\" size=\"" + std::to_string(vertices) + "\">\n\t\t<material name=\"ship.mat\"/>\n\t\t<vertices>";
	appendNumbers(text, vertices * 3, 40.f);
	text += "</vertices>\n\t\t<normals>";
	appendNumbers(text, vertices * 3, 2.f);
	text += "</normals>\n\t\t<texcoords>";
	appendNumbers(text, vertices * 2, 1.f);
	text += "</texcoords>\n\t\t<polygons size=\"" + std::to_string(vertices) + "\">";
	for(int i = 0; i < vertices * 3; ++i) text += std::to_string(base::random() % vertices) + (i % 24 == 23 ? "\n" : " ");
	text += "</polygons>\n\t\t<skin size=\"" + std::to_string(bones) + "\" weightspervertex=\"4\">\n";
	for(int b = 0; b < bones; ++b) text += "\t\t\t<group name=\"bone" + std::to_string(b) + "\"/>\n";
	text += "\t\t\t<weights>";
	appendNumbers(text, vertices * influences, 1.f);
	text += "</weights>\n\t\t\t<indices>";
	for(int i = 0; i < vertices * influences; ++i) text += std::to_string(base::random() % bones) + (i % 24 == 23 ? "\n" : " ");
	text += "</indices>\n\t\t</skin>\n\t</mesh>\n\t<skeleton>\n";
	// A chain of ten-bone arms below one root
	for(int b = 0; b < bones; ++b) {
		text += "<bone name=\"bone" + std::to_string(b) + "\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 ";
		appendNumbers(text, 3, 2.f);
		text += "1</matrix>";
		if(b % 10 == 9) for(int close = 0; close < 10; ++close) text += "</bone>";
	}
	text += "\n\t</skeleton>\n";
	for(int a = 0; a < animations; ++a) {
		text += "\t<animation name=\"anim" + std::to_string(a) + "\" rate=\"30\">\n";
		for(int k = 0; k < bones; ++k) {
			text += "\t\t<keyset target=\"bone" + std::to_string(k) + "\"><rotation>";
			for(int f = 0; f < 30; f += 3) {
				text += "<key frame=\"" + std::to_string(f) + "\" value=\"";
				appendNumbers(text, 4, 2.f);
				text += "\"/>";
			}
			text += "</rotation><position><key frame=\"0\" value=\"0 1 0\"/><key frame=\"29\" value=\"0 2 0\"/></position></keyset>\n";
		}
		text += "\t</animation>\n";
	}
	text += "</model>\n";
	return text;
}

void reportSize(benchmark::State& state, double bytes) {
	double mb = bytes / 1e6;
	state.counters["MB"] = mb;
	state.counters["ms_per_MB"] = benchmark::Counter(mb * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

void ModelLoadSkinned(benchmark::State& state) {
	const std::string& text = skinnedModelText();
	for(auto _ : state) {
		base::Model* model = base::Model::parse(text.c_str());
		// Read-only: GCC under ASan at -O1 can give the read-write form's result to a copy, and the
		// pointer freed below would be stale
		benchmark::DoNotOptimize(std::as_const(model));
		delete model;
	}
	reportSize(state, (double)text.size());
}
BENCHMARK(ModelLoadSkinned)->Unit(benchmark::kMillisecond);

void ModelLoadSkinnedXMLOnly(benchmark::State& state) {
	const std::string& text = skinnedModelText();
	for(auto _ : state) {
		base::XML xml = base::XML::parse(text.c_str());
		benchmark::DoNotOptimize(xml.size());
	}
	reportSize(state, (double)text.size());
}
BENCHMARK(ModelLoadSkinnedXMLOnly)->Unit(benchmark::kMillisecond);

void ModelLoadSkinnedBuildOnly(benchmark::State& state) {
	const std::string& text = skinnedModelText();
	base::XML xml = base::XML::parse(text.c_str());
	for(auto _ : state) {
		base::Model* model = base::Model::read(xml);
		// Read-only: GCC under ASan at -O1 can give the read-write form's result to a copy, and the
		// pointer freed below would be stale
		benchmark::DoNotOptimize(std::as_const(model));
		delete model;
	}
	reportSize(state, (double)text.size());
}
BENCHMARK(ModelLoadSkinnedBuildOnly)->Unit(benchmark::kMillisecond);

}
