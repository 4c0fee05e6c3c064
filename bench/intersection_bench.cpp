#include <base/intersection.h>
#include <base/random.h>
#include <benchmark/benchmark.h>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>
#include <vector>

// Picking-style queries over arrays of rays. GLM has no ray-box test of its own, so its side is
// the same slab test written on GLM's vectors; the triangle case uses GLM's own test. Both sides
// answer the same question, a hit in front of the origin from either face with its distance:
// GLM's triangle test also accepts triangles behind the origin, so its distance is checked too.

namespace {
const int RAYS = 4096;

struct Rays {
	std::vector<vec3> origins, directions, centres, halves;
	std::vector<glm::vec3> glmOrigins, glmDirections, glmCentres, glmHalves;
	Rays() {
		base::seedRandom(5);
		auto range = [](float lo, float hi) { return lo + (hi - lo) * base::randomFloat(); };
		for(int i = 0; i < RAYS; ++i) {
			vec3 o(range(-20, 20), range(-20, 20), range(-20, 20));
			vec3 d = vec3(range(-1, 1), range(-1, 1), range(-1, 1)).normalised();
			vec3 c(range(-5, 5), range(-5, 5), range(-5, 5));
			vec3 h(range(0.5f, 4), range(0.5f, 4), range(0.5f, 4));
			origins.push_back(o);
			directions.push_back(d);
			centres.push_back(c);
			halves.push_back(h);
			glmOrigins.push_back(glm::vec3(o.x, o.y, o.z));
			glmDirections.push_back(glm::vec3(d.x, d.y, d.z));
			glmCentres.push_back(glm::vec3(c.x, c.y, c.z));
			glmHalves.push_back(glm::vec3(h.x, h.y, h.z));
		}
	}
};

const Rays& rays() {
	static Rays data;
	return data;
}

bool glmRayBox(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& centre, const glm::vec3& half, float& t) {
	float tmin = 0, tmax = 1e30f;
	for(int i = 0; i < 3; ++i) {
		float offset = centre[i] - origin[i];
		if(glm::abs(dir[i]) < 0.001) {
			if(glm::abs(offset) > half[i]) return false;
			continue;
		}
		float inverse = 1 / dir[i];
		float t1 = (offset - half[i]) * inverse, t2 = (offset + half[i]) * inverse;
		if(t1 > t2) std::swap(t1, t2);
		tmin = glm::max(tmin, t1);
		tmax = glm::min(tmax, t2);
		if(tmin > tmax) return false;
	}
	t = tmin;
	return true;
}
}

// Runs hit(i) for every ray and counts one item per test
template<class Hit> void overRays(benchmark::State& state, Hit hit) {
	for(auto _ : state) {
		int hits = 0;
		for(int i = 0; i < RAYS; ++i) hits += hit(i);
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * RAYS);
}

static void RayBox_base(benchmark::State& state) {
	const Rays& r = rays();
	float t = 0;
	overRays(state, [&](int i) { return intersectRayBox(r.origins[i], r.directions[i], r.centres[i], r.halves[i], t); });
	benchmark::DoNotOptimize(t);
}
BENCHMARK(RayBox_base)->Name("RayBox/base");

static void RayBox_glm(benchmark::State& state) {
	const Rays& r = rays();
	float t = 0;
	overRays(state, [&](int i) { return glmRayBox(r.glmOrigins[i], r.glmDirections[i], r.glmCentres[i], r.glmHalves[i], t); });
	benchmark::DoNotOptimize(t);
}
BENCHMARK(RayBox_glm)->Name("RayBox/glm");

// Triangles: the box centre and two corners offset by the half sizes
static void RayTriangle_base(benchmark::State& state) {
	const Rays& r = rays();
	float t = 0;
	overRays(state, [&](int i) {
		vec3 a = r.centres[i], b = a + vec3(r.halves[i].x, 0, 0), c = a + vec3(0, r.halves[i].y, r.halves[i].z);
		return intersectRayTriangle(r.origins[i], r.directions[i], a, b, c, t);
	});
	benchmark::DoNotOptimize(t);
}
BENCHMARK(RayTriangle_base)->Name("RayTriangle/base");

static void RayTriangle_glm(benchmark::State& state) {
	const Rays& r = rays();
	glm::vec2 uv;
	float t = 0;
	overRays(state, [&](int i) {
		glm::vec3 a = r.glmCentres[i], b = a + glm::vec3(r.glmHalves[i].x, 0, 0), c = a + glm::vec3(0, r.glmHalves[i].y, r.glmHalves[i].z);
		return glm::intersectRayTriangle(r.glmOrigins[i], r.glmDirections[i], a, b, c, uv, t) && t >= 0;
	});
	benchmark::DoNotOptimize(t);
}
BENCHMARK(RayTriangle_glm)->Name("RayTriangle/glm");
