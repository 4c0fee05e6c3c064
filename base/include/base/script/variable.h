#pragma once

#include <base/script/variablename.h>
#include <base/string.h>
#include <base/delegate.h>
#include <base/vec.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace script {

class Function;

/// Memory of a container's lists (slots, keys, values), had through Context::allocate. Without it
/// the line is said, the run stopped, and std::bad_alloc thrown: the site in variable.cpp that grows
/// the list counts the growth first and catches it, going on without
void* allocateElements(size_t bytes);
template<class T> struct ElementAllocator {
	typedef T value_type;
	ElementAllocator() = default;
	template<class U> ElementAllocator(const ElementAllocator<U>&) {}
	T* allocate(size_t n) { return (T*)allocateElements(n * sizeof(T)); }
	void deallocate(T* p, size_t) { free(p); }
	template<class U> bool operator==(const ElementAllocator<U>&) const { return true; }
	template<class U> bool operator!=(const ElementAllocator<U>&) const { return false; }
};

/// Dynamically typed script value. Objects, vectors and arrays keep their members in a
/// reference-counted container; objects and arrays share it between copies.
class Variable {
public:
	enum Type : unsigned {
		TYPE_NULL, TYPE_OBJECT, TYPE_BOOL, TYPE_INT, TYPE_UNSIGNED, TYPE_FLOAT, TYPE_DOUBLE,
		TYPE_VEC2, TYPE_VEC3, TYPE_VEC4, TYPE_ARRAY, TYPE_STRING, TYPE_FUNCTION
	};
	enum Flag : unsigned { TYPE_MASK = 0x0f, TYPED = 0x20, READONLY = 0x40, LINKED = 0x80, NO_CREATE = 0x100 };
	/// Flags of link(): 1 makes the value read-only, 2 copies the current value into the native variable
	enum LinkFlag : unsigned { LINK_READONLY = 1, LINK_COPY = 2 };
	/// An object numbers its members with one byte; 255 marks a missing name
	static constexpr unsigned MAX_MEMBERS = 255;
	/// Arrays grown by index stop here, so a stray index cannot ask for gigabytes
	static constexpr unsigned MAX_ELEMENTS = 1u << 22;
	/// Texts that evaluation makes (a sum, a text index, a text comparison) stop here, as arrays do: one
	/// line cannot ask for gigabytes, and a step of it copies a few milliseconds' worth at most
	static constexpr unsigned MAX_LENGTH = 1u << 22;
	/// The texts one array sum or repetition copies stop here: sixteen texts at the bound
	static constexpr size_t MAX_ARRAY_TEXT = (size_t)MAX_LENGTH << 4;
	/// Printing and cloning follow containers this many levels deep at most
	static constexpr int MAX_DEPTH = 256;
	/// Types whose value field owns something: containers, strings and functions
	static constexpr unsigned OWNING_TYPES = 1u << TYPE_OBJECT | 1u << TYPE_VEC2 | 1u << TYPE_VEC3 | 1u << TYPE_VEC4
		| 1u << TYPE_ARRAY | 1u << TYPE_STRING | 1u << TYPE_FUNCTION;

	struct Container;
	struct Entry {
		const char* name;	// null for array elements
		unsigned id;		// name id, or element index
		Variable* value;
	};
	class iterator {
	public:
		iterator() : m_key(nullptr), m_value(nullptr), m_index(0), m_array(false) {}
		iterator(const unsigned* key, Variable* value, bool array) : m_key(key), m_value(value), m_index(0), m_array(array) {}
		iterator& operator++() { ++m_value; if(m_array) ++m_index; else ++m_key; return *this; }
		bool operator!=(const iterator& o) const { return m_value != o.m_value; }
		bool operator==(const iterator& o) const { return m_value == o.m_value; }
		Entry& operator*();
		Entry* operator->() { return &**this; }
	private:
		const unsigned* m_key;
		Variable* m_value;
		unsigned m_index;
		bool m_array;
		Entry m_entry;
	};
	typedef Delegate<void(Variable&)> ChangeCallback;

	Variable() : m_type(TYPE_NULL) { m_value.p = nullptr; }
	Variable(bool v) : m_type(TYPE_BOOL) { m_value.p = nullptr; m_value.b = v; }
	Variable(int v) : m_type(TYPE_INT) { m_value.p = nullptr; m_value.i = v; }
	Variable(unsigned v) : m_type(TYPE_UNSIGNED) { m_value.p = nullptr; m_value.u = v; }
	Variable(float v) : m_type(TYPE_FLOAT) { m_value.p = nullptr; m_value.f = v; }
	Variable(double v) : m_type(TYPE_DOUBLE) { m_value.d = v; }
	Variable(const char* text);
	Variable(const vec2& v);
	Variable(const vec3& v);
	Variable(const Variable& v) : m_type(TYPE_NULL) {
		// Plain numbers and bools copy their bits; everything else takes the general path
		if(!((1u << v.getType()) & OWNING_TYPES) && !(v.m_type & LINKED)) {
			m_type = v.m_type & (TYPE_MASK | NO_CREATE);
			m_value = v.m_value;
		}
		else {
			m_value.p = nullptr;
			*this = v;
		}
	}
	Variable(Variable&& v) noexcept;
	~Variable() { if(((1u << getType()) & OWNING_TYPES) && m_value.p) release(); }

	/// The one read-only null that every missed lookup returns
	static Variable& nullValue();

	/// Room for a text of length bytes and its terminator, to be freed with free(): counted to the run
	/// that makes it. Null when that run's budget refuses it, or (said, and the run stopped) when
	/// memory is short; a value whose text cannot be made stays as it was, or is null when new
	static char* allocateText(size_t length);
	/// A string value that takes over a text from allocateText; null for a null text
	static Variable adoptText(char* text);
	/// What allocateText takes memory from: Context::allocate unless set (tests set one that counts); null sets it back
	static void setTextAllocator(void* (*allocate)(size_t));

	/// Frees the containers of this thread that only hold each other ("x.s = x" with x gone), which
	/// counting alone keeps; returns how many went. Scripts and console lines run call it when done,
	/// and a thread calls it as it ends. Values belong to one thread at a time.
	static unsigned collectCycles();

	/// Copy with containers of its own for objects and arrays down to depth levels (at most MAX_DEPTH)
	Variable clone(int depth) const;

	unsigned getType() const { return m_type & TYPE_MASK; }
	bool isNull() const { return getType() == TYPE_NULL; }
	bool isObject() const { return getType() == TYPE_OBJECT; }
	bool isBool() const { return getType() == TYPE_BOOL; }
	bool isNumber() const { return getType() >= TYPE_INT && getType() <= TYPE_DOUBLE; }
	bool isVector() const { return getType() >= TYPE_VEC2 && getType() <= TYPE_VEC4; }
	bool isArray() const { return getType() == TYPE_ARRAY; }
	bool isString() const { return getType() == TYPE_STRING; }
	bool isFunction() const { return getType() == TYPE_FUNCTION; }
	bool isLinked() const { return m_type & LINKED; }
	bool isReadOnly() const { return m_type & READONLY; }
	bool isTyped() const { return m_type & TYPED; }
	bool getNoImplicitCreate() const { return m_type & NO_CREATE; }
	void setReadOnly(bool on = true);
	void setNoImplicitCreate(bool on = true);

	/// Changes the type, dropping the content; refused for typed, read-only and linked values
	bool setType(unsigned type);

	// Lookups without creating; a miss gives nullValue()
	Variable& get(unsigned id) const;
	Variable& get(int id) const { return get((unsigned)id); }
	Variable& get(const char* name) const;
	Variable& get(const VariableName& path) const;
	Variable& find(const char* dottedPath) const;
	bool has(unsigned id) const;
	bool has(const char* name) const;
	bool has(const VariableName& path) const;
	unsigned size() const;
	const char* getString() const;
	Function* getFunction() const { return getType() == TYPE_FUNCTION ? m_value.fn : nullptr; }
	int useCount() const;

	// Lookups that create what is missing
	Variable& operator[](unsigned id);
	Variable& operator[](int id) { return (*this)[(unsigned)id]; }
	Variable& operator[](const char* name);
	Variable& operator[](const VariableName& path);
	Variable& createPath(const char* dottedPath);

	void set(const char* path, const vec2& v) { createPath(path) = v; }
	void set(const char* path, const char* text) { createPath(path) = text; }
	void set(const char* path, const Variable& v) { createPath(path) = v; }
	void set(unsigned index, const vec2& v) { (*this)[index] = v; }
	void set(unsigned index, const Variable& v) { (*this)[index] = v; }
	void set(unsigned index, float v) { (*this)[index] = v; }
	void set(unsigned index, int v) { (*this)[index] = v; }
	bool link(const char* path, float* vec3Storage, unsigned flags = 0);

	bool makeObject();
	bool makeArray(unsigned minimumSize = 0);
	void erase(const char* name);
	void erase(unsigned idOrIndex);

	// Conversions
	bool toBool() const;
	int toInt() const;
	unsigned toUnsigned() const;
	float toFloat() const;
	double toDouble() const;
	vec2 toVec2() const;
	vec3 toVec3() const;
	vec4 toVec4() const;

	// Assignment; each returns its argument
	Variable& operator=(const Variable& v);
	Variable& operator=(Variable&& v) noexcept;
	/// Copy assignment that may take the content of a value about to be dropped
	void assignFrom(Variable&& v);
	bool operator=(bool v);
	int operator=(int v);
	unsigned operator=(unsigned v);
	float operator=(float v);
	double operator=(double v);
	const char* operator=(const char* text);
	Function* operator=(Function* f);
	const vec2& operator=(const vec2& v);
	const vec3& operator=(const vec3& v);
	const vec4& operator=(const vec4& v);

	/// Stores a number into the current type; false when read-only or not a scalar
	bool storeInt(int v);
	bool storeUnsigned(unsigned v);
	bool storeFloat(float v);
	bool storeDouble(double v);

	// Links to native storage
	bool link(bool& v, unsigned flags = 0);
	bool link(int& v, unsigned flags = 0);
	bool link(unsigned& v, unsigned flags = 0);
	bool link(float& v, unsigned flags = 0);
	bool link(double& v, unsigned flags = 0);
	bool link(char*& v, unsigned flags = 0);
	bool linkVec2(float* v, unsigned flags = 0);
	bool linkVec3(float* v, unsigned flags = 0);
	bool linkVec4(float* v, unsigned flags = 0);
	void unlink();

	bool operator==(const Variable& v) const;
	bool operator!=(const Variable& v) const { return !(*this == v); }
	bool operator==(const char* text) const;
	bool operator!=(const char* text) const { return !(*this == text); }
	/// -1, 0 or 1, or 2 when the values cannot be ordered
	static int compare(const Variable& a, const Variable& b);

	iterator begin() const;
	iterator end() const;

	/// Script text of the value: depth levels expanded (at most MAX_DEPTH), strings quoted, members on
	/// lines of their own. At most limit bytes: the text stops there, whole characters only, and so
	/// does the walk through the value, so a value shared many times over is cheap to print so far
	base::String toString(int depth, bool quoted, bool multiLine, int indent = 0, size_t limit = SIZE_MAX) const;
	base::String toString() const { return toString(1, false, true, 0); }
	/// toString() up to MAX_LENGTH bytes; false when the text would be longer, and it holds what fits
	bool toBoundedText(base::String& text) const;

	void setChangeCallback(const ChangeCallback& callback);
	void notifyChange();

	/// Component values of a vector (missing members read 0); count is 2, 3 or 4
	int getComponents(float* out) const;

private:
	friend class TextBuffer;
	void release();
	/// Exchanges everything, flags and links included: how a container moves its values around,
	/// where assignment would honour the flags and keep the wrong value in place
	void exchange(Variable& other);
	Variable& createMember(unsigned id);
	template<class T> bool store(T v);
	template<class T> void assignNumber(unsigned type, T v);
	template<class T> bool linkScalar(T& storage, unsigned type, unsigned flags);
	bool linkVector(float* storage, unsigned type, unsigned flags);
	void assignComponents(const float* v, int count, unsigned type);

	unsigned m_type;
	union {
		bool b;
		int i;
		unsigned u;
		float f;
		double d;
		Container* c;
		char* s;
		Function* fn;
		void* p;
	} m_value;
	ChangeCallback m_callback;
};

struct Variable::Container {
	typedef std::vector<Variable, ElementAllocator<Variable>> Values;
	std::vector<unsigned char, ElementAllocator<unsigned char>> slots;	// slot of each name id; 255 when absent
	std::vector<unsigned, ElementAllocator<unsigned>> keys;			// name ids in insertion order; empty for arrays
	Values values;
	union {
		int references = 1;
		Container* nextReleased;	// once no value refers to it, while it waits to be deleted
	};
	/// Place in its thread's list of containers whose count fell but not to 0, which may be held by
	/// cycles alone; -1 when not listed
	int candidate = -1;
	/// While cycles are collected: references from inside the collected graph, or -1 once found live
	int inner = 0;

	unsigned slot(unsigned id) const { return id < slots.size() ? slots[id] : 255u; }
};

/// Default script text of a value
inline base::String toString(const Variable& v) { return v.toString(); }

Variable makePair(const vec2& a, const vec2& b);
Variable makePair(const Variable& a, const Variable& b);
Variable makePair(int a, int b);

}
