/*
 * Builds the tables through which particle objects are created by type name and their fields read
 * or written as script variables. registerTypes fills four registries, one per family, which are
 * empty until it has run. Each entry joins a name, a base name, a factory and a property list,
 * which the chained Properties helper extends. A property is a pair of plain functions taking the
 * family's base pointer, so a caller needs no knowledge of the concrete class.
 */
#include <base/particle/definition.h>
#include <base/particle/affector.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>

namespace particle {

// A static inside the function is built on the first call, so the registry exists even if another
// file's static initialiser asks for it. The other three registries work the same way.
Registry<Event>& getEventRegistry() {
	static Registry<Event> registry;
	return registry;
}
Registry<Emitter>& getEmitterRegistry() {
	static Registry<Emitter> registry;
	return registry;
}
Registry<Affector>& getAffectorRegistry() {
	static Registry<Affector> registry;
	return registry;
}
Registry<RenderData>& getRendererRegistry() {
	static Registry<RenderData> registry;
	return registry;
}

namespace {

/// Adds the properties of class C to a definition of family T
template<class T, class C>
class Properties {
public:
	// The definition is borrowed, not owned; the helper lives only for one chained statement in
	// registerTypes.
	explicit Properties(Definition<T>* definition) : m_definition(definition) {}

	// The member is a template argument because a plain function pointer can't carry captured
	// state: each field gets its own setter and getter. The static_cast down to C is unchecked, so
	// these may only be called on an object that really is a C.
	template<Value C::*M> Properties& value(const char* name) {
		return add(name, PROPERTY_VALUE, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = toValue(v); },
		           [](const T* o) { return toVariable(static_cast<const C*>(o)->*M); });
	}
	template<Gradient C::*M> Properties& gradient(const char* name) {
		return add(name, PROPERTY_GRADIENT, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = toGradient(v); },
		           [](const T* o) { return toVariable(static_cast<const C*>(o)->*M); });
	}
	template<int C::*M> Properties& integer(const char* name) {
		return add(name, PROPERTY_INT, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = v.toInt(); },
		           [](const T* o) { return script::Variable(static_cast<const C*>(o)->*M); });
	}
	template<float C::*M> Properties& number(const char* name) {
		return add(name, PROPERTY_FLOAT, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = v.toFloat(); },
		           [](const T* o) { return script::Variable(static_cast<const C*>(o)->*M); });
	}
	template<bool C::*M> Properties& boolean(const char* name) {
		return add(name, PROPERTY_BOOL, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = v.toBool(); },
		           [](const T* o) { return script::Variable(static_cast<const C*>(o)->*M); });
	}
	template<vec3 C::*M> Properties& vector(const char* name) {
		return add(name, PROPERTY_VEC3, [](T* o, const script::Variable& v) { static_cast<C*>(o)->*M = v.toVec3(); },
		           [](const T* o) { return script::Variable(static_cast<const C*>(o)->*M); });
	}
	Properties& add(const char* name, PropertyType kind, void (*setter)(T*, const script::Variable&),
	                script::Variable (*getter)(const T*)) {
		// The empty last list is for the names of an enum's values, which these kinds don't have.
		m_definition->properties.push_back({script::VariableName(name), kind, setter, getter, {}});
		return *this;
	}

private:
	Definition<T>* m_definition;
};

// The position of a name is the number stored in Event::effect and compared with TRIGGER, ENABLE,
// DISABLE and TOGGLE in applyEffect, so the order must follow those constants.
const char* const EFFECTS[] = {"Trigger", "Enable", "Disable", "Toggle"};

// Takes a number as it is, without a range check, or looks up a name: "Toggle" gives 3. Unknown
// text and other kinds of variable fall back to 0, Trigger.
int effectIndex(const script::Variable& v) {
	if(v.isNumber()) return v.toInt();
	if(v.isString()) {
		for(int i = 0; i < 4; ++i) if(v == EFFECTS[i]) return i;
	}
	return 0;
}

// A number outside the table is returned as a number, so a stored 7 reads back as 7 and
// effectIndex accepts it again.
script::Variable effectName(int value) {
	if(value >= 0 && value < 4) return script::Variable(EFFECTS[value]);
	return script::Variable(value);
}

// Factories take no arguments, so the event type is fixed at compile time, one function per type.
template<int type> Event* makeEvent() { return new Event(type); }
// Returns the family's base pointer, the form that the setters and getters cast back from.
template<class C, class T> T* make() { return new C(); }

// Unset text becomes a default variable, so no null pointer reaches the text constructor.
script::Variable stringOrNull(const char* text) {
	return text ? script::Variable(text) : script::Variable();
}

}

void registerTypes() {
	static bool registered = false;
	if(registered) return;
	// Later calls return early; without the flag they would add every type a second time.
	registered = true;

	Registry<Event>& events = getEventRegistry();
	Definition<Event>* timer = events.add("Timer", nullptr, &makeEvent<Event::TIMER>);
	Properties<Event, Event>(timer).number<&Event::time>("time").boolean<&Event::once>("once").boolean<&Event::enabled>("enabled");
	// Written out by hand because the field holds a number while scripts see a name; the last list
	// supplies the names to choose from.
	timer->properties.push_back({script::VariableName("effect"), PROPERTY_ENUM,
	                             [](Event* o, const script::Variable& v) { o->effect = effectIndex(v); },
	                             [](const Event* o) { return effectName(o->effect); },
	                             {EFFECTS[0], EFFECTS[1], EFFECTS[2], EFFECTS[3]}});
	events.add("Spawn", nullptr, &makeEvent<Event::SPAWN>);
	events.add("Death", nullptr, &makeEvent<Event::DEATH>);

	Registry<Emitter>& emitters = getEmitterRegistry();
	// No factory: nothing can be created under this name. It carries the fields shared by the
	// emitters below, which name it as their base directly or through PointEmitter and list only
	// their own.
	Properties<Emitter, Emitter>(emitters.add("Emitter", nullptr, nullptr))
		.boolean<&Emitter::start>("start")
		.integer<&Emitter::limit>("limit")
		.integer<&Emitter::count>("count")
		.number<&Emitter::inheritVelocity>("inheritVelocity")
		.value<&Emitter::rate>("rate")
		.value<&Emitter::scale>("scale")
		.value<&Emitter::life>("life")
		.value<&Emitter::mass>("mass")
		.gradient<&Emitter::colour>("colour");
	Properties<Emitter, PointEmitter>(emitters.add("PointEmitter", "Emitter", &make<PointEmitter, Emitter>))
		.value<&PointEmitter::cone>("cone")
		.value<&PointEmitter::velocity>("velocity");
	// Based on PointEmitter because its emit calls PointEmitter::emit first, and so uses cone and
	// velocity as well.
	Properties<Emitter, SphereEmitter>(emitters.add("SphereEmitter", "PointEmitter", &make<SphereEmitter, Emitter>))
		.value<&SphereEmitter::radius>("radius");
	Properties<Emitter, SphereSurfaceEmitter>(emitters.add("SphereSurfaceEmitter", "Emitter", &make<SphereSurfaceEmitter, Emitter>))
		.value<&SphereSurfaceEmitter::radius>("radius")
		.value<&SphereSurfaceEmitter::velocity>("velocity");
	Properties<Emitter, BoxEmitter>(emitters.add("BoxEmitter", "Emitter", &make<BoxEmitter, Emitter>))
		.vector<&BoxEmitter::size>("size")
		.value<&BoxEmitter::velocityX>("velocity.x")
		.value<&BoxEmitter::velocityY>("velocity.y")
		.value<&BoxEmitter::velocityZ>("velocity.z");
	// sequence is the place on the ring in radians, but angle is in degrees. tangent splits the
	// speed: 0.25 sends a quarter along the ring and three quarters outward, while 1 or more
	// leaves only the motion along it.
	Properties<Emitter, RingEmitter>(emitters.add("RingEmitter", "Emitter", &make<RingEmitter, Emitter>))
		.value<&RingEmitter::sequence>("sequence")
		.value<&RingEmitter::radius>("radius")
		.value<&RingEmitter::angle>("angle")
		.value<&RingEmitter::tangent>("tangent")
		.value<&RingEmitter::velocity>("velocity");

	// Affectors name a base that is never registered: they have none
	Registry<Affector>& affectors = getAffectorRegistry();
	Properties<Affector, LinearForce>(affectors.add("LinearForce", "Affector", &make<LinearForce, Affector>))
		.value<&LinearForce::forceX>("force.x")
		.value<&LinearForce::forceY>("force.y")
		.value<&LinearForce::forceZ>("force.z");
	Properties<Affector, SetVelocity>(affectors.add("SetVelocity", "Affector", &make<SetVelocity, Affector>))
		.value<&SetVelocity::velocityX>("velocity.x")
		.value<&SetVelocity::velocityY>("velocity.y")
		.value<&SetVelocity::velocityZ>("velocity.z");
	Properties<Affector, DragForce>(affectors.add("DragForce", "Affector", &make<DragForce, Affector>))
		.value<&DragForce::amount>("amount");
	// rotation is used without the degree conversion that cone gets, so it is in radians per unit
	// of time.
	Properties<Affector, Vortex>(affectors.add("Vortex", "Affector", &make<Vortex, Affector>))
		.value<&Vortex::rotation>("rotation")
		.vector<&Vortex::centre>("centre")
		.vector<&Vortex::axis>("axis");
	Properties<Affector, Attractor>(affectors.add("Attractor", "Affector", &make<Attractor, Affector>))
		.value<&Attractor::strength>("strength")
		.vector<&Attractor::centre>("centre");
	Properties<Affector, UniformScale>(affectors.add("UniformScale", "Affector", &make<UniformScale, Affector>))
		.value<&UniformScale::scale>("scale");
	Properties<Affector, Rotator2D>(affectors.add("Rotator2D", "Affector", &make<Rotator2D, Affector>))
		.value<&Rotator2D::amount>("amount");
	Properties<Affector, SetDirection>(affectors.add("SetDirection", "Affector", &make<SetDirection, Affector>))
		.value<&SetDirection::directionX>("direction.x")
		.value<&SetDirection::directionY>("direction.y")
		.value<&SetDirection::directionZ>("direction.z");
	// Has no properties to add, since it works from the particle's velocity alone.
	affectors.add("OrientToVelocity", "Affector", &make<OrientToVelocity, Affector>);
	Properties<Affector, Colourise>(affectors.add("Colourise", "Affector", &make<Colourise, Affector>))
		.gradient<&Colourise::colour>("colour");

	Registry<RenderData>& renderers = getRendererRegistry();
	// Text goes through setMaterial and getMaterial, as the member templates above only assign
	// fields directly. Like Emitter, this base has no factory.
	Properties<RenderData, RenderData>(renderers.add("RenderData", nullptr, nullptr))
		.add("material", PROPERTY_STRING, [](RenderData* o, const script::Variable& v) { o->setMaterial(v.getString()); },
		     [](const RenderData* o) { return stringOrNull(o->getMaterial()); });
	renderers.add("SpriteRendererQuads", "RenderData", &make<SpriteRendererQuads, RenderData>);
	renderers.add("SpriteRenderer", "RenderData", &make<SpriteRenderer, RenderData>);
	renderers.add("QuadRenderer", "RenderData", &make<QuadRenderer, RenderData>);
	// Only the setter casts to InstanceRenderer: getMesh can be called on the base, setMesh
	// belongs to the derived class.
	Properties<RenderData, InstanceRenderer>(renderers.add("InstanceRenderer", "RenderData", &make<InstanceRenderer, RenderData>))
		.add("mesh", PROPERTY_STRING, [](RenderData* o, const script::Variable& v) { static_cast<InstanceRenderer*>(o)->setMesh(v.getString()); },
		     [](const RenderData* o) { return stringOrNull(o->getMesh()); });
	renderers.add("RibbonRenderer", "RenderData", &make<RibbonRenderer, RenderData>);
}

}
