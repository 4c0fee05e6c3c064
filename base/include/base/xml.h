#pragma once

#include <base/string.h>
#include <base/hashmap.h>
#include <cstdint>
#include <new>

namespace base {

/// One XML node held by value: an element with a tag, attributes and children, a text node or a comment.
/// Children may move when their parent's child list changes, so references to them are short-lived.
class XMLElement {
public:
	enum Type : unsigned { TAG = 0, TEXT = 1, COMMENT = 3 };
	typedef const XMLElement* iterator;
	typedef HashMap<SharedString> AttributeMap;

	// Most nodes have no attributes, so the attribute table is left to the first insertion
	explicit XMLElement(Type type = TAG) : m_type(type), m_attributes(0) {}
	/// An element with a copy of the tag name (null gives no name)
	XMLElement(const char* name);
	/// An element sharing the tag name's text
	explicit XMLElement(const SharedString& name);
	/// Copies the subtree level by level, so a deep tree does not exhaust the stack
	XMLElement(const XMLElement& other);
	XMLElement(XMLElement&&) noexcept = default;
	XMLElement& operator=(const XMLElement& other);
	XMLElement& operator=(XMLElement&&) noexcept = default;
	/// Takes the subtree apart level by level, so a deep tree does not exhaust the stack
	~XMLElement();

	Type type() const { return m_type; }
	/// The tag of an element; null for text and comment nodes and unnamed elements
	const char* name() const { return m_type == TAG ? m_name.text() : nullptr; }
	/// A text or comment node's text, or the text of an element's first child when that is a text node
	const char* text() const;
	/// Compares the tag (or a text node's text); a node without a name equals nothing
	bool operator==(const char* name) const;
	bool operator!=(const char* name) const { return !(*this == name); }

	iterator begin() const { return m_children.begin(); }
	iterator end() const { return m_children.end(); }
	size_t size() const { return m_children.size(); }
	/// The n-th child with this name, or a shared empty element
	const XMLElement& child(const char* name, int index = 0) const;

	bool hasAttribute(const char* name) const { return m_attributes.contains(name); }
	const AttributeMap& attributes() const { return m_attributes; }
	/// The stored text (null for a value set from null), or the default when absent
	const char* attribute(const char* name, const char* fallback) const;
	float attribute(const char* name, float fallback) const;
	double attribute(const char* name, double fallback) const;
	/// "#" starts hexadecimal, otherwise C rules (0x hexadecimal, leading 0 octal); clamped to 32 bits
	int attribute(const char* name, int fallback) const;
	unsigned attribute(const char* name, unsigned fallback) const;

	void setAttribute(const char* name, const char* value);
	/// Shares the value's text
	void setAttribute(const char* name, const SharedString& value);
	void setAttribute(const char* name, double value);
	void setAttribute(const char* name, float value);
	void setAttribute(const char* name, int value, bool hex = false);

	XMLElement& addChild(const XMLElement& element);
	XMLElement& addChild(XMLElement&& element);
	XMLElement& addChild(const char* name);
	XMLElement& addChild(const SharedString& name);
	XMLElement& addText(const char* text);
	/// Replaces a text or comment node's text, or an element's children with one text node
	void setText(const char* text);
	void clearChildren() { m_children.clear(); }

protected:
	struct NodeOnly {};
	/// The node's type, name and attributes without its children
	XMLElement(const XMLElement& other, NodeOnly);

	/// Children in order. Their room comes from the heap, or is lent by the arena of the text a
	/// document was read from, which it keeps alive. Elements hold nothing that points into
	/// themselves, so moving the room copies them bytewise.
	class ChildList {
	public:
		ChildList() = default;
		ChildList(const ChildList&) = delete;
		ChildList& operator=(const ChildList&) = delete;
		ChildList(ChildList&& other) noexcept : m_items(other.m_items), m_size(other.m_size), m_capacity(other.m_capacity) {
			other.m_items = nullptr;
			other.m_size = other.m_capacity = 0;
		}
		ChildList& operator=(ChildList&& other) noexcept {
			ChildList old(static_cast<ChildList&&>(*this));
			swap(other);
			return *this;
		}
		~ChildList();

		XMLElement* begin() const { return m_items; }
		XMLElement* end() const { return m_items + m_size; }
		size_t size() const { return m_size; }
		bool empty() const { return m_size == 0; }
		XMLElement& operator[](size_t i) const { return m_items[i]; }
		XMLElement& back() const { return m_items[m_size - 1]; }

		template<class... Args> XMLElement& emplace(Args&&... args);
		void reserve(size_t capacity);
		void popBack();
		/// Destroys the children and keeps the room
		void clear();
		void swap(ChildList& other) {
			ChildList held(static_cast<ChildList&&>(other));
			other.m_items = m_items;
			other.m_size = m_size;
			other.m_capacity = m_capacity;
			m_items = held.m_items;
			m_size = held.m_size;
			m_capacity = held.m_capacity;
			held.m_items = nullptr;
			held.m_size = held.m_capacity = 0;
		}
		/// Moves count elements bytewise from items into new room lent by the arena; only for a list without room
		void adopt(XMLElement* items, size_t count, TextArena* arena);
		/// Shortens the list to that size without destroying the items after it, which were moved away bytewise
		void forget(size_t size) { m_size = (uint32_t)size; }
		bool hasRoom() const { return m_items != nullptr; }

	private:
		// Before the first item: who lent the room, or null for the heap
		struct alignas(16) Header {
			TextArena* arena;
		};
		static XMLElement* allocate(size_t capacity, TextArena* arena);
		void freeRoom();
		size_t grownCapacity() const { return m_capacity < 4 ? 4 : (size_t)m_capacity * 2; }
		// Moves the items into heap room of that capacity and frees the old room
		void moveInto(XMLElement* room, size_t capacity);

		XMLElement* m_items = nullptr;
		uint32_t m_size = 0;
		uint32_t m_capacity = 0;
	};

	Type m_type;
	SharedString m_name;	// tag name, or the text of text and comment nodes
	ChildList m_children;
	AttributeMap m_attributes;	// its table is made with the first attribute (8 slots)

	friend class XMLReader;
};

/// A document: itself the root element.
class XML : public XMLElement {
public:
	/// Deepest element nesting the reader accepts; deeper documents are refused where they cross it
	static constexpr unsigned MAX_DEPTH = 1000;

	XML() = default;
	XML& operator=(const XMLElement& element);

	/// Empty when the file cannot be read; parse errors are printed. A file read only in part, as one
	/// with an error, a 0 byte or an element left open at its end is, sets damagedLine to the line
	/// where reading stopped (else 0): what was read before it stays in the document.
	static XML load(const char* path, int* damagedLine = nullptr);
	static XML parse(const char* text);
	/// Parses text into this (new, empty) document; the text is changed in place.
	/// 0 on success, else the offset where reading stopped. Messages name the source and line.
	unsigned parseBuffer(char* text, const char* source = nullptr);

	/// The document as text with a declaration line; release with delete[]
	char* toString() const;
	bool save(const char* path) const;
};

inline XMLElement::ChildList::~ChildList() {
	if(!m_items) return;
	clear();
	freeRoom();
}

template<class... Args>
inline XMLElement& XMLElement::ChildList::emplace(Args&&... args) {
	// The new item is made before the old ones move, as the arguments may be among them
	const size_t capacity = m_size == m_capacity ? grownCapacity() : m_capacity;
	XMLElement* room = capacity == m_capacity ? m_items : allocate(capacity, nullptr);
	XMLElement* item = new(room + m_size) XMLElement(static_cast<Args&&>(args)...);
	if(room != m_items) moveInto(room, capacity);
	++m_size;
	return *item;
}

}
