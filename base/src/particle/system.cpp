/*
 * Keeps the emitters and renderers of a particle system, each holding its owner and its index in
 * the system's list. An emitter brings its renderer in with it and takes it out when no other
 * emitter draws with it. The destructor frees emitters alone; destroySystem also frees the objects
 * they share.
 */
#include <base/particle/system.h>
#include <base/particle/emitter.h>
#include <base/particle/affector.h>
#include <base/particle/renderdata.h>
#include <algorithm>

namespace particle {

void Object::trigger(Instance*, Particle&) {}

System::~System() {
	for(Emitter* e: m_emitters) delete e;
}

void System::addEmitter(Emitter* emitter) {
	if(!emitter || emitter->m_owner) return;
	emitter->m_owner = this;
	emitter->m_index = (int)m_emitters.size();
	m_emitters.push_back(emitter);
	RenderData* renderer = emitter->getRenderer();
	if(renderer && !renderer->getSystem()) addRenderer(renderer);
}

void System::removeEmitter(Emitter* emitter) {
	auto it = std::find(m_emitters.begin(), m_emitters.end(), emitter);
	if(it == m_emitters.end()) return;
	// Erased in place because emitters sharing a renderer fill its buffer in list order.
	m_emitters.erase(it);
	for(size_t i = 0; i < m_emitters.size(); ++i) m_emitters[i]->m_index = (int)i;
	emitter->m_owner = nullptr;
	emitter->m_index = -1;
	// Runs after the erase, or this emitter would itself count as a remaining user and keep the
	// renderer.
	if(emitter->getRenderer()) removeRenderer(emitter->getRenderer());
}

void System::addRenderer(RenderData* renderer) {
	if(!renderer || renderer->m_owner) return;
	renderer->m_owner = this;
	renderer->m_index = (int)m_renderers.size();
	m_renderers.push_back(renderer);
}

void System::removeRenderer(RenderData* renderer) {
	if(!renderer || renderer->m_owner != this) return;
	for(Emitter* e: m_emitters) if(e->getRenderer() == renderer) return;
	auto it = std::find(m_renderers.begin(), m_renderers.end(), renderer);
	if(it == m_renderers.end()) return;
	// Order is not kept: removing index 0 of three moves index 2 there.
	std::swap(*it, m_renderers.back());
	m_renderers.pop_back();
	for(size_t i = 0; i < m_renderers.size(); ++i) m_renderers[i]->m_index = (int)i;
	renderer->m_owner = nullptr;
	renderer->m_index = -1;
}

namespace {
void collect(std::vector<Object*>& objects, Object* o) {
	if(!o || std::find(objects.begin(), objects.end(), o) != objects.end()) return;
	// Listed before its target is followed, so events that target each other end the recursion.
	objects.push_back(o);
	// Emitters reached as targets belong to the system already
	if(Event* event = dynamic_cast<Event*>(o)) {
		if(!dynamic_cast<Emitter*>(event->target)) collect(objects, event->target);
	}
}
}

void destroySystem(System* system) {
	if(!system) return;
	std::vector<Object*> shared;
	for(RenderData* r: system->getRenderers()) collect(shared, r);
	for(Emitter* e: system->getEmitters()) {
		collect(shared, e->getRenderer());
		for(Affector* a: e->getAffectors()) collect(shared, a);
		for(Event* ev: e->getEvents()) collect(shared, ev);
	}
	// Comes after collecting, which reads the emitters freed here.
	delete system;
	for(Object* o: shared) delete o;
}

}
