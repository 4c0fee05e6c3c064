/*
 * Compares three XML parsers on two generated documents, a large model file and a GUI layout. Both
 * texts come from fixed seeds and are kept for the whole process. Each benchmark hands a text and
 * one library's read function to measure, which repeats it and reports bytes per second. The read
 * function parses into a new document and returns a sum from that library's visit overload; using
 * the sum keeps the tree walk from being optimised away.
 */
#include <base/xml.h>
#include <base/random.h>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>
#include <cstdio>
#include <string>

// Each case parses the text, builds the tree, then reads every attribute and text of every element.

namespace {

// The format must take exactly one double. Output beyond 31 characters would be cut, which %g does
// not reach.
void appendf(std::string& out, const char* format, double value) {
	char number[32];
	snprintf(number, sizeof(number), format, value);
	out += number;
}

void appendNumbers(std::string& out, int count, float scale) {
	for(int i = 0; i < count; ++i) {
		// The separator comes before each number but the first, and is a line break at every
		// twelfth, so the text neither starts nor ends with white space.
		if(i) out += (i % 12 == 0) ? "\n" : " ";
		// Centres the draw on zero: 0.75 with scale 40 gives 10.
		appendf(out, "%g", (base::randomFloat() - 0.5f) * scale);
	}
}

// A model file of about 10 MB: meshes with their vertex data as text, a skeleton, animation keys
const std::string& modelText() {
	static std::string text;
	// An empty string marks the text as not made yet. Later calls return the same string, so the
	// reference stays good.
	if(!text.empty()) return text;
	base::seedRandom(7);
	text = "<?xml version=\"1.0\"?>\n<model version=\"2\">\n";
	// The size is tested between whole meshes, so the text passes 8 MB by up to one mesh;
	// animations then fill it to 10 MB.
	for(int m = 0; text.size() < 8000000; ++m) {
		int vertices = 20000;
		text += "\t<mesh name=\"mesh" + std::to_string(m) + "\" size=\"" + std::to_string(vertices) + "\">\n";
		text += "\t\t<material name=\"ship.mat\"/>\n\t\t<vertices>";
		appendNumbers(text, vertices * 3, 40.f);
		text += "</vertices>\n\t\t<normals>";
		appendNumbers(text, vertices * 3, 2.f);
		text += "</normals>\n\t\t<texcoords>";
		appendNumbers(text, vertices * 2, 1.f);
		text += "</texcoords>\n\t\t<polygons size=\"" + std::to_string(vertices / 3) + "\">";
		for(int i = 0; i < vertices; ++i) text += std::to_string(base::random() % vertices) + (i % 24 == 23 ? "\n" : " ");
		text += "</polygons>\n\t</mesh>\n";
	}
	text += "\t<skeleton>\n";
	for(int b = 0; b < 40; ++b) {
		text += "\t\t<bone name=\"bone" + std::to_string(b) + "\" length=\"1.5\"><matrix>";
		appendNumbers(text, 16, 2.f);
		text += "</matrix></bone>\n";
	}
	text += "\t</skeleton>\n";
	for(int a = 0; text.size() < 10000000; ++a) {
		text += "\t<animation name=\"anim" + std::to_string(a) + "\" rate=\"30\">\n";
		// The 40 keysets name the same bones as the skeleton above.
		for(int k = 0; k < 40; ++k) {
			text += "\t\t<keyset target=\"bone" + std::to_string(k) + "\">\n\t\t\t<rotation>\n";
			for(int f = 0; f < 60; ++f) {
				text += "\t\t\t\t<key frame=\"" + std::to_string(f) + "\" value=\"";
				// Four numbers stay short of the twelfth, where appendNumbers breaks the line, so
				// the attribute value holds no line break.
				appendNumbers(text, 4, 2.f);
				text += "\"/>\n";
			}
			text += "\t\t\t</rotation>\n\t\t</keyset>\n";
		}
		text += "\t</animation>\n";
	}
	text += "</model>\n";
	return text;
}

// A GUI layout of a few hundred widgets with several attributes each
const std::string& guiText() {
	static std::string text;
	if(!text.empty()) return text;
	// Its own seed makes this text independent of whether the model text was made first.
	base::seedRandom(11);
	text = "<?xml version=\"1.0\"?>\n<gui>\n";
	text += "\t<font name=\"helvetica\" file=\"fonts/helvetica.png\" size=\"12\"/>\n";
	for(int s = 0; s < 20; ++s) {
		text += "\t<skin name=\"skin" + std::to_string(s) + "\" image=\"gui.png\">\n";
		for(const char* state : { "normal", "over", "pressed", "disabled" })
			text += std::string("\t\t<state name=\"") + state + "\" x=\"" + std::to_string(base::random() % 512) +
			        "\" y=\"" + std::to_string(base::random() % 512) + "\" width=\"32\" height=\"32\" colour=\"#ff8040ff\"/>\n";
		text += "\t</skin>\n";
	}
	// 60 windows of 8 buttons each give 540 widgets.
	for(int w = 0; w < 60; ++w) {
		text += "\t<widget class=\"Window\" name=\"window" + std::to_string(w) + "\" x=\"10\" y=\"20\" width=\"300\" height=\"200\" skin=\"skin1\" anchor=\"tl\">\n";
		for(int c = 0; c < 8; ++c) {
			// The caption contains an escaped ampersand, so the parsers meet an entity in an
			// attribute value.
			text += "\t\t<widget class=\"Button\" name=\"button" + std::to_string(c) + "\" x=\"" + std::to_string(c * 10) +
			        "\" y=\"4\" width=\"80\" height=\"24\" skin=\"skin2\" caption=\"Press &amp; hold\">\n";
			text += "\t\t\t<tooltip>Does thing " + std::to_string(c) + "</tooltip>\n\t\t</widget>\n";
		}
		text += "\t</widget>\n";
	}
	text += "</gui>\n";
	return text;
}

// Both texts are made before any case runs, so every case meets the same warmed-up heap whatever
// the filter: freeing the large generation buffers lifts the allocator's trim threshold
const struct MakeTexts {
	MakeTexts() {
		modelText();
		guiText();
	}
} makeTexts;

// Reading one character per string is enough to touch every value; an empty string adds its
// terminator, zero. The three overloads must visit the same things for the times to compare.
size_t visit(const base::XMLElement& e) {
	size_t sum = 0;
	for(const auto& attribute : e.attributes()) sum += attribute.value.text()[0];
	// The text pointer may be null here, unlike in the pugixml overload.
	if(const char* text = e.text()) sum += text[0];
	for(const base::XMLElement& child : e) {
		// Children of other kinds, such as comments, are passed over.
		if(child.type() == base::XMLElement::TAG) sum += visit(child);
	}
	return sum;
}

size_t visit(const pugi::xml_node& e) {
	size_t sum = 0;
	for(pugi::xml_attribute attribute : e.attributes()) sum += attribute.value()[0];
	// pugixml returns an empty string, not null, for an element without text, so this needs no
	// test.
	sum += e.text().get()[0];
	for(pugi::xml_node child : e.children()) {
		if(child.type() == pugi::node_element) sum += visit(child);
	}
	return sum;
}

size_t visit(const tinyxml2::XMLElement* e) {
	size_t sum = 0;
	for(const tinyxml2::XMLAttribute* attribute = e->FirstAttribute(); attribute; attribute = attribute->Next())
		sum += attribute->Value()[0];
	if(const char* text = e->GetText()) sum += text[0];
	// These calls step from element to element, so no test of the node type is needed.
	for(const tinyxml2::XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement())
		sum += visit(child);
	return sum;
}

template<class Run>
void measure(benchmark::State& state, const std::string& text, Run run) {
	// The document is a local of the read function, so freeing the tree is timed along with
	// parsing and walking it.
	for(auto _ : state) benchmark::DoNotOptimize(run(text.c_str()));
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

size_t readBase(const char* text) {
	base::XML doc = base::XML::parse(text);
	return visit(doc);
}

size_t readPugixml(const char* text) {
	pugi::xml_document doc;
	// pugixml drops comments by default; the added flag makes it build nodes for them, which visit
	// then skips.
	doc.load_string(text, pugi::parse_default | pugi::parse_comments);
	// Starts at the root element, past the XML declaration.
	return visit(doc.document_element());
}

size_t readTinyxml2(const char* text) {
	tinyxml2::XMLDocument doc;
	doc.Parse(text);
	return visit(doc.RootElement());
}

// The text is fetched before measure enters its loop, so making it is not timed.
void XMLModel_base(benchmark::State& state) { measure(state, modelText(), readBase); }
void XMLModel_pugixml(benchmark::State& state) { measure(state, modelText(), readPugixml); }
void XMLModel_tinyxml2(benchmark::State& state) { measure(state, modelText(), readTinyxml2); }
void XMLGUI_base(benchmark::State& state) { measure(state, guiText(), readBase); }
void XMLGUI_pugixml(benchmark::State& state) { measure(state, guiText(), readPugixml); }
void XMLGUI_tinyxml2(benchmark::State& state) { measure(state, guiText(), readTinyxml2); }

}

// The name puts the document before the slash and the library after it, so a filter on XMLModel/
// runs all three parsers on the same text.
BENCHMARK(XMLModel_base)->Name("XMLModel/base")->Unit(benchmark::kMillisecond);
BENCHMARK(XMLModel_pugixml)->Name("XMLModel/pugixml")->Unit(benchmark::kMillisecond);
BENCHMARK(XMLModel_tinyxml2)->Name("XMLModel/tinyxml2")->Unit(benchmark::kMillisecond);
BENCHMARK(XMLGUI_base)->Name("XMLGUI/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(XMLGUI_pugixml)->Name("XMLGUI/pugixml")->Unit(benchmark::kMicrosecond);
BENCHMARK(XMLGUI_tinyxml2)->Name("XMLGUI/tinyxml2")->Unit(benchmark::kMicrosecond);
