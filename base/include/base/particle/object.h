#pragma once

namespace particle {

class System;
class Instance;
struct Particle;

/// Base of every particle object. For emitters and renderers the index is the position in the
/// owning system's list; for affectors and events it is the object's bit with BIT_TAG added.
class Object {
public:
	/// Marks an index that holds a bit rather than a list position
	static constexpr unsigned BIT_TAG = 0x80000000u;

	Object() : m_owner(nullptr), m_index(-1) {}
	virtual ~Object() {}
	Object(const Object&) = delete;
	Object& operator=(const Object&) = delete;

	/// Reaction to an event aimed at this object; nothing by default
	virtual void trigger(Instance* instance, Particle& particle);

	System* getSystem() const { return m_owner; }
	int getIndex() const { return m_index; }
	/// The object's bit without the tag; 0 when it has none
	unsigned getBit() const { return m_index < -1 ? (unsigned)m_index & ~BIT_TAG : 0u; }

protected:
	friend class System;
	friend class Emitter;
	System* m_owner;
	int m_index;
};

}
