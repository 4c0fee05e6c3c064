#include <base/quaternion.h>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

// Each case runs over the same arrays of inputs for both libraries; items = operations.

namespace {
const int INPUTS = 1024;

struct Inputs {
	std::vector<Matrix> matrices;
	std::vector<glm::mat4> glmMatrices;
	std::vector<Quaternion> quaternions;
	std::vector<glm::quat> glmQuaternions;
	Inputs() {
		for(int i = 0; i < INPUTS; ++i) {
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

// Applies op to every input index, writing the outputs, and counts one item per operation
template<class Out, class Op> void overInputs(benchmark::State& state, Op op) {
	std::vector<Out> out(INPUTS);
	for(auto _ : state) {
		for(int i = 0; i < INPUTS; ++i) op(out[i], i);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * INPUTS);
}

static void MatrixMultiply_base(benchmark::State& state) {
	const auto& in = inputs().matrices;
	overInputs<Matrix>(state, [&](Matrix& out, int i) { multiplyMatrix(out, in[i], in[INPUTS - 1 - i]); });
}
BENCHMARK(MatrixMultiply_base)->Name("MatrixMultiply/base");

static void MatrixMultiply_glm(benchmark::State& state) {
	const auto& in = inputs().glmMatrices;
	overInputs<glm::mat4>(state, [&](glm::mat4& out, int i) { out = in[i] * in[INPUTS - 1 - i]; });
}
BENCHMARK(MatrixMultiply_glm)->Name("MatrixMultiply/glm");

static void MatrixInverse_base(benchmark::State& state) {
	const auto& in = inputs().matrices;
	overInputs<Matrix>(state, [&](Matrix& out, int i) { invertMatrix(in[i], out); });
}
BENCHMARK(MatrixInverse_base)->Name("MatrixInverse/base");

static void MatrixInverse_glm(benchmark::State& state) {
	const auto& in = inputs().glmMatrices;
	overInputs<glm::mat4>(state, [&](glm::mat4& out, int i) { out = glm::inverse(in[i]); });
}
BENCHMARK(MatrixInverse_glm)->Name("MatrixInverse/glm");

// The whole array: ours through the array conversion, GLM's loop as its compiler vectorises it
static void QuaternionToMatrix_base(benchmark::State& state) {
	const auto& in = inputs().quaternions;
	std::vector<Matrix> out(INPUTS);
	for(auto _ : state) {
		quaternionsToMatrices(in.data(), out.data(), INPUTS);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * INPUTS);
}
BENCHMARK(QuaternionToMatrix_base)->Name("QuaternionToMatrix/base");

static void QuaternionToMatrix_glm(benchmark::State& state) {
	const auto& in = inputs().glmQuaternions;
	overInputs<glm::mat4>(state, [&](glm::mat4& out, int i) { out = glm::mat4_cast(in[i]); });
}
BENCHMARK(QuaternionToMatrix_glm)->Name("QuaternionToMatrix/glm");

// One call for each quaternion, as scattered callers make them
static void QuaternionToMatrixEach_base(benchmark::State& state) {
	const auto& in = inputs().quaternions;
	overInputs<Matrix>(state, [&](Matrix& out, int i) { in[i].toMatrix(out); });
}
BENCHMARK(QuaternionToMatrixEach_base)->Name("QuaternionToMatrixEach/base");

// GLM's loop is the same either way
BENCHMARK(QuaternionToMatrix_glm)->Name("QuaternionToMatrixEach/glm");

// GLM's cast expects a unit quaternion; ours scales by 2 / lengthSquared, so any quaternion gives a
// pure rotation and zero the identity. GLM's way to the same contract is to normalise first.
static void QuaternionToMatrix_glmnormalised(benchmark::State& state) {
	const auto& in = inputs().glmQuaternions;
	overInputs<glm::mat4>(state, [&](glm::mat4& out, int i) { out = glm::mat4_cast(glm::normalize(in[i])); });
}
BENCHMARK(QuaternionToMatrix_glmnormalised)->Name("QuaternionToMatrix/glmnormalised");
