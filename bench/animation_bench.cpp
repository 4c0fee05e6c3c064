/*
 * Times skeletal animation in two cases: a whole step over many skeletons, and the bone map lookup
 * alone. Each builds its own scene before the timed loop, so making skeletons and keys stays out
 * of the figures. The skeletons are copies of one model and share the animations.
 */
#include <base/animation.h>
#include <base/skeleton.h>
#include <base/string.h>
#include <benchmark/benchmark.h>
#include <vector>

using namespace base;

// One step poses 50 skeleton copies of 40 bones from 6 animations (one keyset per bone each,
// the first at full weight, the rest blended over it) and derives their skinning matrices.

namespace {
const int SKELETONS = 50;
const int BONES = 40;
const int ANIMATIONS = 6;
const int FRAMES = 120;

struct Scene {
	Skeleton model;
	std::vector<Skeleton*> copies;
	std::vector<Animation*> animations;
	Scene() {
		for(int i = 0; i < BONES; ++i) {
			Matrix m;
			m.setTranslation(vec3(0, 1, 0.1f * i));
			// Parents form a binary tree: bones 1 and 2 hang from bone 0, and bone 39 from bone
			// 19.
			model.addBone(i ? model.getBone((i - 1) / 2) : nullptr, String::format("bone%d", i), m);
		}
		model.buildRestPose();
		for(int a = 0; a < ANIMATIONS; ++a) {
			Animation* anim = new Animation();
			for(int b = 0; b < BONES; ++b) {
				// Keyset and bone numbers agree only in animation 0; in animation 1, the name made
				// for b = 39 is bone0.
				int k = anim->addKeyset(String::format("bone%d", (b + a) % BONES));
				// Key spacing differs by animation: every 4th frame up to 120 for a = 0, every 9th
				// up to 117 for a = 5.
				for(int f = 0; f <= FRAMES; f += 4 + a) {
					anim->addRotationKey(k, f, Quaternion(vec3(1, a, b), 0.05f * f));
					anim->addPositionKey(k, f, vec3(0.01f * f, 0, 0));
				}
				anim->addScaleKey(k, 0, vec3(1));
			}
			animations.push_back(anim);
		}
		for(int s = 0; s < SKELETONS; ++s) copies.push_back(new Skeleton(model));
	}
	~Scene() {
		for(Skeleton* s : copies) delete s;
		for(Animation* a : animations) delete a;
	}
};
}

static void AnimationStep_base(benchmark::State& state) {
	Scene scene;
	float frame = 0;
	for(auto _ : state) {
		for(Skeleton* s : scene.copies) {
			for(int a = 0; a < ANIMATIONS; ++a) s->applyAnimation(scene.animations[a], frame, -1, a ? 1 : 0, a ? 0.3f : 1.f);
			s->updateSkinMatrices();
		}
		frame += 0.5f;
		// Frame 120 is still posed; 120.5 wraps to 0.
		if(frame > FRAMES) frame = 0;
		benchmark::DoNotOptimize(scene.copies[0]->getSkinMatrices());
	}
	// Reported as time per bone and animation sampled
	state.counters["bone"] = benchmark::Counter((double)state.iterations() * SKELETONS * BONES * ANIMATIONS,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AnimationStep_base)->Unit(benchmark::kMicrosecond);

static void AnimationBoneMapLookup_base(benchmark::State& state) {
	Scene scene;
	const Animation* a = scene.animations[0];
	a->getBoneMap(scene.copies[0]);
	size_t i = 0;
	for(auto _ : state) {
		// Successive calls pass different skeletons, coming back to the first after 50.
		benchmark::DoNotOptimize(a->getBoneMap(scene.copies[i++ % SKELETONS]));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AnimationBoneMapLookup_base);
