// script::Variable, the script's value: null, numbers, strings, vectors, functions, objects and
// arrays (shared containers). First construction, release, clone and the collection of cycles
// between containers; then sections marked "// ----": lookups, creating access, conversions,
// assignment, links to engine storage, comparison, iteration and callbacks, pairs.
#include <base/script/variable.h>
#include <base/print.h>
#include <base/script/expression.h>
#include "textbuffer.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <new>
#include <climits>
#include <utility>
#include <vector>

namespace script {

namespace {
// Ids of the vector members x, y, z, w
const unsigned* componentIds() {
	// The ids are interned once, on the first call, and the order of the table matters: entry i
	// names component i wherever floats are copied in or out, so x must stay at 0 and w at 3.
	static const unsigned ids[4] = {
		VariableName::intern("x"), VariableName::intern("y"), VariableName::intern("z"), VariableName::intern("w")
	};
	return ids;
}

// Doubles as the test for a vector: 0 for other types. It relies on the three vector constants
// being consecutive, so TYPE_VEC2 gives 0 + 2 = 2 and TYPE_VEC4 gives 2 + 2 = 4.
int componentCount(unsigned type) {
	return type >= Variable::TYPE_VEC2 && type <= Variable::TYPE_VEC4 ? (int)(type - Variable::TYPE_VEC2) + 2 : 0;
}

// Float to integer conversions that stay defined for any input
int truncateToInt(double v) {
	// Only NaN differs from itself; it becomes 0. Values outside the range clamp, since casting
	// them would be undefined: 3e9 gives INT_MAX.
	if(!(v == v)) return 0;
	if(v >= 2147483647.0) return INT_MAX;
	if(v <= -2147483648.0) return INT_MIN;
	return (int)v;
}

unsigned truncateToUnsigned(double v) {
	// Going through long long makes the result wrap instead of clamp: -1.0 gives 4294967295, and
	// 5e9 gives 705032704, its low 32 bits. Only past 9.2e18 either way is the input pinned, to
	// the low bits of LLONG_MAX (all ones) or LLONG_MIN (zero).
	if(!(v == v)) return 0;
	if(v >= 9.2e18) return (unsigned)(unsigned long long)LLONG_MAX;
	if(v <= -9.2e18) return (unsigned)(unsigned long long)LLONG_MIN;
	return (unsigned)(unsigned long long)(long long)v;
}

// Null for Context::allocate
void* (*textAllocator)(size_t) = nullptr;

// Null when the text cannot be made: see Variable::allocateText
char* copyText(const char* text) {
	// A null text is copied as an empty one, so a null result means just one thing to callers: the
	// copy could not be made. The caller owns the copy and releases it with free.
	if(!text) text = "";
	size_t length = strlen(text);
	char* copy = Variable::allocateText(length);
	if(copy) memcpy(copy, text, length + 1);
	return copy;
}

// The elements of an array grown to count; false, the array as it was, when the run may not make
// them or memory is short (said where it failed: allocateElements)
bool growArray(Variable::Container::Values& values, size_t count) {
	if(count <= values.size()) return true;
	// Only the growth is charged, and before it happens: going from 3 elements to 10 asks for the
	// bytes of 7. A refusal therefore leaves the array untouched.
	if(!Context::allowMaking((count - values.size()) * sizeof(Variable))) return false;
	try {
		values.resize(count);
	} catch(const std::bad_alloc&) {
		return false;
	}
	return true;
}

// A new container counted to the run: null when the run may not make it, or (said, and the run
// stopped) when memory is short
Variable::Container* makeContainer() {
	const size_t bytes = sizeof(Variable::Container);
	if(!Context::allowMaking(bytes)) return nullptr;
	void* memory = Context::allocate(bytes, Context::ALLOCATE_CONTAINER);
	if(!memory) {
		Context::failAllocation(bytes);
		return nullptr;
	}
	return new(memory) Variable::Container();
}

// Counterpart of makeContainer: the container was built by placement new in raw memory, so its
// destructor is run by hand and the memory goes to free; delete would not match. Destroying its
// values can release further containers, which leads back into releaseContainer.
void destroyContainer(Variable::Container* c) {
	c->~Container();
	free(c);
}

// Containers whose count fell but not to 0: only those can be left holding nothing but each other.
// Listed per thread, as values belong to one thread; a thread collects what it listed as it ends
struct Candidates {
	std::vector<Variable::Container*> list;
	~Candidates();
};
// Kept apart from the list because it stays readable after the list is destroyed at the end of the
// thread. Values released later than that test it and leave the list alone.
thread_local bool candidatesClosed = false;

Candidates& candidates() {
	thread_local Candidates list;
	return list;
}

Candidates::~Candidates() {
	Variable::collectCycles();
	// Emptying garbage during that last collection can lower the count of containers still alive
	// and so list them anew. Their index is reset, because the list it refers to is about to go.
	for(Variable::Container* c: list) c->candidate = -1;
	list.clear();
	candidatesClosed = true;
}

void unlist(Variable::Container* c) {
	std::vector<Variable::Container*>& list = candidates().list;
	// The last entry takes the freed place, so removal needs no search: unlisting A from [A, B, C]
	// gives [C, B], with C now at index 0. When c is itself the last entry, the final reset to -1
	// overrules the index written just before.
	Variable::Container* last = list.back();
	list[c->candidate] = last;
	last->candidate = c->candidate;
	list.pop_back();
	c->candidate = -1;
}

void releaseContainer(Variable::Container* c) {
	if(--c->references != 0) {
		// An empty container cannot be part of a cycle, and a candidate of 0 or more means it is
		// listed already, so each container has at most one entry in the list.
		if(c->candidate < 0 && !c->values.empty() && !candidatesClosed) {
			// Called from destructors: without room in the list the container is not listed, and a
			// cycle it is part of stays
			std::vector<Variable::Container*>& list = candidates().list;
			try {
				list.push_back(c);
				// Set only after the push succeeded: on failure the container keeps -1 and nobody
				// takes it for listed.
				c->candidate = (int)list.size() - 1;
			} catch(const std::bad_alloc&) {
			}
		}
		return;
	}
	// The list holds plain pointers, so the entry must go before the container does, or the next
	// collection would walk freed memory.
	if(c->candidate >= 0) unlist(c);
	// Containers that this one held alone are deleted by the outermost call, one after another,
	// so a value nested thousands deep does not nest as many destructors on the stack. They wait
	// linked through themselves: a list of its own would be one more block to grow and free, and
	// freeing a large block right after many small ones makes the heap merge them all at once.
	static thread_local Variable::Container* pending = nullptr;
	static thread_local bool releasing = false;
	// For a holding b holding c, destroying a only queues b here; the loop of the outermost call
	// then destroys b, which queues c. The stack stays equally deep however long the chain is.
	if(releasing) {
		c->nextReleased = pending;
		pending = c;
		return;
	}
	releasing = true;
	destroyContainer(c);
	while(pending) {
		Variable::Container* next = pending;
		// The link is read before the container holding it is destroyed. Destroying it may put
		// more containers at the head of the queue, and the loop goes on until none are left.
		pending = next->nextReleased;
		destroyContainer(next);
	}
	releasing = false;
}
}

// Throws instead of returning null, as a standard container expects of the memory it asks for. The
// failure is reported here, so growArray and createMember catch the exception and just return.
void* allocateElements(size_t bytes) {
	void* memory = Context::allocate(bytes, Context::ALLOCATE_ELEMENTS);
	if(!memory) {
		Context::failAllocation(bytes);
		throw std::bad_alloc();
	}
	return memory;
}

Variable::Variable(const char* text) : m_type(TYPE_STRING) {
	m_value.s = copyText(text);
	// The type was set before the copy was tried. A string without its text becomes null, so an
	// unlinked string has a text of its own.
	if(!m_value.s) m_type = TYPE_NULL;
}

char* Variable::allocateText(size_t length) {
	// The length excludes the terminator, which is added here. A refused charge returns null
	// without reporting an allocation failure, since no memory was asked for. An allocator given
	// to setTextAllocator must return memory that free accepts, because release ends with free.
	if(!Context::allowMaking(length + 1)) return nullptr;
	char* text = (char*)(textAllocator ? textAllocator(length + 1) : Context::allocate(length + 1, Context::ALLOCATE_TEXT));
	if(!text) Context::failAllocation(length + 1);
	return text;
}

Variable Variable::adoptText(char* text) {
	Variable v;
	// Takes ownership of the text instead of copying it. Null gives a null value, so the result of
	// a failed allocateText can be passed on unchecked.
	if(text) {
		v.m_type = TYPE_STRING;
		v.m_value.s = text;
	}
	return v;
}

void Variable::setTextAllocator(void* (*allocate)(size_t)) {
	textAllocator = allocate;
}

// The value must be a valid null before the assignment, because that goes through setType, which
// reads the type and releases what the value held.
Variable::Variable(const vec2& v) : m_type(TYPE_NULL) {
	m_value.p = nullptr;
	*this = v;
}

Variable::Variable(const vec3& v) : m_type(TYPE_NULL) {
	m_value.p = nullptr;
	*this = v;
}

Variable::Variable(Variable&& v) noexcept : m_type(v.m_type), m_value(v.m_value), m_callback(v.m_callback) {
	// The flags and the callback have moved along with the content. The source is left as a plain
	// null, so a text or container is not released twice.
	v.m_type = TYPE_NULL;
	v.m_value.p = nullptr;
	v.m_callback = ChangeCallback();
}

Variable& Variable::nullValue() {
	// Built on first use, so lookups made by other static initialisers find it ready
	static Variable* null = [] {
		static Variable value;
		// READONLY makes assignments to this value do nothing, so callers may write to the result
		// of a failed lookup without testing it. Those who need to know compare its address, as
		// has() does.
		value.m_type = TYPE_NULL | READONLY;
		return &value;
	}();
	return *null;
}

// Drops the content but leaves m_type as it was, so callers set a type right afterwards. A linked
// string is not freed, since its text belongs to the native variable; a linked vector still owns a
// container and gives it up like any other.
void Variable::release() {
	switch(getType()) {
	case TYPE_OBJECT: case TYPE_ARRAY: case TYPE_VEC2: case TYPE_VEC3: case TYPE_VEC4:
		if(m_value.c) releaseContainer(m_value.c);
		break;
	case TYPE_STRING:
		if(!(m_type & LINKED)) free(m_value.s);
		break;
	case TYPE_FUNCTION:
		if(m_value.fn) m_value.fn->removeReference();
		break;
	default:
		break;
	}
	m_value.p = nullptr;
}

void Variable::setReadOnly(bool on) {
	// One null value is shared by all failed lookups, so its flags must not change.
	if(this == &nullValue()) return;
	if(on) m_type |= READONLY; else m_type &= ~READONLY;
}

void Variable::setNoImplicitCreate(bool on) {
	if(this == &nullValue()) return;
	if(on) m_type |= NO_CREATE; else m_type &= ~NO_CREATE;
}

bool Variable::setType(unsigned type) {
	// Success here says nothing about being writable: a read-only value that already has the type
	// returns true as well. Callers that go on to write test READONLY themselves or use store,
	// which does.
	if(getType() == type) return true;
	if(m_type & (TYPED | READONLY | LINKED)) return false;
	// The container is made first: without it the value stays as it was
	Container* c = nullptr;
	if(type == TYPE_OBJECT || type == TYPE_ARRAY || componentCount(type)) {
		c = makeContainer();
		if(!c) return false;
	}
	release();
	// The bare type replaces the flags too, so a value that changes type loses NO_CREATE.
	m_type = type;
	// Zeroing the double clears the other members of the union as well: a new string or function
	// starts with a null pointer, and a number starts at 0.
	m_value.d = 0;
	if(c) {
		m_value.c = c;
		// A vector has its components from the start, in the order x, y, z, w. They are null until
		// assigned, and null converts to 0.
		for(int i = 0; i < componentCount(type); ++i) createMember(componentIds()[i]);
	}
	return true;
}

Variable Variable::clone(int depth) const {
	unsigned type = getType();
	// At depth 0, or for anything but an object or array, an ordinary copy is made, which shares
	// containers. So clone(1) of an object with an object inside gives a new outer object whose
	// member still is the same inner one.
	if(depth <= 0 || (type != TYPE_OBJECT && type != TYPE_ARRAY)) return *this;
	// The cap also ends the recursion for a value that contains itself.
	if(depth > MAX_DEPTH) depth = MAX_DEPTH;
	Variable result;
	if(!result.setType(type)) return result;
	const Container* c = m_value.c;
	if(type == TYPE_ARRAY) {
		if(!growArray(result.m_value.c->values, c->values.size())) return result;
		for(size_t i = 0; i < c->values.size(); ++i) result.m_value.c->values[i] = c->values[i].clone(depth - 1);
	}
	else {
		// The keys of the source are distinct, so createMember needs no lookup first. If it fails
		// it returns the null value, and the assignment to that is dropped.
		for(size_t i = 0; i < c->keys.size(); ++i) result.createMember(c->keys[i]) = c->values[i].clone(depth - 1);
	}
	return result;
}

unsigned Variable::collectCycles() {
	// Finds garbage by comparing two counts: all references to a container, and those coming from
	// containers reached in the walk. An array holding only itself has 1 and 1, so nothing outside
	// needs it; with one handle left it has 2 and 1 and stays. The result is the number of
	// containers emptied.
	if(candidatesClosed) return 0;
	std::vector<Container*> graph;
	graph.swap(candidates().list);
	if(graph.empty()) return 0;
	// Everything the listed containers reach, with the references each gets from inside that graph.
	// The count and the marks live in the containers themselves: a table of them cost a quarter of
	// a large definition file's run
	const int IN_GRAPH = -2, LIVE = -1;
	for(Container* c: graph) {
		// From here until the marks are reset, candidate is a mark and no longer an index, which
		// works because the swap took these containers off the list. Counts in inner start at 0,
		// so LIVE, being negative, cannot be mistaken for one.
		c->candidate = IN_GRAPH;
		c->inner = 0;
	}
	auto containerOf = [](const Variable& v) -> Container* {
		unsigned type = v.getType();
		bool holds = type == TYPE_OBJECT || type == TYPE_ARRAY || componentCount(type);
		return holds ? v.m_value.c : nullptr;
	};
	// Without memory for the walk nothing is collected: the marks go, and so does the list
	std::vector<Container*> garbage;
	try {
		// Walked by index because the loop appends to the graph, which would invalidate iterators.
		// Containers found on the way are visited in their turn.
		for(size_t i = 0; i < graph.size(); ++i) {
			for(const Variable& v: graph[i]->values) {
				Container* d = containerOf(v);
				if(!d) continue;
				if(d->candidate != IN_GRAPH) {
					// Pushed before it is marked: if the push throws, the handler resets just the
					// containers in the graph, and this one must not be left marked outside it.
					graph.push_back(d);
					d->candidate = IN_GRAPH;
					d->inner = 0;
				}
				++d->inner;
			}
		}
		// A container with references from outside the graph is live, and so is all it reaches
		std::vector<Container*> work;
		for(Container* c: graph) {
			// LIVE has to be tested first, since marking a container live overwrites its count and
			// any reference count would exceed -1.
			if(c->inner == LIVE || c->references <= c->inner) continue;
			c->inner = LIVE;
			work.push_back(c);
			// A work list stands in for recursion, so a long chain of containers cannot exhaust
			// the stack.
			while(!work.empty()) {
				Container* live = work.back();
				work.pop_back();
				for(const Variable& v: live->values) {
					Container* d = containerOf(v);
					if(!d || d->inner == LIVE) continue;
					d->inner = LIVE;
					work.push_back(d);
				}
			}
		}
		for(Container* c: graph) {
			// The marks must go before the next collection, which would take a leftover IN_GRAPH
			// for a container it already holds and skip it.
			c->candidate = -1;
			if(c->inner != LIVE) garbage.push_back(c);
		}
	} catch(const std::bad_alloc&) {
		for(Container* c: graph) c->candidate = -1;
		return 0;
	}
	// Held while all are emptied, so none is deleted under another's members; then each has only
	// that reference left
	for(Container* c: garbage) ++c->references;
	for(Container* c: garbage) {
		Container::Values values;
		// The members are moved out first and destroyed at the end of this pass, when the
		// container already looks empty. A release that comes back to it from its own members then
		// finds nothing to walk and does not list it.
		values.swap(c->values);
		c->keys.clear();
		c->slots.clear();
	}
	// Drops the reference added above. A container listed again while the others were being
	// emptied is taken off the list on its way out.
	for(Container* c: garbage) releaseContainer(c);
	return (unsigned)garbage.size();
}

// ---- Lookups ---------------------------------------------------------------

Variable& Variable::get(unsigned id) const {
	unsigned type = getType();
	// The same number means different things by type: an index in an array, the id of a name in an
	// object or vector.
	if(type == TYPE_ARRAY) return id < m_value.c->values.size() ? m_value.c->values[id] : nullValue();
	if(type == TYPE_OBJECT || componentCount(type)) {
		unsigned s = m_value.c->slot(id);
		// Slots are bytes and 255 marks a name that is not there, so no member may ever sit at
		// position 255.
		return s != 255 ? m_value.c->values[s] : nullValue();
	}
	return nullValue();
}

Variable& Variable::get(const char* name) const {
	// Arrays are turned away because the id of the name would be taken for an index and return an
	// unrelated element.
	if(!name || isArray()) return nullValue();
	return get(VariableName::lookup(name));
}

Variable& Variable::get(const VariableName& path) const {
	if(!path) return nullValue();
	const Variable* v = this;
	for(unsigned id: path) {
		v = &v->get(id);
		if(v == &nullValue()) break;
	}
	return const_cast<Variable&>(*v);
}

Variable& Variable::find(const char* path) const {
	if(!path || !*path || *path == '.') return nullValue();
	if(!isObject() && !isVector()) return nullValue();
	const Variable* v = this;
	while(true) {
		const char* rest;
		// The search does not create anything. For "a.b" the first pass looks up a and leaves rest
		// at the dot, the second looks up b and leaves it at the terminator, which ends the walk.
		unsigned id = VariableName::splitFirst(path, rest, false);
		v = &v->get(id);
		if(!*rest || v == &nullValue()) return const_cast<Variable&>(*v);
		path = rest + 1;
	}
}

bool Variable::has(unsigned id) const {
	unsigned type = getType();
	if(type == TYPE_ARRAY) return id < m_value.c->values.size();
	if(type == TYPE_OBJECT || componentCount(type)) return m_value.c->slot(id) != 255;
	return false;
}

bool Variable::has(const char* name) const {
	if(!name || !(isObject() || isVector())) return false;
	return has(VariableName::lookup(name));
}

bool Variable::has(const VariableName& path) const {
	// Compares addresses, not contents, so a member that exists but holds null counts as present.
	return &get(path) != &nullValue();
}

unsigned Variable::size() const {
	switch(getType()) {
	case TYPE_OBJECT: return (unsigned)m_value.c->keys.size();
	case TYPE_ARRAY: return (unsigned)m_value.c->values.size();
	case TYPE_VEC2: case TYPE_VEC3: case TYPE_VEC4: return componentCount(getType());
	case TYPE_STRING: { const char* s = getString(); return s ? (unsigned)strlen(s) : 0; }
	default: return 0;
	}
}

const char* Variable::getString() const {
	if(getType() != TYPE_STRING) return nullptr;
	// A linked string stores the address of the native pointer and follows it at every call, so a
	// text replaced by native code is seen at once.
	return m_type & LINKED ? *(char**)m_value.p : m_value.s;
}

int Variable::useCount() const {
	unsigned type = getType();
	if(type == TYPE_OBJECT || type == TYPE_ARRAY || componentCount(type)) return m_value.c->references;
	return 1;
}

// ---- Creating access -------------------------------------------------------

Variable& Variable::createMember(unsigned id) {
	// Precondition: the value has a container and id is not in it yet. Neither is checked, and a
	// second entry for one name would hide the first.
	Container* c = m_value.c;
	if(id >= VariableName::tableSize()) return nullValue();
	if(c->keys.size() >= MAX_MEMBERS) {
		// A bound: said once, and the run stops there
		if(!Context::stopped()) base::print("Error: Cannot add '%s': an object holds at most %u members\n", base::Name(VariableName::getName(id)), MAX_MEMBERS);
		Context::stopAtBound();
		return nullValue();
	}
	// Grow in steps: objects of one kind usually receive the same handful of names. The slot table
	// is as long as the highest name id in it: counted to the run with the lists, and without memory
	// for them the member is not made
	const size_t slots = id >= c->slots.size() ? (id | 15) + 1 : c->slots.size();
	// With id 20 the slot table grows to (20 | 15) + 1 = 32 entries, so its length is a multiple
	// of 16. The lists start with room for 8 members, or exactly the components of a vector, and
	// double when full.
	size_t room = c->keys.capacity();
	if(c->keys.size() == room) room = room ? 2 * room : isVector() ? componentCount(getType()) : 8;
	// A slot costs one byte, a member its id and its value. The first member of an object, with id
	// 20, is charged 32 bytes for slots plus room for 8 members; the next ones are free until
	// something has to grow.
	const size_t bytes = (slots - c->slots.size()) + (room - c->keys.capacity()) * (sizeof(unsigned) + sizeof(Variable));
	if(bytes && !Context::allowMaking(bytes)) return nullValue();
	try {
		// All growth comes before anything is recorded. If one step throws, the three tables still
		// agree, as added slots read 255; past this block the two appends have their room and
		// cannot fail halfway.
		if(slots > c->slots.size()) c->slots.resize(slots, 255);
		c->keys.reserve(room);
		c->values.reserve(room);
	} catch(const std::bad_alloc&) {
		return nullValue();
	}
	c->slots[id] = (unsigned char)c->keys.size();
	c->keys.push_back(id);
	c->values.emplace_back();
	// The reference points into the vector of values. Creating another member may move them, so it
	// should not be held across that.
	return c->values.back();
}

Variable& Variable::operator[](unsigned id) {
	unsigned type = getType();
	if(type == TYPE_ARRAY) {
		Container* c = m_value.c;
		if(id < c->values.size()) return c->values[id];
		if(id >= MAX_ELEMENTS) {
			printf("Error: Array index %u is out of range\n", id);
			Context::stopAtBound();
			return nullValue();
		}
		// Elements in between are created as null: writing index 5 of an array of 2 makes it 6
		// long. The check above also keeps id + 1 from overflowing.
		if(!growArray(c->values, id + 1)) return nullValue();
		return c->values[id];
	}
	if(type == TYPE_OBJECT || componentCount(type)) {
		unsigned s = m_value.c->slot(id);
		if(s != 255) return m_value.c->values[s];
	}
	// Anything that is not an object turns into one here and loses its content, including a vector
	// asked for a name it lacks. Typed, linked and read-only values refuse, and the caller gets
	// the null value.
	if(type != TYPE_OBJECT && !setType(TYPE_OBJECT)) return nullValue();
	return createMember(id);
}

Variable& Variable::operator[](const char* name) {
	if(!name || isArray()) return nullValue();
	return (*this)[VariableName::intern(name)];
}

Variable& Variable::operator[](const VariableName& path) {
	if(!path) return nullValue();
	Variable* v = this;
	for(unsigned id: path) {
		// Once a level has implicit creation turned off, its existing members can still be passed
		// through, but a missing one ends the path with the null value. This holds for the last
		// name too, unlike in createPath.
		v = v->getNoImplicitCreate() ? &v->get(id) : &(*v)[id];
		if(v == &nullValue()) break;
	}
	return *v;
}

Variable& Variable::createPath(const char* path) {
	if(!path || !*path || *path == '.' || isArray()) return nullValue();
	Variable* v = this;
	while(true) {
		const char* rest;
		// An array has no names, and the id would be used as an index into it.
		if(v->isArray()) return nullValue();
		unsigned id = VariableName::splitFirst(path, rest, true);
		// The flag matters only for names in the middle of the path; the last one is created
		// regardless, since creating it is what the call asks for.
		if(*rest && v->getNoImplicitCreate()) v = &v->get(id);
		else v = &(*v)[id];
		if(!*rest || v == &nullValue()) return *v;
		path = rest + 1;
	}
}

bool Variable::link(const char* path, float* v, unsigned flags) {
	// A path that cannot be made yields the read-only null value, on which linkVector fails at
	// setType, so the result is false.
	return createPath(path).linkVector(v, TYPE_VEC3, flags);
}

bool Variable::makeObject() {
	if(isArray() && size() > 0 && !(m_type & (TYPED | READONLY))) {
		Container* old = m_value.c;
		// Tested before the conversion begins, as an object cannot take more members and the array
		// would be lost halfway.
		if(old->values.size() > MAX_MEMBERS) {
			if(!Context::stopped()) printf("Error: An array of %u elements cannot become an object\n", (unsigned)old->values.size());
			Context::stopAtBound();
			return false;
		}
		// The extra reference keeps the elements alive while setType lets go of the array. They
		// are then copied under their index as name, so [7, 8] becomes an object with members "0"
		// and "1". Other handles go on seeing the array.
		++old->references;
		bool ok = setType(TYPE_OBJECT);
		for(size_t i = 0; ok && i < old->values.size(); ++i) {
			char key[16];
			snprintf(key, sizeof(key), "%u", (unsigned)i);
			(*this)[key] = old->values[i];
		}
		releaseContainer(old);
		return ok;
	}
	return setType(TYPE_OBJECT);
}

bool Variable::makeArray(unsigned minimumSize) {
	if(isObject() && size() > 0 && !(m_type & (TYPED | READONLY))) {
		Container* c = m_value.c;
		if(c->references > 1) {
			// Other handles still see the object; this one gets an array of its own
			Container* n = makeContainer();
			if(!n) return false;
			if(!growArray(n->values, c->values.size())) {
				destroyContainer(n);
				return false;
			}
			for(size_t i = 0; i < c->values.size(); ++i) n->values[i] = c->values[i];
			releaseContainer(c);
			m_value.c = n;
		}
		else {
			// Being the only handle, it can keep the values where they are and drop just the
			// names: members a = 1 and b = 2 become [1, 2], in the order the object listed them.
			c->slots.clear();
			c->keys.clear();
		}
		// Set directly, because setType would release the very container just prepared. The call
		// below then finds the type in place and succeeds.
		m_type = TYPE_ARRAY;
	}
	if(!setType(TYPE_ARRAY)) return false;
	// A larger request is cut to the limit without an error, so true does not promise the full
	// size asked for.
	if(minimumSize > MAX_ELEMENTS) minimumSize = MAX_ELEMENTS;
	return growArray(m_value.c->values, minimumSize);
}

void Variable::exchange(Variable& other) {
	// Nothing is copied, no reference count changes and no callback runs, which makes this the
	// cheap way for erase to move entries about.
	std::swap(m_type, other.m_type);
	std::swap(m_value, other.m_value);
	std::swap(m_callback, other.m_callback);
}

void Variable::erase(const char* name) {
	if(!name || !isObject()) return;
	unsigned id = VariableName::lookup(name);
	if(id != VariableName::INVALID) erase(id);
}

void Variable::erase(unsigned id) {
	if(isArray()) {
		Container::Values& values = m_value.c->values;
		if(id >= values.size()) return;
		// The erased element is swapped step by step to the end, so the others keep their order:
		// erasing index 1 of [a, b, c, d] leaves [a, c, d].
		for(size_t i = id; i + 1 < values.size(); ++i) values[i].exchange(values[i + 1]);
		values.pop_back();
		return;
	}
	if(!isObject() || (m_type & TYPED)) return;
	Container* c = m_value.c;
	unsigned s = c->slot(id);
	if(s == 255) return;
	c->slots[id] = 255;
	unsigned last = (unsigned)c->keys.size() - 1;
	// Objects do not keep their order: the last member fills the gap, and its slot must follow it.
	// Erasing a from a, b, c leaves c, b, with c at slot 0. Its key is read for the slot table
	// before the lists shrink.
	if(s != last) {
		c->values[s].exchange(c->values[last]);
		c->slots[c->keys[last]] = (unsigned char)s;
		c->keys[s] = c->keys[last];
	}
	c->values.pop_back();
	c->keys.pop_back();
}

// ---- Conversions -----------------------------------------------------------

bool Variable::toBool() const {
	bool linked = m_type & LINKED;
	switch(getType()) {
	// Containers are true even when empty, while a string is true only if it has characters, so
	// "0" and "false" are both true.
	case TYPE_OBJECT: case TYPE_VEC2: case TYPE_VEC3: case TYPE_VEC4: case TYPE_ARRAY: return true;
	case TYPE_BOOL: return linked ? *(bool*)m_value.p : m_value.b;
	case TYPE_INT: return (linked ? *(int*)m_value.p : m_value.i) != 0;
	case TYPE_UNSIGNED: return (linked ? *(unsigned*)m_value.p : m_value.u) != 0;
	case TYPE_FLOAT: return (linked ? *(float*)m_value.p : m_value.f) != 0;
	case TYPE_DOUBLE: return (linked ? *(double*)m_value.p : m_value.d) != 0;
	case TYPE_STRING: { const char* s = getString(); return s && *s; }
	default: return false;
	}
}

int Variable::toInt() const {
	bool linked = m_type & LINKED;
	switch(getType()) {
	case TYPE_BOOL: return (linked ? *(bool*)m_value.p : m_value.b) ? 1 : 0;
	case TYPE_INT: return linked ? *(int*)m_value.p : m_value.i;
	case TYPE_UNSIGNED: return (int)(linked ? *(unsigned*)m_value.p : m_value.u);
	case TYPE_FLOAT: return truncateToInt(linked ? *(float*)m_value.p : m_value.f);
	case TYPE_DOUBLE: return truncateToInt(linked ? *(double*)m_value.p : m_value.d);
	// A string is not parsed as a number: any text that is not empty gives 1, "25" included.
	case TYPE_STRING: return toBool() ? 1 : 0;
	default: return 0;
	}
}

unsigned Variable::toUnsigned() const {
	bool linked = m_type & LINKED;
	switch(getType()) {
	case TYPE_UNSIGNED: return linked ? *(unsigned*)m_value.p : m_value.u;
	// Floating values do not go through toInt, which would clamp 3e9 to 2147483647; this way it
	// stays 3000000000.
	case TYPE_FLOAT: return truncateToUnsigned(linked ? *(float*)m_value.p : m_value.f);
	case TYPE_DOUBLE: return truncateToUnsigned(linked ? *(double*)m_value.p : m_value.d);
	default: return (unsigned)toInt();
	}
}

float Variable::toFloat() const {
	bool linked = m_type & LINKED;
	switch(getType()) {
	case TYPE_INT: return (float)(linked ? *(int*)m_value.p : m_value.i);
	case TYPE_UNSIGNED: return (float)(linked ? *(unsigned*)m_value.p : m_value.u);
	case TYPE_FLOAT: return linked ? *(float*)m_value.p : m_value.f;
	case TYPE_DOUBLE: return (float)(linked ? *(double*)m_value.p : m_value.d);
	default: return (float)toInt();
	}
}

double Variable::toDouble() const {
	bool linked = m_type & LINKED;
	switch(getType()) {
	case TYPE_INT: return linked ? *(int*)m_value.p : m_value.i;
	case TYPE_UNSIGNED: return linked ? *(unsigned*)m_value.p : m_value.u;
	case TYPE_FLOAT: return linked ? *(float*)m_value.p : m_value.f;
	case TYPE_DOUBLE: return linked ? *(double*)m_value.p : m_value.d;
	default: return toInt();
	}
}

int Variable::getComponents(float* out) const {
	unsigned type = getType();
	// The buffer must have room for four floats, and all four are set whatever the type. An object
	// supplies its members x to w, with 0 for those it lacks, and a number fills all four. The
	// result is the count for real vectors only: it is 0 for an object or number although the
	// buffer is filled.
	out[0] = out[1] = out[2] = out[3] = 0;
	if(type == TYPE_OBJECT || componentCount(type)) {
		for(int i = 0; i < 4; ++i) out[i] = get(componentIds()[i]).toFloat();
	}
	else if(isNumber()) {
		out[0] = out[1] = out[2] = out[3] = toFloat();
	}
	return componentCount(type);
}

vec2 Variable::toVec2() const { float c[4]; getComponents(c); return vec2(c[0], c[1]); }
vec3 Variable::toVec3() const { float c[4]; getComponents(c); return vec3(c[0], c[1], c[2]); }
vec4 Variable::toVec4() const { float c[4]; getComponents(c); return vec4(c[0], c[1], c[2], c[3]); }

// ---- Assignment ------------------------------------------------------------

namespace {
// These overloads let store choose the conversion by the type of its argument: integers are cast,
// doubles go through the clamping or wrapping conversions.
int toIntValue(int v) { return v; }
int toIntValue(unsigned v) { return (int)v; }
int toIntValue(double v) { return truncateToInt(v); }
unsigned toUnsignedValue(int v) { return (unsigned)v; }
unsigned toUnsignedValue(unsigned v) { return v; }
unsigned toUnsignedValue(double v) { return truncateToUnsigned(v); }
}

template<class T> bool Variable::store(T v) {
	// Writes into the type the value has now and never changes it, through the pointer when
	// linked. False means read-only or not a number or bool, in which case nothing was written.
	if(m_type & READONLY) return false;
	bool linked = m_type & LINKED;
	switch(getType()) {
	case TYPE_BOOL: (linked ? *(bool*)m_value.p : m_value.b) = v != 0; return true;
	case TYPE_INT: (linked ? *(int*)m_value.p : m_value.i) = toIntValue(v); return true;
	case TYPE_UNSIGNED: (linked ? *(unsigned*)m_value.p : m_value.u) = toUnsignedValue(v); return true;
	case TYPE_FLOAT: (linked ? *(float*)m_value.p : m_value.f) = (float)v; return true;
	case TYPE_DOUBLE: (linked ? *(double*)m_value.p : m_value.d) = v; return true;
	default: return false;
	}
}

bool Variable::storeInt(int v) { return store(v); }
bool Variable::storeUnsigned(unsigned v) { return store(v); }
bool Variable::storeFloat(float v) { return store((double)v); }
bool Variable::storeDouble(double v) { return store(v); }

Variable& Variable::operator=(const Variable& v) {
	if(&v == this || (m_type & READONLY)) return *this;
	unsigned type = v.getType();
	unsigned sourceFlags = v.m_type;
	// A text is copied first: a value whose copy cannot be made stays as it was
	char* text = nullptr;
	if(type == TYPE_STRING && !(text = copyText(v.getString()))) return *this;
	// The source may live inside our own container; keep it alive until we are done
	Container* keep = nullptr;
	if(getType() == TYPE_OBJECT || getType() == TYPE_ARRAY || isVector()) {
		keep = m_value.c;
		++keep->references;
	}
	// An object or an array is shared as it is: no container is made for it first
	bool shared = false;
	// Taking over the shared container directly avoids making, and charging for, an empty one that
	// would be replaced at once. Afterwards both values refer to the same container, so a change
	// through one shows in the other.
	if((type == TYPE_OBJECT || type == TYPE_ARRAY) && getType() != type && !(m_type & (TYPED | LINKED))) {
		release();
		m_type = type;
		m_value.c = v.m_value.c;
		++m_value.c->references;
		shared = true;
	}
	if(shared || setType(type)) {
		switch(type) {
		case TYPE_OBJECT: case TYPE_ARRAY:
			if(m_value.c != v.m_value.c) {
				// The source gains its reference before the old container loses one, so it cannot
				// disappear in between.
				++v.m_value.c->references;
				releaseContainer(m_value.c);
				m_value.c = v.m_value.c;
			}
			break;
		case TYPE_VEC2: case TYPE_VEC3: case TYPE_VEC4: {
			const Container* c = v.m_value.c;
			// Vectors are copied component by component, not shared. The target keeps its own
			// members, so linked ones pass the numbers on to native storage.
			for(size_t i = 0; i < c->keys.size(); ++i) (*this)[c->keys[i]] = c->values[i];
			break;
		}
		case TYPE_STRING: {
			char** target = m_type & LINKED ? (char**)m_value.p : &m_value.s;
			// For a linked string this frees the native text and puts the copy in its place, so
			// the native pointer must be null or hold memory that free accepts.
			free(*target);
			*target = text;
			// Ownership has passed to the target. The free at the end is then for the other
			// outcome, a target that could not become a string.
			text = nullptr;
			break;
		}
		case TYPE_BOOL: storeInt(v.toInt()); break;
		case TYPE_INT: storeInt(v.toInt()); break;
		case TYPE_UNSIGNED: storeUnsigned(v.toUnsigned()); break;
		case TYPE_FLOAT: storeFloat(v.toFloat()); break;
		case TYPE_DOUBLE: storeDouble(v.toDouble()); break;
		case TYPE_FUNCTION:
			if(m_value.fn != v.m_value.fn) {
				if(v.m_value.fn) v.m_value.fn->addReference();
				if(m_value.fn) m_value.fn->removeReference();
				m_value.fn = v.m_value.fn;
			}
			break;
		default:
			break;
		}
	}
	// A plain value whose container could not be made has been said, and stays as it was
	else if(m_type & (TYPED | LINKED)) {
		// The target refused to change type, so the number is converted to the type it has: a
		// float of 2.7 assigned to a typed int stores 2.
		switch(type) {
		case TYPE_BOOL: case TYPE_INT: storeInt(v.toInt()); break;
		case TYPE_UNSIGNED: storeUnsigned(v.toUnsigned()); break;
		case TYPE_FLOAT: storeFloat(v.toFloat()); break;
		case TYPE_DOUBLE: storeDouble(v.toDouble()); break;
		default: printf("Unsupported type conversion\n"); break;
		}
	}
	free(text);
	// The flag sits in each value and not in the shared container, so it has to be handed on for
	// the new handle to behave like the source.
	if(sourceFlags & NO_CREATE) m_type |= NO_CREATE;
	if(keep) releaseContainer(keep);
	notifyChange();
	return *this;
}

void Variable::assignFrom(Variable&& v) {
	// A plain target without a callback can take the content instead of copying it
	if(&v == this) return;
	// These cases need a real assignment: typed values convert, linked ones write to native
	// storage, vectors keep their components, and a callback has to be told.
	if((m_type & (TYPED | READONLY | LINKED)) || (v.m_type & (TYPED | READONLY | LINKED)) || isVector() || m_callback) {
		*this = (const Variable&)v;
		return;
	}
	unsigned type = v.m_type | (m_type & NO_CREATE);
	auto value = v.m_value;
	// The source is emptied before the release, which may destroy it if it lives inside the
	// container this value held. Nothing touches it after that.
	v.m_type = TYPE_NULL;
	v.m_value.p = nullptr;
	release();
	m_type = type;
	m_value = value;
}

Variable& Variable::operator=(Variable&& v) noexcept {
	if(&v == this) return *this;
	if(m_type & (TYPED | READONLY | LINKED)) {
		*this = (const Variable&)v;
		return *this;
	}
	// Take the source first: it may live inside the container we are about to release
	Variable taken;
	taken.m_type = v.m_type;
	taken.m_value = v.m_value;
	v.m_type = TYPE_NULL;
	v.m_value.p = nullptr;
	// Unlike assignFrom, the callback of the source replaces the one here, and no callback is run.
	m_callback = v.m_callback;
	v.m_callback = ChangeCallback();
	release();
	m_type = taken.m_type;
	m_value = taken.m_value;
	// The content now belongs to this value; without clearing the temporary, it would be released
	// a second time.
	taken.m_type = TYPE_NULL;
	taken.m_value.p = nullptr;
	return *this;
}

template<class T> void Variable::assignNumber(unsigned type, T v) {
	// The result is ignored on purpose. If the type is fixed, store converts instead, so a typed
	// int given 2.5 holds 2; if the value cannot take a number, store returns false and no
	// callback runs.
	setType(type);
	if(store(v)) notifyChange();
}

bool Variable::operator=(bool v) { assignNumber(TYPE_BOOL, v ? 1 : 0); return v; }
int Variable::operator=(int v) { assignNumber(TYPE_INT, v); return v; }
unsigned Variable::operator=(unsigned v) { assignNumber(TYPE_UNSIGNED, v); return v; }
float Variable::operator=(float v) { assignNumber(TYPE_FLOAT, (double)v); return v; }
double Variable::operator=(double v) { assignNumber(TYPE_DOUBLE, v); return v; }

const char* Variable::operator=(const char* text) {
	if(m_type & READONLY) return text;
	// Copied before the old text is freed, so the argument may point into the text this value
	// holds now.
	char* copy = copyText(text);
	if(!copy) return text;
	if(!setType(TYPE_STRING) || getType() != TYPE_STRING) {
		free(copy);
		return text;
	}
	char** target = m_type & LINKED ? (char**)m_value.p : &m_value.s;
	free(*target);
	*target = copy;
	notifyChange();
	return text;
}

Function* Variable::operator=(Function* f) {
	if(m_type & READONLY) return f;
	if(!setType(TYPE_FUNCTION)) return f;
	if(m_value.fn != f) {
		if(f) f->addReference();
		if(m_value.fn) m_value.fn->removeReference();
		m_value.fn = f;
	}
	notifyChange();
	return f;
}

void Variable::assignComponents(const float* v, int count, unsigned type) {
	if(m_type & READONLY) return;
	setType(type);
	// What counts is whether the value now has enough components, not whether setType agreed. A
	// typed vec3 given a vec2 takes x and y and keeps its z; a typed vec2 given a vec3 is left
	// unchanged.
	if(componentCount(getType()) < count) return;
	for(int i = 0; i < count; ++i) (*this)[componentIds()[i]] = v[i];
	notifyChange();
}

const vec2& Variable::operator=(const vec2& v) { float c[2] = { v.x, v.y }; assignComponents(c, 2, TYPE_VEC2); return v; }
const vec3& Variable::operator=(const vec3& v) { float c[3] = { v.x, v.y, v.z }; assignComponents(c, 3, TYPE_VEC3); return v; }
const vec4& Variable::operator=(const vec4& v) { float c[4] = { v.x, v.y, v.z, v.w }; assignComponents(c, 4, TYPE_VEC4); return v; }

// ---- Links -----------------------------------------------------------------

namespace {
// Current value converted into native storage, for links made with LINK_COPY
void copyInto(bool& s, const Variable& v) { s = v.toBool(); }
void copyInto(int& s, const Variable& v) { s = v.toInt(); }
void copyInto(unsigned& s, const Variable& v) { s = v.toUnsigned(); }
void copyInto(float& s, const Variable& v) { s = v.toFloat(); }
void copyInto(double& s, const Variable& v) { s = v.toDouble(); }
void copyInto(char*& s, const Variable& v) {
	// A value that is not a string has no text and leaves an empty one. If the copy cannot be
	// made, the native text stays as it was.
	char* copy = copyText(v.getString());
	if(!copy) return;
	free(s);
	s = copy;
}
}

template<class T> bool Variable::linkScalar(T& storage, unsigned type, unsigned flags) {
	// setType refuses linked values, so an old link goes first. That leaves the value typed, and a
	// new link succeeds only for the same type.
	unlink();
	if(flags & LINK_COPY) {
		// With LINK_COPY the script's value wins and is written to the storage, so it is saved
		// before setType discards it. Without the flag, the value simply shows what the storage
		// already holds.
		Variable current = *this;
		if(!setType(type)) return false;
		copyInto(storage, current);
	}
	else if(!setType(type)) return false;
	// The pointer is about to be overwritten by the address of the storage, so the value's own
	// text has to be freed now.
	if(type == TYPE_STRING) free(m_value.s);
	m_type |= LINKED;
	// Only the address is kept: the storage must outlive the link, or unlink must be called before
	// it goes.
	m_value.p = &storage;
	if(flags & LINK_READONLY) m_type |= READONLY;
	return true;
}

bool Variable::link(bool& v, unsigned flags) { return linkScalar(v, TYPE_BOOL, flags); }
bool Variable::link(int& v, unsigned flags) { return linkScalar(v, TYPE_INT, flags); }
bool Variable::link(unsigned& v, unsigned flags) { return linkScalar(v, TYPE_UNSIGNED, flags); }
bool Variable::link(float& v, unsigned flags) { return linkScalar(v, TYPE_FLOAT, flags); }
bool Variable::link(double& v, unsigned flags) { return linkScalar(v, TYPE_DOUBLE, flags); }
bool Variable::link(char*& v, unsigned flags) { return linkScalar(v, TYPE_STRING, flags); }

bool Variable::linkVector(float* storage, unsigned type, unsigned flags) {
	unlink();
	if(!setType(type)) return false;
	for(int i = 0; i < componentCount(type); ++i) {
		// Each component is linked to its own float, so the storage must be consecutive floats in
		// the order x, y, z, w.
		if(!(*this)[componentIds()[i]].link(storage[i], flags)) return false;
	}
	// Here the flag only marks the vector as linked and fixes its type. Its value remains a
	// container, unlike a linked number, whose value is the native address.
	m_type |= LINKED;
	if(flags & LINK_READONLY) m_type |= READONLY;
	return true;
}

bool Variable::linkVec2(float* v, unsigned flags) { return linkVector(v, TYPE_VEC2, flags); }
bool Variable::linkVec3(float* v, unsigned flags) { return linkVector(v, TYPE_VEC3, flags); }
bool Variable::linkVec4(float* v, unsigned flags) { return linkVector(v, TYPE_VEC4, flags); }

void Variable::unlink() {
	if(!(m_type & LINKED)) return;
	unsigned type = getType();
	if(componentCount(type)) {
		for(Variable& member: m_value.c->values) member.unlink();
	}
	else if(type == TYPE_STRING) {
		// Without a copy of its own the value lets go of the native text and is null
		m_value.s = copyText(*(char**)m_value.p);
		if(!m_value.s) {
			m_type &= ~(TYPE_MASK | LINKED | TYPED);
			return;
		}
	}
	else {
		// The address shares its bytes with the number about to be stored, so it is taken out
		// first.
		void* p = m_value.p;
		m_value.d = 0;
		switch(type) {
		case TYPE_BOOL: m_value.b = *(bool*)p; break;
		case TYPE_INT: m_value.i = *(int*)p; break;
		case TYPE_UNSIGNED: m_value.u = *(unsigned*)p; break;
		case TYPE_FLOAT: m_value.f = *(float*)p; break;
		case TYPE_DOUBLE: m_value.d = *(double*)p; break;
		}
	}
	// The value keeps the last native number or text as its own, and its type stays fixed as it
	// was under the link.
	m_type = (m_type & ~LINKED) | TYPED;
}

// ---- Comparison ------------------------------------------------------------

bool Variable::operator==(const Variable& v) const {
	unsigned type = getType();
	// There is no conversion here, so int 1 does not equal float 1; compare does convert.
	if(type != v.getType()) return false;
	switch(type) {
	// Null equals nothing, not even another null, whereas compare returns 0 for two nulls.
	case TYPE_NULL: return false;
	case TYPE_OBJECT: case TYPE_ARRAY: return m_value.c == v.m_value.c;
	case TYPE_FUNCTION: return m_value.fn == v.m_value.fn;
	case TYPE_BOOL: return toBool() == v.toBool();
	case TYPE_INT: return toInt() == v.toInt();
	case TYPE_UNSIGNED: return toUnsigned() == v.toUnsigned();
	case TYPE_FLOAT: return toFloat() == v.toFloat();
	case TYPE_DOUBLE: return toDouble() == v.toDouble();
	case TYPE_STRING: {
		const char* a = getString();
		const char* b = v.getString();
		return strcmp(a ? a : "", b ? b : "") == 0;
	}
	default: {
		float a[4], b[4];
		int n = getComponents(a);
		v.getComponents(b);
		for(int i = 0; i < n; ++i) if(a[i] != b[i]) return false;
		return true;
	}
	}
}

bool Variable::operator==(const char* text) const {
	if(!isString()) return false;
	const char* s = getString();
	// With a null on either side the pointers are compared, which is true only when both are null.
	if(!text || !s) return text == s;
	return strcmp(s, text) == 0;
}

namespace {
template<class T> int order(T a, T b) { return a < b ? -1 : b < a ? 1 : 0; }
}

int Variable::compare(const Variable& a, const Variable& b) {
	// The type with the higher constant decides how both sides are read, so the order of the type
	// constants is part of the behaviour. The result is -1, 0 or 1, and 2 when the values differ
	// without an order or cannot be compared.
	unsigned type = a.getType() > b.getType() ? a.getType() : b.getType();
	switch(type) {
	case TYPE_NULL: return 0;
	case TYPE_OBJECT: return a.isObject() && b.isObject() && a.m_value.c == b.m_value.c ? 0 : 2;
	case TYPE_BOOL: return order(a.toInt(), b.toInt());
	case TYPE_INT: return order(a.toInt(), b.toInt());
	case TYPE_UNSIGNED: return order(a.toUnsigned(), b.toUnsigned());
	case TYPE_FLOAT: return order(a.toFloat(), b.toFloat());
	case TYPE_DOUBLE: return order(a.toDouble(), b.toDouble());
	case TYPE_VEC2: case TYPE_VEC3: case TYPE_VEC4: {
		float x[4], y[4];
		a.getComponents(x);
		b.getComponents(y);
		// The larger vector sets the count, and missing components read as 0: (1, 2) equals (1, 2,
		// 0). A number stands for a vector with that number in each component.
		for(int i = 0; i < componentCount(type); ++i) if(x[i] != y[i]) return 2;
		return 0;
	}
	case TYPE_STRING: {
		int r;
		if(a.isString() && b.isString()) r = strcmp(a.getString() ? a.getString() : "", b.getString() ? b.getString() : "");
		else {
			// A value printed past the bound of texts is not compared: its text could take minutes
			ValueText x(a);
			if(!x.text()) return 2;
			ValueText y(b);
			if(!y.text()) return 2;
			r = strcmp(x.text(), y.text());
		}
		// Reduced to its sign because strcmp may return any number, and 2 has a meaning of its own
		// here.
		return r < 0 ? -1 : r > 0 ? 1 : 0;
	}
	default: return 2;
	}
}

// ---- Iteration and callbacks -----------------------------------------------

Variable::Entry& Variable::iterator::operator*() {
	m_entry.name = m_array ? nullptr : VariableName::getName(*m_key);
	m_entry.id = m_array ? m_index : *m_key;
	m_entry.value = m_value;
	// The entry belongs to the iterator and is filled again at each dereference, so a reference to
	// it does not keep an earlier member.
	return m_entry;
}

Variable::iterator Variable::begin() const {
	unsigned type = getType();
	// Values without a container give the same empty iterator here and in end, so a loop over them
	// does nothing.
	if(type != TYPE_OBJECT && type != TYPE_ARRAY && !componentCount(type)) return iterator();
	// The iterator holds raw pointers into the container's lists. Adding members during a loop can
	// move those lists and leave it dangling.
	return iterator(m_value.c->keys.data(), m_value.c->values.data(), type == TYPE_ARRAY);
}

Variable::iterator Variable::end() const {
	unsigned type = getType();
	if(type != TYPE_OBJECT && type != TYPE_ARRAY && !componentCount(type)) return iterator();
	size_t count = type == TYPE_ARRAY ? m_value.c->values.size() : m_value.c->keys.size();
	return iterator(nullptr, m_value.c->values.data() + count, type == TYPE_ARRAY);
}

void Variable::setChangeCallback(const ChangeCallback& callback) {
	if(this == &nullValue()) return;
	m_callback = callback;
	if(isVector()) {
		// The components get the callback too, so writing x alone is noticed; it then receives the
		// component, not the vector. Assigning a whole vec3 runs it for each of the three
		// components and once more for the vector.
		for(Variable& member: m_value.c->values) member.setChangeCallback(callback);
	}
}

void Variable::notifyChange() {
	if(m_callback) m_callback(*this);
}

// ---- Pairs -----------------------------------------------------------------

Variable makePair(const Variable& a, const Variable& b) {
	Variable pair;
	pair.makeArray(2);
	// The suffix selects the index operator: a plain 0 could also be taken for a null name.
	pair[0u] = a;
	pair[1u] = b;
	return pair;
}

Variable makePair(const vec2& a, const vec2& b) { return makePair(Variable(a), Variable(b)); }
Variable makePair(int a, int b) { return makePair(Variable(a), Variable(b)); }

}
