#pragma once

#include <base/hashmap.h>
#include <base/script/variable.h>
#include <base/script/variablename.h>
#include <vector>

namespace particle {

class Event;
class Emitter;
class Affector;
class RenderData;

/// How a property converts between script values and the object.
enum PropertyType : int {
	PROPERTY_VALUE, PROPERTY_INT, PROPERTY_FLOAT, PROPERTY_BOOL, PROPERTY_VEC3, PROPERTY_STRING, PROPERTY_ENUM, PROPERTY_GRADIENT
};

/// A registered particle object type: how to make one and its editable properties.
template<class T>
class Definition {
public:
	struct Property {
		script::VariableName name;	// dotted path in the object's script form
		PropertyType kind;
		void (*setter)(T* object, const script::Variable& value);
		script::Variable (*getter)(const T* object);
		std::vector<const char*> enumNames;
	};

	Definition(const char* name, const Definition* base, T* (*factory)()) : base(base), name(name), factory(factory) {}

	/// A new object, or null for an abstract type
	T* create() const { return factory ? factory() : nullptr; }
	/// Own properties, then the base's, then its base's
	template<class F> void forEachProperty(F f) const {
		for(const Definition* d = this; d; d = d->base)
			for(const Property& p: d->properties) f(p);
	}

	std::vector<Property> properties;
	const Definition* base;
	const char* name;
	T* (*factory)();
};

/// Type name to definition for one object family; owns its definitions.
template<class T>
class Registry {
public:
	typedef typename base::HashMap<Definition<T>*>::const_iterator const_iterator;

	Registry() : m_map(8) {}
	~Registry() {
		for(auto& e: m_map) delete e.value;
	}
	Registry(const Registry&) = delete;
	Registry& operator=(const Registry&) = delete;

	Definition<T>* get(const char* name, Definition<T>* fallback = nullptr) const {
		return name ? m_map.get(name, fallback) : fallback;
	}
	/// Registers a type once; base names a type already registered, or one that never is
	Definition<T>* add(const char* name, const char* base, T* (*factory)()) {
		Definition<T>*& slot = m_map[name];
		if(!slot) slot = new Definition<T>(name, get(base), factory);
		return slot;
	}
	const_iterator begin() const { return m_map.begin(); }
	const_iterator end() const { return m_map.end(); }
	size_t size() const { return m_map.size(); }

private:
	base::HashMap<Definition<T>*> m_map;
};

Registry<Event>& getEventRegistry();
Registry<Emitter>& getEmitterRegistry();
Registry<Affector>& getAffectorRegistry();
Registry<RenderData>& getRendererRegistry();

/// Fills the four registries; later calls do nothing.
void registerTypes();

}
