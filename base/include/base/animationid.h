#pragma once

namespace base {

/// An animation name as a small integer: its index in a process-wide registry of interned
/// names. -1 means none.
class AnimationID {
public:
	AnimationID() : m_index(-1) {}
	AnimationID(int index) : m_index(index) {}
	AnimationID(const char* name) : m_index(intern(name)) {}

	/// Index of the name, registered on first use; -1 for a null or empty name.
	static int intern(const char* name);
	/// The registered name, null for an index outside the registry.
	static const char* getName(int index);

	operator int() const { return m_index; }
	const char* getName() const { return getName(m_index); }

private:
	int m_index;
};

}
