#include <base/xml.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <vector>

namespace base {

XMLElement::XMLElement(const char* name) : m_type(TAG), m_name(name), m_attributes(0) {}

XMLElement::XMLElement(const SharedString& name) : m_type(TAG), m_name(name), m_attributes(0) {}

XMLElement::XMLElement(const XMLElement& other, NodeOnly)
	: m_type(other.m_type), m_name(other.m_name), m_attributes(other.m_attributes) {}

XMLElement::XMLElement(const XMLElement& other) : XMLElement(other, NodeOnly()) {
	// Each level is filled whole before its children are visited, so the pointers kept in the work
	// list stay valid: a filled child list is never changed again
	struct Pending { const XMLElement* from; XMLElement* to; };
	std::vector<Pending> work(1, Pending{ &other, this });
	while(!work.empty()) {
		Pending next = work.back();
		work.pop_back();
		const ChildList& from = next.from->m_children;
		ChildList& to = next.to->m_children;
		to.reserve(from.size());
		for(const XMLElement& child : from) to.emplace(child, NodeOnly());
		for(size_t i = 0; i < from.size(); ++i) {
			if(!from[i].m_children.empty()) work.push_back(Pending{ &from[i], &to[i] });
		}
	}
}

namespace {
// Levels of destructors running inside one another on this thread
thread_local unsigned destroying = 0;
const unsigned RECURSION_LIMIT = 64;
}

XMLElement::~XMLElement() {
	if(m_children.empty()) return;
	// Shallow trees die in place, the cheap way
	if(destroying < RECURSION_LIMIT) {
		++destroying;
		m_children.clear();
		--destroying;
		return;
	}
	// Deeper ones move their children out into one list before they die, so no destructor below recurses
	ChildList pending;
	pending.swap(m_children);
	while(!pending.empty()) {
		XMLElement last(static_cast<XMLElement&&>(pending.back()));
		pending.popBack();
		for(XMLElement& child : last.m_children) pending.emplace(static_cast<XMLElement&&>(child));
		last.m_children.clear();
	}
}

XMLElement* XMLElement::ChildList::allocate(size_t capacity, TextArena* arena) {
	const size_t bytes = sizeof(Header) + capacity * sizeof(XMLElement);
	Header* header;
	if(arena) {
		header = (Header*)arena->lend(bytes);
		arena->retain();
	}
	else header = (Header*)malloc(bytes);
	// As many as a document holds: a reader of one says that there was no room, and goes on without it
	if(!header) throw std::bad_alloc();
	header->arena = arena;
	return (XMLElement*)(header + 1);
}

void XMLElement::ChildList::freeRoom() {
	Header* header = (Header*)m_items - 1;
	if(header->arena) header->arena->release();
	else free(header);
	m_items = nullptr;
	m_capacity = 0;
}

void XMLElement::ChildList::moveInto(XMLElement* room, size_t capacity) {
	if(m_items) {
		memcpy((void*)room, (const void*)m_items, m_size * sizeof(XMLElement));
		freeRoom();
	}
	m_items = room;
	m_capacity = (uint32_t)capacity;
}

void XMLElement::ChildList::reserve(size_t capacity) {
	if(capacity > m_capacity) moveInto(allocate(capacity, nullptr), capacity);
}

void XMLElement::ChildList::popBack() {
	m_items[--m_size].~XMLElement();
}

void XMLElement::ChildList::clear() {
	// Emptied first, so that nothing reached from a child's destructor sees the dying ones
	const size_t size = m_size;
	m_size = 0;
	for(size_t i = 0; i < size; ++i) m_items[i].~XMLElement();
}

void XMLElement::ChildList::adopt(XMLElement* items, size_t count, TextArena* arena) {
	m_items = allocate(count, arena);
	memcpy((void*)m_items, (const void*)items, count * sizeof(XMLElement));
	m_size = m_capacity = (uint32_t)count;
}

XMLElement& XMLElement::operator=(const XMLElement& other) {
	// Through a copy, so that an element can take the value of one of its own descendants
	if(this != &other) {
		XMLElement copy(other);
		*this = static_cast<XMLElement&&>(copy);
	}
	return *this;
}

const char* XMLElement::text() const {
	if(m_type == TEXT || m_type == COMMENT) return m_name.text();
	if(m_type == TAG && !m_children.empty() && m_children[0].m_type == TEXT) return m_children[0].m_name.text();
	return nullptr;
}

bool XMLElement::operator==(const char* name) const {
	return m_name.text() && name && strcmp(m_name.text(), name) == 0;
}

const XMLElement& XMLElement::child(const char* name, int index) const {
	static const XMLElement empty;
	if(name) {
		for(const XMLElement& c : m_children) {
			if(c == name && index-- == 0) return c;
		}
	}
	return empty;
}

const char* XMLElement::attribute(const char* name, const char* fallback) const {
	static const SharedString missing;
	if(!m_attributes.contains(name)) return fallback;
	return m_attributes.get(name, missing).text();
}

// The stored text of an attribute that has one, else null
static const char* valueText(const XMLElement::AttributeMap& attributes, const char* name) {
	static const SharedString missing;
	return attributes.get(name, missing).text();
}

float XMLElement::attribute(const char* name, float fallback) const {
	const char* text = valueText(m_attributes, name);
	return text ? (float)atof(text) : fallback;
}

double XMLElement::attribute(const char* name, double fallback) const {
	const char* text = valueText(m_attributes, name);
	return text ? atof(text) : fallback;
}

// Reads as a 32-bit C long would: long is 64 bits here, so the magnitude is clamped to 32 bits
static uint32_t readMagnitude(const char* text, bool& negative, bool& overflow) {
	int base = 0;
	if(*text == '#') {
		++text;
		base = 16;
	}
	while(isspace((unsigned char)*text)) ++text;
	negative = *text == '-';
	overflow = false;
	if(*text == '-' || *text == '+') ++text;
	if(!isalnum((unsigned char)*text)) return 0;
	errno = 0;
	unsigned long long value = strtoull(text, nullptr, base);
	overflow = errno == ERANGE || value > UINT32_MAX;
	return overflow ? UINT32_MAX : (uint32_t)value;
}

int XMLElement::attribute(const char* name, int fallback) const {
	const char* text = valueText(m_attributes, name);
	if(!text) return fallback;
	bool negative, overflow;
	uint64_t magnitude = readMagnitude(text, negative, overflow);
	if(negative) return overflow || magnitude > (uint64_t)INT_MAX + 1 ? INT_MIN : (int)(-(int64_t)magnitude);
	return magnitude > INT_MAX ? INT_MAX : (int)magnitude;
}

unsigned XMLElement::attribute(const char* name, unsigned fallback) const {
	const char* text = valueText(m_attributes, name);
	if(!text) return fallback;
	bool negative, overflow;
	uint32_t magnitude = readMagnitude(text, negative, overflow);
	// As strtoul: a negative value in range wraps, one out of range is the maximum
	return negative && !overflow ? 0u - magnitude : magnitude;
}

void XMLElement::setAttribute(const char* name, const char* value) {
	m_attributes[name] = SharedString(value);
}

void XMLElement::setAttribute(const char* name, const SharedString& value) {
	m_attributes[name] = value;
}

void XMLElement::setAttribute(const char* name, double value) {
	char text[16];
	snprintf(text, sizeof(text), "%g", value);
	setAttribute(name, text);
}

void XMLElement::setAttribute(const char* name, float value) {
	setAttribute(name, (double)value);
}

void XMLElement::setAttribute(const char* name, int value, bool hex) {
	char text[16];
	if(hex) snprintf(text, sizeof(text), "#%x", (unsigned)value);
	else snprintf(text, sizeof(text), "%d", value);
	setAttribute(name, text);
}

XMLElement& XMLElement::addChild(const XMLElement& element) {
	// A copy first: the element may live in this child list, which is about to grow
	XMLElement copy(element);
	return m_children.emplace(static_cast<XMLElement&&>(copy));
}

XMLElement& XMLElement::addChild(XMLElement&& element) {
	return m_children.emplace(static_cast<XMLElement&&>(element));
}

XMLElement& XMLElement::addChild(const char* name) {
	return m_children.emplace(name);
}

XMLElement& XMLElement::addChild(const SharedString& name) {
	return m_children.emplace(name);
}

XMLElement& XMLElement::addText(const char* text) {
	XMLElement& child = m_children.emplace(TEXT);
	child.m_name = SharedString(text);
	return child;
}

void XMLElement::setText(const char* text) {
	if(m_type == TEXT || m_type == COMMENT) m_name = SharedString(text);
	else if(m_type == TAG) {
		m_children.clear();
		addText(text);
	}
}

}
