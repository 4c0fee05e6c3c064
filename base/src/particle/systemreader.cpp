#include <base/particle/system.h>
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include <base/script/variable.h>
#include <base/print.h>
#include <cstdio>

namespace particle {

namespace {
/// Most particles one system may ask of every instance (72 bytes each)
const int MAX_POOL = 1 << 20;
}

/// The state of one read: every object made so far, by the script object it came from.
class ParticleSystemReader {
public:
	enum Kind { EMITTER, AFFECTOR, RENDERER, EVENT };

	/// Reads the renderer, affectors and events of an emitter
	void readEmitter(Emitter* emitter, const script::Variable& o);
	/// Creates or finds an event and resolves its target
	Event* readObject(const script::Variable& o);
	/// Emitters reached only as targets join the system; events left without a target go
	void finish(System* system);

	template<class T> T* create(const script::Variable& o, Kind kind, const Registry<T>& registry, bool* created = nullptr);
	template<class T> T* find(const script::Variable& o, Kind kind) const;

private:
	struct Entry {
		script::Variable value;
		Object* object;
		Kind kind;
	};
	/// Creates a new event with its target; null (and a message) when it has none
	bool resolveTarget(Event* event, const script::Variable& o);

	std::vector<Entry> m_cache;
};

namespace {
const char* const KIND_WORDS[] = {"emitter", "affector", "renderer", "event"};
}

template<class T> T* ParticleSystemReader::find(const script::Variable& o, Kind kind) const {
	// The same object read as another kind stays apart: it is never handed out as this one
	for(const Entry& e: m_cache) {
		if(e.kind == kind && e.value == o) return static_cast<T*>(e.object);
	}
	return nullptr;
}

template<class T>
T* ParticleSystemReader::create(const script::Variable& o, Kind kind, const Registry<T>& registry, bool* created) {
	if(created) *created = false;
	if(o.isNull()) return nullptr;
	if(T* cached = find<T>(o, kind)) return cached;
	const char* type = o.isObject() ? o.get("type").getString() : nullptr;
	const Definition<T>* definition = registry.get(type);
	T* object = definition ? definition->create() : nullptr;
	if(!object) {
		base::print("Particle error: Undefined %s type '%s'\n", base::Plain(KIND_WORDS[kind]), base::Name(type));
		return nullptr;
	}
	m_cache.push_back(Entry{o, object, kind});
	definition->forEachProperty([&](const typename Definition<T>::Property& p) {
		const script::Variable& v = o.get(p.name);
		if(!v.isNull()) p.setter(object, v);
	});
	if(created) *created = true;
	return object;
}

void ParticleSystemReader::readEmitter(Emitter* emitter, const script::Variable& o) {
	const script::Variable& renderer = o.get("particle");
	emitter->setRenderer(create(renderer, RENDERER, getRendererRegistry()));

	const script::Variable& affectors = o.get("affectors");
	if(affectors.isArray()) {
		for(unsigned i = 0; i < affectors.size(); ++i) {
			if(Affector* a = create(affectors.get(i), AFFECTOR, getAffectorRegistry())) emitter->addAffector(a);
		}
	}

	const script::Variable& events = o.get("events");
	if(events.isArray()) {
		for(unsigned i = 0; i < events.size(); ++i) {
			const script::Variable& v = events.get(i);
			if(v.isNull()) continue;
			Event* event = readObject(v);
			if(event && event->target) emitter->addEvent(event);
		}
	}
}

Event* ParticleSystemReader::readObject(const script::Variable& o) {
	bool created;
	Event* event = create(o, EVENT, getEventRegistry(), &created);
	if(!created) return event;
	if(!resolveTarget(event, o)) printf("Particle Error: Event has no target\n");
	return event;
}

bool ParticleSystemReader::resolveTarget(Event* event, const script::Variable& o) {
	const script::Variable& t = o.get("target");
	const char* type = t.isObject() ? t.get("type").getString() : nullptr;
	if(!type) return false;
	if(getEmitterRegistry().get(type)) {
		bool created;
		Emitter* emitter = create(t, EMITTER, getEmitterRegistry(), &created);
		if(created) readEmitter(emitter, t);
		event->target = emitter;
	}
	else if(getEventRegistry().get(type)) event->target = readObject(t);
	else if(getAffectorRegistry().get(type)) event->target = create(t, AFFECTOR, getAffectorRegistry());
	return event->target != nullptr;
}

void ParticleSystemReader::finish(System* system) {
	for(Entry& e: m_cache) {
		if(e.kind == EMITTER) {
			Emitter* emitter = static_cast<Emitter*>(e.object);
			if(!emitter->getSystem()) {
				emitter->eventOnly = true;
				system->addEmitter(emitter);
			}
		}
		else if(e.kind == EVENT) {
			Event* event = static_cast<Event*>(e.object);
			if(!event->target) {
				// Never attached: only other events that failed to resolve could point here
				for(Entry& other: m_cache) {
					// Events dropped before this one have left their record empty
					if(other.kind == EVENT && other.object && static_cast<Event*>(other.object)->target == event)
						static_cast<Event*>(other.object)->target = nullptr;
				}
				delete event;
				e.object = nullptr;
			}
		}
	}
}

System* createSystem(const script::Variable& o) {
	const script::Variable& emitters = o.get("emitters");
	if(!emitters.toBool()) return nullptr;
	System* system = new System();
	const script::Variable& pool = o.get("pool");
	if(!pool.isNull()) {
		int size = pool.toInt();
		if(size < 0 || size > MAX_POOL) {
			printf("Particle error: Pool size %d out of range\n", size);
			size = size < 0 ? 0 : MAX_POOL;
		}
		system->setPoolSize(size);
	}
	ParticleSystemReader reader;
	// An array of emitters, or an object whose members are emitters in the order they were written
	if(emitters.isArray() || emitters.isObject()) {
		for(const script::Variable::Entry& member: emitters) {
			const script::Variable& v = *member.value;
			if(v.isNull()) continue;
			bool created;
			Emitter* emitter = reader.create(v, ParticleSystemReader::EMITTER, getEmitterRegistry(), &created);
			if(!emitter) continue;
			if(created) reader.readEmitter(emitter, v);
			if(!emitter->getSystem()) system->addEmitter(emitter);
		}
	}
	else printf("Particle error: emitters must be an array or an object\n");
	reader.finish(system);
	return system;
}

}
