#include <base/drawable.h>
#include <base/material.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <base/camera.h>
#include <base/opengl.h>
#include <base/shader.h>
#include <SDL.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <vector>

using namespace base;

// Engine overhead of one frame without a GL context or rasterisation: the entry points the
// frame reaches are replaced by counting stubs. Passes have no shader, so a program bind is the
// null program and nothing is uploaded.

namespace {
int drawCalls, programBinds, arrayBinds;
void countProgram(GLuint) { ++programBinds; }
void countArray(GLuint) { ++arrayBinds; }
void countDraw(GLenum, GLint, GLsizei, GLsizei) { ++drawCalls; }

// For one case's run: the counting stubs in place of the frame's entry points, and no context
// current, so the engine's other GL calls do nothing here, as when no case has made the context yet.
// Both are put back after, and the engine forgets which program it thinks is bound (the stub took
// the last bind), so the cases that draw find the context as they left it.
struct Stubs {
	PFNGLUSEPROGRAMPROC useProgram = glUseProgram;
	PFNGLBINDVERTEXARRAYPROC bindVertexArray = glBindVertexArray;
	PFNGLDRAWARRAYSINSTANCEDPROC drawArraysInstanced = glDrawArraysInstanced;
	SDL_Window* window = SDL_GL_GetCurrentWindow();
	SDL_GLContext context = SDL_GL_GetCurrentContext();
	Stubs() {
		if(context) SDL_GL_MakeCurrent(window, nullptr);
		glUseProgram = countProgram;
		glBindVertexArray = countArray;
		glDrawArraysInstanced = countDraw;
	}
	~Stubs() {
		glUseProgram = useProgram;
		glBindVertexArray = bindVertexArray;
		glDrawArraysInstanced = drawArraysInstanced;
		if(context) {
			SDL_GL_MakeCurrent(window, context);
			GLint program = 0;
			glGetIntegerv(GL_CURRENT_PROGRAM, &program);
			Shader::useExternalProgram((unsigned)program);
		}
	}
	Stubs(const Stubs&) = delete;
	Stubs& operator=(const Stubs&) = delete;
};

struct BenchDrawable : Drawable {
	void draw(RenderState& state) override {
		state.bindMaterial(m_material);
		glBindVertexArray(1);
		glDrawArraysInstanced(GL_TRIANGLES, 0, 36, 1);
	}
};

struct World {
	Scene scene;
	RenderQueue queue;
	Camera camera { 64, 64 };
	std::vector<Material*> materials;
	std::vector<BenchDrawable*> drawables;
	std::vector<SceneNode*> leaves;

	World(int nodes, int depth, int materialCount) {
		for(int i = 0; i < materialCount; ++i) {
			materials.push_back(new Material);
			materials.back()->addPass()->state.cullMode = i & 1 ? DrawState::CULL_NONE : DrawState::CULL_BACK;
		}
		build(scene.getRoot(), 1, depth, nodes);
		scene.update();
		queue.getState().setCamera(&camera);
		queue.setSortMode(0, RenderQueue::ASCENDING);
	}
	~World() {
		for(SceneNode* n : leaves) n->detach(n->getDrawable(0));
		for(BenchDrawable* d : drawables) delete d;
		for(Material* m : materials) delete m;
	}
	// Groups of ten down to the leaf depth, where each node carries one drawable
	void build(SceneNode* parent, int depth, int leafDepth, int count) {
		if(depth == leafDepth) {
			for(int i = 0; i < count; ++i) {
				SceneNode* leaf = parent->createChild(vec3((float)(i % 100), (float)(i / 100 % 100), (float)(i / 10000)));
				BenchDrawable* d = new BenchDrawable;
				d->setMaterial(materials[drawables.size() % materials.size()]);
				leaf->attach(d);
				drawables.push_back(d);
				leaves.push_back(leaf);
			}
			return;
		}
		const int groups = count < 10 ? 1 : 10;
		for(int g = 0; g < groups; ++g) build(parent->createChild(vec3((float)g, 0, 0)), depth + 1, leafDepth, count / groups + (g < count % groups));
	}
	void move(int percent) {
		const size_t moving = leaves.size() * percent / 100;
		for(size_t i = 0; i < moving; ++i) leaves[i]->move(vec3(0, 0.001f, 0));
	}
};

void frameArgs(benchmark::internal::Benchmark* b) {
	for(int nodes : { 1000, 10000, 100000 })
		for(int depth : { 3, 6 })
			for(int materials : { 1, 16 })
				for(int moving : { 0, 10, 100 }) b->Args({ nodes, depth, materials, moving });
}
}

static void SceneUpdate(benchmark::State& state) {
	World world((int)benchSize(state.range(0), 1000), (int)state.range(1), (int)state.range(2));
	for(auto _ : state) {
		world.move((int)state.range(3));
		world.scene.update();
	}
	state.counters["per_node"] = benchmark::Counter((double)state.iterations() * benchSize(state.range(0), 1000),
	                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SceneUpdate)->Apply(frameArgs)->ArgNames({ "nodes", "depth", "materials", "moving" })->Unit(benchmark::kMicrosecond);

static void SceneFrame(benchmark::State& state) {
	Stubs stubs;
	World world((int)benchSize(state.range(0), 1000), (int)state.range(1), (int)state.range(2));
	drawCalls = programBinds = arrayBinds = 0;
	for(auto _ : state) {
		world.move((int)state.range(3));
		world.scene.update();
		world.queue.clear();
		world.scene.fillRenderQueue(&world.queue, &world.camera, 0, 255);
		world.queue.render(0, 255);
	}
	// Figures from the driver instead of the stubs would mean nothing
	if(state.iterations() > 0 && arrayBinds == 0) state.SkipWithError("the frame did not reach the counting stubs");
	const double frames = (double)state.iterations();
	state.counters["draws"] = drawCalls / frames;
	state.counters["program_binds"] = programBinds / frames;
	state.counters["array_binds"] = arrayBinds / frames;
	state.counters["texture_binds"] = 0;
	state.counters["uniform_uploads"] = 0;
}
BENCHMARK(SceneFrame)->Apply(frameArgs)->ArgNames({ "nodes", "depth", "materials", "moving" })->Unit(benchmark::kMicrosecond);
