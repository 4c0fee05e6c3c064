#include <base/quaternion.h>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

// Each case runs over the same arrays of inputs for both libraries; items = operations.

namespace {
const int COUNT = 1024;

struct Inputs {
	std::vector<Matrix> matrices;
	std::vector<glm::mat4> glmMatrices;
	std::vector<Quaternion> quaternions;
	std::vector<glm::quat> glmQuaternions;
	Inputs() {
		for(int i = 0; i < COUNT; ++i) {
			Quaternion q(vec3(1 + i % 3, 2 - i % 5, 0.5f + i % 7), 0.01f * i);
			Matrix m;
			q.toMatrix(m);
			m.setTranslation(vec3(i * 0.1f, -i * 0.2f, 3)).scale(1 + (i % 4) * 0.5f);
			matrices.push_back(m);
			glm::mat4 g;
			memcpy(&g[0][0], m.m, sizeof(m.m));
			glmMatrices.push_back(g);
			quaternions.push_back(q);
			glmQuaternions.push_back(glm::quat(q.w, q.x, q.y, q.z));
		}
	}
};

const Inputs& inputs() {
	static Inputs data;
	return data;
}
}

static void MatrixMultiply_base(benchmark::State& state) {
	const auto& in = inputs().matrices;
	std::vector<Matrix> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) multiplyMatrix(out[i], in[i], in[COUNT - 1 - i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(MatrixMultiply_base)->Name("MatrixMultiply/base");

static void MatrixMultiply_glm(benchmark::State& state) {
	const auto& in = inputs().glmMatrices;
	std::vector<glm::mat4> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) out[i] = in[i] * in[COUNT - 1 - i];
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(MatrixMultiply_glm)->Name("MatrixMultiply/glm");

static void MatrixInverse_base(benchmark::State& state) {
	const auto& in = inputs().matrices;
	std::vector<Matrix> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) invertMatrix(in[i], out[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(MatrixInverse_base)->Name("MatrixInverse/base");

static void MatrixInverse_glm(benchmark::State& state) {
	const auto& in = inputs().glmMatrices;
	std::vector<glm::mat4> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) out[i] = glm::inverse(in[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(MatrixInverse_glm)->Name("MatrixInverse/glm");

static void QuaternionToMatrix_base(benchmark::State& state) {
	const auto& in = inputs().quaternions;
	std::vector<Matrix> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) in[i].toMatrix(out[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(QuaternionToMatrix_base)->Name("QuaternionToMatrix/base");

static void QuaternionToMatrix_glm(benchmark::State& state) {
	const auto& in = inputs().glmQuaternions;
	std::vector<glm::mat4> out(COUNT);
	for(auto _ : state) {
		for(int i = 0; i < COUNT; ++i) out[i] = glm::mat4_cast(in[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(QuaternionToMatrix_glm)->Name("QuaternionToMatrix/glm");
