// Particle files: script text whose "system" builds emitters, affectors, renderers and events,
// then a few steps of an instance so what the reader built is used
#include "fuzzsupport.h"
#include <base/particle/definition.h>
#include <base/particle/instance.h>
#include <base/particle/system.h>
#include <base/matrix.h>
#include <base/script/script.h>
#include <base/script/variable.h>

namespace {
// An instance standing still at the origin; nothing is drawn
class StillInstance : public particle::Instance {
public:
	explicit StillInstance(particle::System* system) : Instance(system) {}
	void upload() override {}
	Matrix getTransform() const override { return Matrix(); }
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	particle::registerTypes();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	script::Variable root;
	{
		script::Script s;
		s.compile(fuzz::text(data, size).c_str());
		s.run(root);
	}
	particle::System* system = particle::createSystem(root["system"]);
	if(system) {
		{
			StillInstance instance(system);
			instance.burst();
			for(int i = 0; i < 4; ++i) instance.update(0.25f);
		}
		particle::destroySystem(system);
	}
	fuzz::releaseScriptValues(root);
	return 0;
}
