/*
 * Times the per-step update of a crowd of animation controllers that share one model and one bank
 * of clips. The scene is built once, before timing: skeleton, then clips, then the controllers
 * that play them. Each timed step sets the driven layers again and then advances every controller
 * by a sixtieth of a second.
 */
#include <base/animation.h>
#include <base/animationbank.h>
#include <base/animationcontroller.h>
#include <base/model.h>
#include <base/skeleton.h>
#include <base/string.h>
#include <benchmark/benchmark.h>
#include <vector>

using namespace base;

// One step of 50 controllers on a 40-bone model, each with six slots playing: the main
// animation, four layers driven every step and a looping overlay.

namespace {
const int INSTANCES = 50;
const int CONTROLLED_BONES = 40;
const int CLIPS = 6;

struct Crowd {
	Model model;
	AnimationBank bank{"b0", vec3(0, 0, 1)};
	std::vector<AnimationController*> controllers;
	Crowd() {
		Skeleton* skeleton = new Skeleton();
		for(int i = 0; i < CONTROLLED_BONES; ++i) {
			Matrix m;
			m.setTranslation(vec3(0, 0.5f, 0));
			// Each bone hangs from the one before, a single chain 40 deep.
			skeleton->addBone(i ? skeleton->getBone(i - 1) : nullptr, String::format("b%d", i), m);
		}
		skeleton->buildRestPose();
		model.setSkeleton(skeleton);
		for(int c = 0; c < CLIPS; ++c) {
			Animation* clip = new Animation();
			clip->setRate(30);
			for(int b = 0; b < CONTROLLED_BONES; ++b) {
				int k = clip->addKeyset(String::format("b%d", b));
				for(int f = 0; f <= 60; f += 5) clip->addRotationKey(k, f, Quaternion(vec3(c, 1, b), 0.01f * f));
			}
			// Only the root keyset gets position keys: it moves 2 along z over 60 frames, on the
			// bone and axis that the bank was constructed with.
			int root = clip->findKeyset("b0");
			clip->addPositionKey(root, 0, vec3());
			clip->addPositionKey(root, 60, vec3(0, 0, 2));
			model.addAnimation(clip);
			bank.add(c, clip);
		}
		for(int i = 0; i < INSTANCES; ++i) {
			AnimationController* controller = new AnimationController();
			// The last argument alternates, so half of the controllers run with it set and half
			// without.
			controller->setModel(&model, &bank, i % 2 == 0);
			controller->play(0);
			controller->playOverlay(5, AnimationController::LOOP, true, true);
			controllers.push_back(controller);
		}
	}
	// The body runs before the members are destroyed, so the controllers go while the model and
	// bank they were given still exist.
	~Crowd() { for(AnimationController* c : controllers) delete c; }
};
}

static void AnimationControllerUpdate(benchmark::State& state) {
	Crowd crowd;
	float t = 0;
	for(auto _ : state) {
		t += 1 / 60.f;
		for(AnimationController* c : crowd.controllers) {
			// Passes the fraction of t, so 1.25 gives 0.25 and the value stays below 1.
			c->setLayer(1, 0, t - (int)t, 1, false);
			// Fills slots 2 to 4 with clips 1 to 3.
			for(int layer = 1; layer < 4; ++layer) c->setLayer(1 + layer, layer, 0, 0.3f, true);
			c->update(1 / 60.f, true);
		}
		benchmark::DoNotOptimize(crowd.controllers[0]->getSkeleton()->getSkinMatrices());
	}
}
BENCHMARK(AnimationControllerUpdate)->Unit(benchmark::kMicrosecond);
