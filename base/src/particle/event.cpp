#include <base/particle/event.h>
#include <base/particle/emitter.h>
#include <base/particle/instance.h>

namespace particle {

void Event::applyEffect(Instance* instance, Event* event, Particle& particle) {
	Object* target = event->target;
	if(!target) return;
	if(event->effect == TRIGGER) {
		// Events that trigger each other in a loop stop at a fixed depth instead of the stack's end
		if(!instance->enterEvent()) return;
		target->trigger(instance, particle);
		instance->leaveEvent();
		return;
	}
	if(Emitter* emitter = dynamic_cast<Emitter*>(target)) {
		int index = emitter->getIndex();
		if(index < 0 || index >= (int)instance->getEmitterCount()) return;
		EmitterState& state = instance->getEmitterState(index);
		switch(event->effect) {
		case ENABLE: state.enabled = true; break;
		case DISABLE: state.enabled = false; break;
		case TOGGLE: state.enabled = !state.enabled; break;
		}
		return;
	}
	// A target attached to no emitter has no bit to switch
	unsigned bit = target->getBit();
	switch(event->effect) {
	case ENABLE: particle.bits |= bit; break;
	case DISABLE: particle.bits &= ~bit; break;
	case TOGGLE: particle.bits ^= bit; break;
	}
}

}
