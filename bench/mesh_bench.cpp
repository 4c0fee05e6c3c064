/*
 * Times software skinning of one mesh into a separate target mesh. The scene builds a chain of
 * bones, poses it once, fills the vertex and weight buffers, and maps the mesh's bones to the
 * skeleton's. The loop then repeats applySkin alone, so posing and setup are not measured.
 */
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/skeleton.h>
#include <base/string.h>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace base;

// CPU skinning of 100k vertices, four bone weights each, over a posed 40-bone skeleton.

namespace {
const int VERTICES = 100000;
const int SKINNED_BONES = 40;
const int WEIGHTS = 4;

struct SkinScene {
	Skeleton skeleton;
	Mesh* mesh;
	Mesh* target;
	int* map;
	SkinScene() {
		for(int i = 0; i < SKINNED_BONES; ++i) {
			Matrix m;
			m.setTranslation(vec3(0, 1, 0));
			skeleton.addBone(i ? skeleton.getBone(i - 1) : nullptr, String::format("bone%d", i), m);
		}
		skeleton.buildRestPose();
		// The rest pose is built while the bones are unrotated. Turning them first would make the
		// bend part of the rest pose. The skin matrices must follow the last orientation.
		for(int i = 0; i < SKINNED_BONES; ++i) skeleton.getBone(i)->setOrientation(Quaternion(vec3(0, 0, 1), 0.02f * i));
		skeleton.updateSkinMatrices();

		VertexBuffer* vb = new VertexBuffer();
		vb->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
		vb->format.add(VertexAttribute::NORMAL, VertexAttribute::FLOAT3);
		// 24 bytes is the stride of both buffers: six floats here, four floats and four 16-bit
		// indices in the skin.
		vb->copyData(nullptr, VERTICES, 24);
		VertexBuffer* skin = new VertexBuffer();
		skin->format.add(VertexAttribute::SKINWEIGHT, VertexAttribute::FLOAT4);
		skin->format.add(VertexAttribute::SKININDEX, VertexAttribute::SHORT4);
		skin->copyData(nullptr, VERTICES, 24);
		for(int v = 0; v < VERTICES; ++v) {
			float* p = (float*)vb->getData() + v * 6;
			p[0] = (float)(v % 100); p[1] = (float)(v % 40); p[2] = (float)(v % 7);
			p[3] = 0; p[4] = 1; p[5] = 0;
			char* s = (char*)skin->getData() + v * 24;
			float weights[WEIGHTS] = {0.4f, 0.3f, 0.2f, 0.1f};
			int16_t indices[WEIGHTS];
			// Steps of 7 keep a vertex's four bones distinct: vertex 39 gets 39, 6, 13 and 20.
			for(int k = 0; k < WEIGHTS; ++k) indices[k] = (int16_t)((v + k * 7) % SKINNED_BONES);
			memcpy(s, weights, 16);
			memcpy(s + 16, indices, 8);
		}
		mesh = new Mesh();
		mesh->setVertexBuffer(vb);
		mesh->setSkinBuffer(skin);
		mesh->initSkin(SKINNED_BONES, WEIGHTS);
		// These names match the skeleton's and must be set before the bone map is made.
		for(int i = 0; i < SKINNED_BONES; ++i) mesh->setSkinBoneName(i, String::format("bone%d", i));
		mesh->addReference();
		target = mesh->clone();
		target->addReference();
		map = createSkinBoneMap(&skeleton, mesh);
	}
	~SkinScene() {
		delete[] map;
		target->release();
		mesh->release();
	}
};
}

static void MeshSoftwareSkin_base(benchmark::State& state) {
	SkinScene scene;
	for(auto _ : state) {
		scene.mesh->applySkin(&scene.skeleton, scene.map, scene.target);
		benchmark::DoNotOptimize(scene.target->getVertexPosition(0)[0]);
	}
	// A rate counter, so the total is divided by the time and reads as vertices per second.
	state.counters["vertices"] = benchmark::Counter((double)state.iterations() * VERTICES, benchmark::Counter::kIsRate);
}
BENCHMARK(MeshSoftwareSkin_base)->Unit(benchmark::kMillisecond);
