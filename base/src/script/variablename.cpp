#include <base/script/variablename.h>
#include <base/script/context.h>
#include <base/hashmap.h>
#include <cstdint>
#include <cstring>
#include <new>

namespace script {

namespace {
// What the last allocation of the table that failed asked for
thread_local size_t nameShortage = 0;

// The table's memory counts to the run that makes it, as names are kept for good
void* nameMemory(size_t bytes) {
	void* memory = Context::allowMaking(bytes) ? Context::allocate(bytes, Context::ALLOCATE_NAME) : nullptr;
	if(!memory) nameShortage = bytes;
	return memory;
}

// The table is built on first use so values made by other static initialisers can intern names.
struct NameTable {
	base::HashMap<unsigned> ids { 0 };
	std::vector<const char*> names;
	NameTable() { ids.setAllocator(nameMemory); }
};

NameTable& table() {
	static NameTable t;
	return t;
}

// Names are short; longer ones go through a heap copy so no part is ever cut.
struct TerminatedText {
	char local[128];
	std::vector<char> heap;
	const char* text;
	TerminatedText(const char* s, size_t n) {
		char* out = local;
		if(n >= sizeof(local)) { heap.resize(n + 1); out = heap.data(); }
		memcpy(out, s, n);
		out[n] = 0;
		text = out;
	}
};

const unsigned invalidId = VariableName::INVALID;

// Names met lately, by a hash of their text. A parse or a path walk meets the same few names
// again and again; a hit costs one comparison where the table needs a terminated copy and a probe.
// Names stay in the table for good, so an entry never goes stale.
struct RecentName {
	const char* text;
	size_t length;
	unsigned id;
};
RecentName recent[256];

RecentName& recentSlot(const char* s, size_t n) {
	uint32_t h = 2166136261u;
	for(size_t i = 0; i < n; ++i) h = (h ^ (unsigned char)s[i]) * 16777619u;
	return recent[(h ^ (h >> 16)) & 255];
}

bool isRecent(const RecentName& r, const char* s, size_t n) {
	return r.text && r.length == n && memcmp(r.text, s, n) == 0;
}
}

namespace {
// Id of a terminated text in the table, added when asked
unsigned tableId(const char* text, bool create) {
	NameTable& t = table();
	unsigned id = t.ids.get(text, invalidId);
	if(id != VariableName::INVALID || !create) return id;
	// A name is kept for good: the run that makes it counts it, and past its budget or without memory
	// it is not made. Room for its text in the list comes first, so a name in the map always has one
	if(t.names.size() == t.names.capacity()) {
		size_t grown = t.names.capacity() ? 2 * t.names.capacity() : 256;
		if(!Context::allowMaking(grown * sizeof(const char*))) return invalidId;
		try {
			t.names.reserve(grown);
		} catch(const std::bad_alloc&) {
			Context::failAllocation(grown * sizeof(const char*));
			return invalidId;
		}
	}
	unsigned* slot = t.ids.claim(text);
	if(!slot) {
		Context::failAllocation(nameShortage);
		return invalidId;
	}
	id = (unsigned)t.names.size();
	*slot = id;
	t.names.push_back((*t.ids.find(text)).key);
	return id;
}

// Id of a text through the recent names; a terminated text needs no copy on a miss
unsigned recentId(const char* text, size_t length, bool terminated, bool create) {
	RecentName& r = recentSlot(text, length);
	if(isRecent(r, text, length)) return r.id;
	unsigned id;
	if(terminated) id = tableId(text, create);
	else {
		try {
			TerminatedText t(text, length);
			id = tableId(t.text, create);
		} catch(const std::bad_alloc&) {
			Context::failAllocation(length + 1);
			return invalidId;
		}
	}
	// A text holding a terminator is a shorter name: it is found, but never from here
	const char* name = VariableName::getName(id);
	if(id != VariableName::INVALID && strlen(name) == length) r = RecentName { name, length, id };
	return id;
}
}

unsigned VariableName::intern(const char* text) {
	return text ? recentId(text, strlen(text), true, true) : tableId(text, true);
}

unsigned VariableName::intern(const char* text, size_t length) {
	return recentId(text, length, false, true);
}

unsigned VariableName::lookup(const char* text) {
	return text ? recentId(text, strlen(text), true, false) : tableId(text, false);
}

unsigned VariableName::lookup(const char* text, size_t length) {
	return recentId(text, length, false, false);
}

const char* VariableName::getName(unsigned id) {
	NameTable& t = table();
	return id < t.names.size() ? t.names[id] : "";
}

unsigned VariableName::tableSize() {
	return (unsigned)table().names.size();
}

unsigned VariableName::splitFirst(const char* text, const char*& rest, bool create) {
	const char* dot = strchr(text, '.');
	size_t length = dot ? (size_t)(dot - text) : strlen(text);
	rest = text + length;
	return create ? intern(text, length) : lookup(text, length);
}

VariableName::VariableName(const char* dotted) {
	if(!dotted) return;
	for(const char* s = dotted; *s; ) {
		const char* e = s;
		while(*e && *e != '.') ++e;
		if(e > s) m_ids.push_back(intern(s, e - s));
		s = *e ? e + 1 : e;
	}
}

VariableName& VariableName::append(const char* name) {
	m_ids.push_back(intern(name));
	return *this;
}

VariableName& VariableName::append(unsigned id) {
	m_ids.push_back(id);
	return *this;
}

VariableName& VariableName::append(const VariableName& path) {
	m_ids.insert(m_ids.end(), path.m_ids.begin(), path.m_ids.end());
	return *this;
}

base::String VariableName::toString() const {
	base::String result;
	for(size_t i = 0; i < m_ids.size(); ++i) {
		if(i) result += ".";
		result += getName(m_ids[i]);
	}
	return result;
}

}
