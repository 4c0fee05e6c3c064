/*
 * Finds the name a live particle object's class is registered under, and whether a system draws
 * with a given renderer. The registries lead from name to factory, so the reverse tables are
 * filled by creating one sample per factory. Events are looked up by type number, other objects by
 * class.
 */
#include "editor/particletypes.h"
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <typeindex>
#include <map>

namespace editor {

namespace {
/// Class identity to registered name, made once from one sample object per factory
struct TypeNames {
	std::map<std::type_index, const char*> classes;
	const char* events[particle::Event::TYPE_SLOTS] = {};

	template<class T> void addFamily(const particle::Registry<T>& registry) {
		for(const auto& entry: registry) {
			T* sample = entry.value->create();
			if(!sample) continue;
			// The first name stays when two entries create the same class.
			classes.emplace(std::type_index(typeid(*sample)), entry.value->name);
			delete sample;
		}
	}

	TypeNames() {
		particle::registerTypes();
		addFamily(particle::getEmitterRegistry());
		addFamily(particle::getAffectorRegistry());
		addFamily(particle::getRendererRegistry());
		for(const auto& entry: particle::getEventRegistry()) {
			particle::Event* sample = entry.value->create();
			if(!sample) continue;
			int type = sample->getType();
			// Here the last entry of a type wins, unlike the classes.
			if(type >= 0 && type < particle::Event::TYPE_SLOTS) events[type] = entry.value->name;
			delete sample;
		}
	}
};
}

const char* particleTypeName(const particle::Object* object) {
	// Built on the first call, so types registered later are not found.
	static const TypeNames names;
	if(!object) return "";
	if(const particle::Event* event = dynamic_cast<const particle::Event*>(object)) {
		int type = event->getType();
		const char* name = type >= 0 && type < particle::Event::TYPE_SLOTS ? names.events[type] : nullptr;
		return name ? name : "Event";
	}
	// Matches the exact dynamic class: an unregistered subclass of a registered one gives "".
	auto it = names.classes.find(std::type_index(typeid(*object)));
	return it == names.classes.end() ? "" : it->second;
}

bool isRendererUsed(const particle::System* system, const particle::RenderData* renderer) {
	if(!system || !renderer) return false;
	for(const particle::Emitter* e: system->getEmitters()) {
		if(e->getRenderer() == renderer) return true;
	}
	return false;
}

}
