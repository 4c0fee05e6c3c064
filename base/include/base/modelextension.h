#pragma once

namespace base {

/// Typed data attached to a model that the engine core does not interpret; kinds tell
/// themselves apart by a fixed identifier.
class ModelExtension {
public:
	virtual ~ModelExtension() {}
	virtual int getTypeId() const = 0;

	/// This extension as kind T, or null when it is of another kind.
	template<class T> T* cast() { return getTypeId() == T::staticTypeId() ? static_cast<T*>(this) : nullptr; }
	template<class T> const T* cast() const { return getTypeId() == T::staticTypeId() ? static_cast<const T*>(this) : nullptr; }
};

}
