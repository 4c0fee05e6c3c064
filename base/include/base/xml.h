#pragma once

#include <base/string.h>
#include <base/hashmap.h>
#include <vector>

namespace base {

/// One XML node held by value: an element with a tag, attributes and children, a text node or a comment.
/// Children may move when their parent's child list changes, so references to them are short-lived.
class XMLElement {
public:
	enum Type : unsigned { TAG = 0, TEXT = 1, COMMENT = 3 };
	typedef std::vector<XMLElement>::const_iterator iterator;
	typedef HashMap<SharedString> AttributeMap;

	explicit XMLElement(Type type = TAG);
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

	Type m_type;
	SharedString m_name;	// tag name, or the text of text and comment nodes
	std::vector<XMLElement> m_children;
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

	/// Empty when the file cannot be read; parse errors are printed
	static XML load(const char* path);
	static XML parse(const char* text);
	/// Parses text into this (new, empty) document; the text is changed in place.
	/// 0 on success, else the offset where reading stopped. Messages name the source and line.
	unsigned parseBuffer(char* text, const char* source = nullptr);

	/// The document as text with a declaration line; release with delete[]
	char* toString() const;
	bool save(const char* path) const;
};

}
