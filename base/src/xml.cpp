#include <base/xml.h>
#include <base/file.h>
#include <base/filereplacer.h>
#include <base/print.h>
#include <base/string.h>
#include <base/utf8.h>
#include "xmlnames.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {

namespace {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline char* skipSpace(char* p) {
	while(isSpace(*p)) ++p;
	return p;
}
// Whole groups of 16 bytes are read, as findValueStop does: a name ends at the text's terminator
// at the latest, and the arena keeps 15 bytes of room after it
inline char* skipName(char* p) {
#if defined(__SSE2__)
	for(;; p += 16) {
		const int stops = ~xmlnames::nameMask(p) & 0xffff;
		if(stops) return p + __builtin_ctz(stops);
	}
#else
	while(xmlnames::isNameCharacter(*p)) ++p;
	return p;
#endif
}

// Writes a code point as UTF-8; false for values no character has
bool encodeCharacter(unsigned long code, char*& out) {
	if(code == 0 || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) return false;
	if(code < 0x80) *out++ = (char)code;
	else if(code < 0x800) {
		*out++ = (char)(0xc0 | (code >> 6));
		*out++ = (char)(0x80 | (code & 0x3f));
	}
	else if(code < 0x10000) {
		*out++ = (char)(0xe0 | (code >> 12));
		*out++ = (char)(0x80 | ((code >> 6) & 0x3f));
		*out++ = (char)(0x80 | (code & 0x3f));
	}
	else {
		*out++ = (char)(0xf0 | (code >> 18));
		*out++ = (char)(0x80 | ((code >> 12) & 0x3f));
		*out++ = (char)(0x80 | ((code >> 6) & 0x3f));
		*out++ = (char)(0x80 | (code & 0x3f));
	}
	return true;
}

// Decodes the entity at in ('&') into out; false leaves it to be copied as written. A reference
// to a line feed says so in lineFeeds.
bool decodeEntity(const char* in, const char* end, char*& out, const char*& next, int& lineFeeds) {
	// No reference is longer than "&#x10FFFF;" and a little: the ';' is looked for that far
	const char* limit = end - in < 12 ? end : in + 12;
	const char* semicolon = in + 1;
	while(semicolon < limit && *semicolon != ';') ++semicolon;
	if(semicolon == limit) return false;
	const char* name = in + 1;
	const size_t length = semicolon - name;
	next = semicolon + 1;
	char predefined = 0;
	switch(length) {
	case 2:
		if(name[1] == 't') predefined = name[0] == 'l' ? '<' : name[0] == 'g' ? '>' : 0;
		break;
	case 3:
		if(memcmp(name, "amp", 3) == 0) predefined = '&';
		break;
	case 4:
		if(memcmp(name, "quot", 4) == 0) predefined = '"';
		else if(memcmp(name, "apos", 4) == 0) predefined = '\'';
		break;
	}
	if(predefined) {
		*out++ = predefined;
		return true;
	}
	if(length < 2 || name[0] != '#') return false;
	bool hex = name[1] == 'x';
	const char* digit = name + (hex ? 2 : 1);
	if(digit == semicolon) return false;
	unsigned long code = 0;
	for(; digit < semicolon; ++digit) {
		int value = *digit >= '0' && *digit <= '9' ? *digit - '0' : -1;
		if(hex && value < 0) {
			char lower = *digit | 0x20;
			if(lower >= 'a' && lower <= 'f') value = lower - 'a' + 10;
		}
		if(value < 0) return false;
		code = code * (hex ? 16 : 10) + value;
		if(code > 0x10ffff) return false;
	}
	lineFeeds += code == '\n';
	// Never longer than the reference it replaces, so decoding in place is safe
	return encodeCharacter(code, out);
}

// Decodes the entities of [in, end) in place, in being the first '&'; returns the new end. The
// line feeds that references decode to are added to lineFeeds.
char* decodeEntities(char* in, char* end, int& lineFeeds) {
	char* out = in;
	while(in < end) {
		const char* next;
		if(*in == '&' && decodeEntity(in, end, out, next, lineFeeds)) in = (char*)next;
		else *out++ = *in++;
	}
	return out;
}

// Where a message points: the file (or "text" for a document read from memory) and the line, counted
// from 1. The text is decoded and terminated in place as it is read, which changes the line feeds it
// holds (a "&#10;" becomes one, a decoded part shrinks over those after it, a terminator takes one):
// each change says by how many, so that the lines are those of the file.
struct Location {
	const char* text;
	const char* source;
	struct Shift { const char* end; int lines; };
	std::vector<Shift> shifts;	// in the order of the text
	int line(const char* at) const {
		int line = 1 + (int)std::count(text, at, '\n');
		for(const Shift& s : shifts) {
			if(s.end > at) break;
			line -= s.lines;
		}
		return line;
	}
	Name name() const { return Name(source ? source : "text"); }
};

void parseError(const Location& where, const char* reason, const char* at) {
	// The excerpt of a damaged file stops at its line and shows no raw bytes
	print("XML Parse Error: %s [%s] (%s line %d)\n", Plain(reason), Plain(String::excerpt(at)), where.name(), where.line(at));
}

}

namespace {

// The first quote, '&' or terminator from p on. Whole groups of 16 bytes are read: the arena keeps
// 15 bytes of room after the terminator.
inline char* findValueStop(char* p, char quote) {
#if defined(__SSE2__)
	const size_t GROUP = 16;
	const __m128i quotes = _mm_set1_epi8(quote), references = _mm_set1_epi8('&'), ends = _mm_setzero_si128();
	for(;; p += GROUP) {
		const __m128i group = _mm_loadu_si128((const __m128i*)p);
		const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(group, quotes), _mm_cmpeq_epi8(group, references)),
		                                   _mm_cmpeq_epi8(group, ends));
		if(int mask = _mm_movemask_epi8(stops)) return p + __builtin_ctz(mask);
	}
#else
	while(*p != quote && *p != '&' && *p) ++p;
	return p;
#endif
}

// Room for the children of a small document, so the list of children being read is seldom grown
const size_t PENDING_CHILDREN = 64;
// Nesting of a usual document
const size_t OPEN_ELEMENTS = 32;

}

// Reads a document from text in a TextArena, in place: names, values and texts are terminated
// where they stand and shared from the arena rather than copied out.
// The children of open elements wait in one list, each open element's after its own place, and
// move into their parent when it closes, so every child list is allocated once at its final size.
class XMLReader {
public:
	XMLReader(TextArena* arena, size_t length, const char* source)
	    : m_arena(arena), m_text(arena->text()), m_end(arena->text() + length), m_where{ arena->text(), source, {} } {
		m_pending.reserve(PENDING_CHILDREN);
		m_open.reserve(OPEN_ELEMENTS);
	}
	unsigned read(XML& document) {
		unsigned result = readNodes(document);
		// Whatever was read before an error stays in the document
		while(!m_open.empty()) close(document);
		return result;
	}
	/// Where reading stopped short of the document's end, at an error or at the end of a text that
	/// leaves elements open; null when the document was read whole
	const char* stoppedAt() const { return m_stopped; }
	/// True when reading stopped at the end of the text, elements still open
	bool endedInside() const { return m_endedInside; }
	int line(const char* at) const { return m_where.line(at); }

private:
	static constexpr size_t DOCUMENT = ~(size_t)0;
	struct Open {
		size_t index;	// of the element in the pending list, or DOCUMENT
		const char* name;
		size_t length;
	};

	unsigned readNodes(XML& document);
	unsigned offset(const char* at) const { return (unsigned)(at - m_text); }
	unsigned fail(const char* reason, const char* at) {
		parseError(m_where, reason, at);
		return stop(at);
	}
	unsigned stop(const char* at) {
		m_stopped = at;
		return offset(at);
	}
	// The text ends: inside an element that is damage, as a file cut short has, said as the end tag
	// it lacks on the last line that holds anything
	unsigned ended() {
		if(m_open.empty()) return offset(m_end);
		char* at = m_end;
		while(at > m_text && isSpace(at[-1])) --at;
		m_endedInside = true;
		return fail(String::format("Expected '</%s>'", String::excerpt(m_open.back().name).str()), at);
	}
	// Terminates a name or a trimmed text at end, where white space may stand. A line feed taken
	// there is kept for the messages that follow; the path without one only compares a byte.
	void terminate(char* end) {
		if(__builtin_expect(*end == '\n', 0)) m_where.shifts.push_back(Location::Shift{ end + 1, -1 });
		*end = 0;
	}
	// Decodes the entities of [reference, end) in place, reference being the first of them, and
	// terminates what that gives. The messages that follow point beyond end, so the line feeds of
	// [reference, end] are kept counted as the file has them: the decoded part gains the references
	// to line feeds and loses none of its own, and the bytes after its terminator up to end are as
	// they were but for a terminator over end itself, which only a part that kept every reference as
	// written has.
	__attribute__((noinline)) void decode(char* reference, char* end) {
		const bool lineFeedAtEnd = *end == '\n';
		int lines = 0;
		char* decodedEnd = decodeEntities(reference, end, lines);
		if(decodedEnd == end) lines -= lineFeedAtEnd;
		else lines += (int)std::count(decodedEnd + 1, end, '\n');
		*decodedEnd = 0;
		if(lines) m_where.shifts.push_back(Location::Shift{ end + 1, lines });
	}
	// A child of the innermost open element
	XMLElement& addChild(SharedString&& name, XMLElement::Type type) {
		XMLElement& child = m_pending.emplace(type);
		child.m_name = static_cast<SharedString&&>(name);
		return child;
	}
	// Attributes of one start tag, in the order read
	struct Attributes {
		static constexpr uint32_t MOST = 64;
		const char* names[MOST];
		uint32_t lengths[MOST];	// of the names
		char* values[MOST];
		uint32_t count = 0;
	};
	// Sets the attributes on the element, their table and entries taken from the arena. The names
	// stay where they were read: they are terminated and nothing writes behind the reading, and
	// the arena keeps room after the text's end.
	void setAttributes(XMLElement& element, Attributes& attributes) {
		if(!attributes.count) return;
		element.m_attributes.borrowFrom(m_arena);
		SharedString* values[Attributes::MOST];
		element.m_attributes.insertLent(attributes.names, attributes.lengths, attributes.count, values);
		// In order, so a repeated name keeps its last value
		for(uint32_t i = 0; i < attributes.count; ++i) *values[i] = m_arena->share(attributes.values[i]);
		attributes.count = 0;
	}
	// Closes the innermost open element, which takes its waiting children
	void close(XML& document) {
		const size_t index = m_open.back().index;
		m_open.pop_back();
		const size_t first = index == DOCUMENT ? 0 : index + 1;
		const size_t count = m_pending.size() - first;
		if(!count) return;
		XMLElement::ChildList& children = (index == DOCUMENT ? document : m_pending[index]).m_children;
		if(!children.hasRoom()) {
			// The usual case: room of the final size from the arena, the children moved in bytewise
			children.adopt(&m_pending[first], count, m_arena);
			m_pending.forget(first);
			return;
		}
		// A document that had children before reading keeps them first
		for(size_t i = first; i < m_pending.size(); ++i) children.emplace(static_cast<XMLElement&&>(m_pending[i]));
		while(m_pending.size() > first) m_pending.popBack();
	}

	TextArena* m_arena;
	char* m_text;
	char* m_end;
	Location m_where;
	std::vector<Open> m_open;
	XMLElement::ChildList m_pending;
	const char* m_stopped = nullptr;
	bool m_endedInside = false;
};

unsigned XMLReader::readNodes(XML& document) {
	char* p = m_text;
	// A '<' already found, perhaps overwritten by a text's terminator: reading goes on there without a search
	char* nextTag = nullptr;

	for(;;) {
		char* lt = nextTag;
		nextTag = nullptr;
		if(!lt) {
			// Mostly only indentation lies between tags
			p = skipSpace(p);
			lt = *p == '<' ? p : strchr(p, '<');
			if(!lt) return ended();
		}
		p = lt + 1;

		if(*p == '?') {
			char* gt = p[0] ? strchr(p + 1, '>') : nullptr;
			if(!gt) return ended();
			p = gt + 1;
			continue;
		}

		if(*p == '!') {
			if(strncmp(p, "!DOCTYPE", 8) == 0) {
				char* gt = strchr(p + 8, '>');
				if(!gt) return ended();
				p = gt + 1;
			}
			else if(p[1] == '-' && p[2] == '-') {
				char* start = p + 3;
				char* close = strstr(start, "-->");
				if(!close) return fail("Extected '-->'", start + strlen(start));
				*close = 0;
				if(m_open.empty()) print("Warning: Comment outside root element (%s line %d)\n", m_where.name(), m_where.line(p));
				else addChild(m_arena->share(start), XMLElement::COMMENT);
				p = close + 3;
			}
			else {
				// CDATA and other declarations are not part of the format
				return fail("Unsupported '<!'", p);
			}
			continue;
		}

		if(*p == '/') {
			char* name = p + 1;
			// The expected name followed by '>' closes at once; the text after the name is untouched
			// and holds no terminator, so comparing stays inside it when enough of it is left
			if(!m_open.empty()) {
				const size_t length = m_open.back().length;
				if((size_t)(m_end - name) > length && memcmp(name, m_open.back().name, length) == 0 && name[length] == '>') {
					close(document);
					if(m_open.empty()) return 0;
					p = name + length + 1;
					continue;
				}
			}
			char* gt = strchr(name, '>');
			if(!gt) return fail("Extected '>'", name + strlen(name));
			*gt = 0;
			if(m_open.empty()) {
				print("XML: Invalid closing tag '%s'. No element is open (%s line %d)\n", Plain(String::excerpt(name)), m_where.name(), m_where.line(name));
				return stop(gt + 1);
			}
			const char* expected = m_open.back().name;
			if(!expected || strcmp(name, expected) != 0) {
				print("XML: Invalid closing tag '%s'. Expected %s (%s line %d)\n", Plain(String::excerpt(name)), Name(expected), m_where.name(), m_where.line(name));
				return stop(gt + 1);
			}
			close(document);
			if(m_open.empty()) return 0;
			p = gt + 1;
			continue;
		}

		// Start tag
		char* nameEnd = skipName(p);
		// A nameless element could only be written as an end tag
		if(nameEnd == p) return fail("Expected a tag name", p);
		if(m_open.size() >= XML::MAX_DEPTH) {
			print("XML Parse Error: Elements nested deeper than %u levels (%s line %d)\n", XML::MAX_DEPTH, m_where.name(), m_where.line(p));
			return stop(p);
		}
		// The name moves back over its '<' to make room for its terminator, so the character
		// after it is still there to be read. Where a text's terminator took the '<', the name
		// is copied out instead.
		const size_t nameLength = nameEnd - p;
		SharedString name;
		if(*lt == '<') {
			memmove(lt, p, nameLength);
			nameEnd[-1] = 0;
			name = m_arena->share(lt);
		}
		else {
			char after = *nameEnd;
			*nameEnd = 0;
			name = SharedString(p);
			*nameEnd = after;
		}
		const char* nameText = name.text();
		XMLElement* element;
		size_t index = DOCUMENT;
		if(m_open.empty()) {
			document.m_name = static_cast<SharedString&&>(name);
			element = &document;
		}
		else {
			element = &addChild(static_cast<SharedString&&>(name), XMLElement::TAG);
			index = m_pending.size() - 1;
		}
		p = nameEnd;

		bool opened = false;
		// The attributes wait until the tag ends and then go into the table together; whatever
		// was read before an error is set too
		Attributes attributes;
		for(;;) {
			p = skipSpace(p);
			if(!*p) {
				setAttributes(*element, attributes);
				return fail("Expected '>'", p);
			}
			if(*p == '>') {
				++p;
				opened = true;
				break;
			}
			if(*p == '/') {
				if(p[1] != '>') {
					setAttributes(*element, attributes);
					return fail("Expected >", p);
				}
				p += 2;
				break;
			}
			char* attributeName = p;
			char* attributeEnd = skipName(p);
			p = skipSpace(attributeEnd);
			if(*p != '=') {
				setAttributes(*element, attributes);
				return fail("Expected '='", p);
			}
			p = skipSpace(p + 1);
			const char quote = *p;
			if(quote != '"' && quote != '\'') {
				setAttributes(*element, attributes);
				return fail("Expected \"", p);
			}
			char* value = p + 1;
			char* close = findValueStop(value, quote);
			char* reference = nullptr;
			while(*close != quote) {
				if(!*close) {
					setAttributes(*element, attributes);
					return fail("No end quote", p);
				}
				if(!reference) reference = close;
				close = findValueStop(close + 1, quote);
			}
			terminate(attributeEnd);	// already passed: the '=' has been read
			// The closing quote takes the terminator of a value without references
			if(reference) decode(reference, close);
			else *close = 0;
			if(attributes.count == Attributes::MOST) setAttributes(*element, attributes);
			attributes.names[attributes.count] = attributeName;
			attributes.lengths[attributes.count] = (uint32_t)(attributeEnd - attributeName);
			attributes.values[attributes.count++] = value;
			p = close + 1;
		}
		setAttributes(*element, attributes);
		if(!opened) continue;
		m_open.push_back(Open{ index, nameText, nameLength });

		// Text right after a start tag becomes its text node
		p = skipSpace(p);
		if(!*p) return ended();
		if(*p == '<') {
			nextTag = p;
			continue;
		}
		char* next = strchr(p, '<');
		if(!next) return ended();
		char* end = next;
		while(end > p && isSpace(end[-1])) --end;
		if(char* reference = (char*)memchr(p, '&', end - p)) decode(reference, end);
		else terminate(end);
		addChild(m_arena->share(p), XMLElement::TEXT);
		// The terminator may have taken the '<'
		nextTag = next;
		p = next;
	}
}

unsigned XML::parseBuffer(char* text, const char* source) {
	if(!text || !*text) return 0;
	size_t length = strlen(text);
	TextArena* arena = TextArena::create(length);
	if(!arena) {
		if(source) print("Error: Cannot read '%s': out of memory\n", Name(source));
		else print("Error: Cannot read an XML text of %zu bytes: out of memory\n", length);
		return 0;
	}
	memcpy(arena->text(), text, length);
	unsigned result = 0;
	try {
		result = XMLReader(arena, length, source).read(*this);
	}
	catch(const std::bad_alloc&) {
		// What it grows to has no room: none of it is kept
		if(source) print("Error: Cannot read '%s': out of memory\n", Name(source));
		else print("Error: Cannot read an XML text of %zu bytes: out of memory\n", length);
		*this = XML();
	}
	arena->release();
	return result;
}

XML& XML::operator=(const XMLElement& element) {
	XMLElement::operator=(element);
	return *this;
}

XML XML::parse(const char* text) {
	XML document;
	if(!text) return document;
	document.parseBuffer(const_cast<char*>(text));
	return document;
}

XML XML::load(const char* path, int* damagedLine) {
	XML document;
	if(damagedLine) *damagedLine = 0;
	// A file that exists but cannot be read is reported by File, naming it and the reason; so is one
	// past the bound of documents, before it is read
	File file(path, File::READ, false, File::XML_BYTES);
	if(!file.isOpen() || file.size() < 0 || (uint64_t)file.size() >= SIZE_MAX / 2) return document;
	if(file.size() == 0) {
		print("Error: '%s' is empty\n", Name(path));
		return document;
	}
	// Read straight into the text the document's strings will point into
	TextArena* arena = TextArena::create((size_t)file.size());
	if(!arena) {
		print("Error: Cannot read '%s': out of memory\n", Name(path));
		return document;
	}
	size_t length = file.read(arena->text(), (size_t)file.size());
	arena->text()[length] = 0;
	// Text never holds a 0 byte: what follows one would go unread unseen
	int zeroLine = File::sayZeroByte(path, arena->text(), length);
	const char* zero = zeroLine >= 0 ? arena->text() + strlen(arena->text()) : nullptr;
	if(zero) {
		length = (size_t)(zero - arena->text());
		if(damagedLine) *damagedLine = zeroLine;
	}
	if(length) {
		try {
			XMLReader reader(arena, length, path);
			reader.read(document);
			// An error before a 0 byte is the first damage; elements left open where the text ends at one are not
			if(damagedLine && reader.stoppedAt() && !(zero && reader.endedInside())) *damagedLine = reader.line(reader.stoppedAt());
		}
		catch(const std::bad_alloc&) {
			// The document it grows to has no room: none of it is kept, as for a file that cannot be read
			print("Error: Cannot read '%s': out of memory\n", Name(path));
			arena->release();
			return XML();
		}
	}
	// Every reader of a file expects an element: one without names the file here
	if(!document.name()) print("Error: '%s' holds no XML element\n", Name(path));
	arena->release();
	return document;
}

namespace {

// Growable output text
class Writer {
public:
	Writer() : m_text(new char[1024]), m_size(0), m_capacity(1024) {}
	~Writer() { delete [] m_text; }
	void append(const char* text, size_t length) {
		if(m_size + length + 1 > m_capacity) {
			while(m_size + length + 1 > m_capacity) m_capacity *= 2;
			char* grown = new char[m_capacity];
			memcpy(grown, m_text, m_size);
			delete [] m_text;
			m_text = grown;
		}
		memcpy(m_text + m_size, text, length);
		m_size += length;
	}
	void append(const char* text) { if(text) append(text, strlen(text)); }
	// Indentation is for people and the reader drops it; it stops growing at MAX_INDENT levels, so a
	// tree built in code thousands of levels deep is not written as mostly tabs
	static constexpr int MAX_INDENT = 64;
	void indent(int depth) {
		static const char tabs[MAX_INDENT + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
			"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
		append(tabs, depth < MAX_INDENT ? depth : MAX_INDENT);
	}
	// Characters that would end the text or value when read back become references; so does
	// whitespace at either end of a text, which the reader would trim, and every other control
	// character, which would act on a terminal showing the document
	void escaped(const char* text, bool attribute) {
		if(!text) return;
		const char* last = text + strlen(text);
		const char* first = text;
		if(!attribute) {
			while(isSpace(*first)) ++first;
			while(last > first && isSpace(last[-1])) --last;
		}
		const char* run = text;
		char reference[8];
		for(const char* c = text; *c; ++c) {
			const char* entity = nullptr;
			switch(*c) {
			case '&': entity = "&amp;"; break;
			case '<': entity = "&lt;"; break;
			case '>': entity = "&gt;"; break;
			case '"': if(attribute) entity = "&quot;"; break;
			case '\t': case '\n': case '\r':
				// Other readers turn whitespace inside a value into spaces
				if(attribute) {
					snprintf(reference, sizeof(reference), "&#%d;", *c);
					entity = reference;
					break;
				}
				// fall through
			default:
				if(c < first || c >= last || (unsigned char)*c < 0x20 || *c == 0x7f) {
					snprintf(reference, sizeof(reference), "&#%d;", *c);
					entity = reference;
				}
			}
			// U+0080 to U+009F, two bytes in UTF-8
			bool c1 = (unsigned char)c[0] == 0xc2 && (unsigned char)c[1] >= 0x80 && (unsigned char)c[1] <= 0x9f;
			if(c1) {
				snprintf(reference, sizeof(reference), "&#%d;", (unsigned char)c[1]);
				entity = reference;
			}
			if(!entity) continue;
			append(run, c - run);
			append(entity);
			run = c + 1 + c1;
			c += c1;
		}
		append(run);
	}
	// A "-->" inside the text would end the comment early: it is written as "-- >"
	void comment(const char* text) {
		if(!text) return;
		for(const char* end; (end = strstr(text, "-->")); text = end + 2) {
			append(text, end + 2 - text);
			append(" ", 1);
		}
		append(text);
	}
	char* release() {
		m_text[m_size] = 0;
		char* text = m_text;
		m_text = nullptr;
		return text;
	}

	/// Writes the node and its subtree depth-first with a list of pending work in place of recursion,
	/// so a tree built in code deeper than any file may be is written too
	void element(const XMLElement& top, int topDepth) {
		struct Pending { const XMLElement* node; int depth; bool close; };
		std::vector<Pending> work(1, Pending{ &top, topDepth, false });
		auto children = [&work](const XMLElement& node, int depth) {
			const size_t first = work.size();
			for(const XMLElement& child : node) work.push_back(Pending{ &child, depth, false });
			std::reverse(work.begin() + first, work.end());
		};
		while(!work.empty()) {
			const Pending next = work.back();
			work.pop_back();
			const XMLElement& node = *next.node;
			const int depth = next.depth;
			if(next.close) {
				indent(depth);
				append("</", 2);
				append(node.name());
				append(">\n", 2);
				continue;
			}
			switch(node.type()) {
			case XMLElement::TEXT:
				indent(depth);
				escaped(node.text(), false);
				append("\n", 1);
				continue;
			case XMLElement::COMMENT:
				indent(depth);
				append("<!--", 4);
				comment(node.text());
				append("-->\n", 4);
				continue;
			case XMLElement::TAG:
				break;
			}
			// An unnamed element (an empty document) writes only its children; an empty name would read as an end tag
			if(!node.name() || !node.name()[0]) {
				children(node, depth);
				continue;
			}
			indent(depth);
			append("<", 1);
			append(node.name());
			for(const auto& attribute : node.attributes()) {
				append(" ", 1);
				append(attribute.key);
				append("=\"", 2);
				escaped(attribute.value.text(), true);
				append("\"", 1);
			}
			if(node.size() == 0) {
				append("/>\n", 3);
			}
			else if(node.size() == 1 && node.begin()->type() == XMLElement::TEXT) {
				append(">", 1);
				escaped(node.begin()->text(), false);
				append("</", 2);
				append(node.name());
				append(">\n", 2);
			}
			else {
				append(">\n", 2);
				work.push_back(Pending{ &node, depth, true });
				children(node, depth + 1);
			}
		}
	}

private:
	char* m_text;
	size_t m_size;
	size_t m_capacity;
};

}

char* XML::toString() const {
	Writer writer;
	writer.append("<?xml version=\"1.0\"?>\n");
	writer.element(*this, 0);
	return writer.release();
}

bool XML::save(const char* path) const {
	if(!path) return false;
	// The old file stays whole until the new text is on the disk
	FileReplacer file(path);
	if(!file.failed()) {
		char* text = toString();
		file.write(text, strlen(text));
		delete [] text;
	}
	if(file.commit()) return true;
	// In place but not lasting is said by the replacer
	if(!file.replaced()) print("Error: Cannot write '%s': %s\n", Name(path), Plain(file.reason()));
	return false;
}

}
