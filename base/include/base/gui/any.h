/*
 * Lets one variable carry a value whose type is chosen at run time. Construction wraps the value
 * in a heap holder behind a virtual interface, through which values are cloned and compared
 * without knowing their type. Typed reads first match the holder's type identity against the
 * requested type, then downcast to reach the value inside. Equality ends in private overloads that
 * give floats, strings and nested lists their own rules.
 */
#pragma once

#include <base/string.h>
#include <cmath>
#include <vector>

namespace gui {

/// The value of a list row, table cell or tree node: owns a copy of one value of any type,
/// compares by value and answers typed queries only for the exact stored type.
class Any {
	public:
	/// Per-type identity: the address of one static per type
	typedef const void* TypeId;
	template<class T> static TypeId typeOf() {
		static const char id = 0;
		return &id;
	}

	class AnyValue {
		public:
		virtual AnyValue* clone() const = 0;
		virtual TypeId type() const = 0;
		virtual ~AnyValue() {}
		virtual bool equals(const Any& other) const = 0;
	};

	template<class T> class AnyValueT : public AnyValue {
		public:
		explicit AnyValueT(const T& value) : value(value) {}
		AnyValue* clone() const override { return new AnyValueT<T>(value); }
		TypeId type() const override { return typeOf<T>(); }
		bool equals(const Any& other) const override {
			const T* o = other.cast<T>();
			return o && same(value, *o);
		}
		T value;
	};

	Any() : m_value(nullptr) {}
	template<class T> Any(const T& value) : m_value(new AnyValueT<T>(value)) {}
	// A string literal lands here rather than in the template, so text is held as a base::String
	// and is read back with cast<base::String>().
	Any(const char* text) : m_value(new AnyValueT<base::String>(base::String(text))) {}
	Any(const Any& other) : m_value(other.m_value ? other.m_value->clone() : nullptr) {}
	Any(Any&& other) noexcept : m_value(other.m_value) { other.m_value = nullptr; }
	~Any() { delete m_value; }

	Any& operator=(const Any& other) {
		if(&other == this) return *this;
		// Cloned before the old value is deleted: other may be an element of a list held here, and
		// a clone that throws leaves this value as it was.
		AnyValue* copy = other.m_value ? other.m_value->clone() : nullptr;
		delete m_value;
		m_value = copy;
		return *this;
	}
	Any& operator=(Any&& other) noexcept {
		if(&other != this) {
			delete m_value;
			m_value = other.m_value;
			other.m_value = nullptr;
		}
		return *this;
	}

	bool empty() const { return !m_value; }
	/// Two empty values are equal
	bool operator==(const Any& other) const { return m_value ? m_value->equals(other) : other.empty(); }
	bool operator!=(const Any& other) const { return !(*this == other); }

	template<class T> bool is() const { return m_value && m_value->type() == typeOf<T>(); }
	// The pointer leads into the holder, so it dangles once this value is assigned to or
	// destroyed.
	template<class T> T* cast() { return is<T>() ? &static_cast<AnyValueT<T>*>(m_value)->value : nullptr; }
	template<class T> const T* cast() const { return is<T>() ? &static_cast<const AnyValueT<T>*>(m_value)->value : nullptr; }
	// The result may refer to the fallback itself, so copy it when passing a temporary. With an
	// int 3 held, get(1.0f) gives 1.0f.
	template<class T> const T& get(const T& fallback) const {
		const T* value = cast<T>();
		return value ? *value : fallback;
	}
	template<class T> bool operator==(const T& value) const {
		const T* held = cast<T>();
		return held && same(*held, value);
	}
	template<class T> bool operator!=(const T& value) const { return !(*this == value); }

	private:
	template<class T> static bool same(const T& a, const T& b) { return a == b; }
	// NaN equals nothing, so a value holding it differs even from its own copy.
	static bool same(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }
	static bool same(const base::String& a, const base::String& b) {
		if(a.empty() || b.empty()) return a.empty() && b.empty();
		return a == b;
	}
	// Order counts, and elements compare as whole values: nested lists recurse, and an int 1
	// differs from a float 1.0f.
	static bool same(const std::vector<Any>& a, const std::vector<Any>& b) {
		if(a.size() != b.size()) return false;
		for(size_t i = 0; i < a.size(); ++i) {
			if(!(a[i] == b[i])) return false;
		}
		return true;
	}

	AnyValue* m_value;
};

template<class T> bool operator==(const T& value, const Any& any) { return any == value; }

}
