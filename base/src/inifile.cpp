/*
 * Reads INI text into named sections of entries and writes them back, quoting text that would not
 * read back bare. Parsing stores each value as raw text, and conversion to a number or flag waits
 * until a caller asks for it. A section keeps its entries in order in a list, with a hash index
 * from each key to one position, so repeated keys and lines without a key survive for iteration
 * and saving. Copies of a document share their sections by reference count, so a change made
 * through one copy shows in the others.
 */
#include <base/inifile.h>
#include <base/file.h>
#include <base/filereplacer.h>
#include <base/print.h>
#include <base/utf8.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace base {

// ---- Value ----

INIFile::Value INIFile::Value::raw(const char* text) {
	Value value;
	value.m_text = text;
	return value;
}

// Numeric kinds use m_text as scratch space for format(), so text from the previous value is
// dropped with the kind.
void INIFile::Value::reset(Kind kind) {
	m_kind = kind;
	m_text = nullptr;
}

float INIFile::Value::toFloat() const {
	switch(m_kind) {
	case RAW:
	case STRING: return m_text.empty() ? 0.f : (float)atof(m_text);
	case FLOAT: return m_value.f;
	case BOOL: return m_value.b ? 1.f : 0.f;
	case INT: return (float)m_value.i;
	case UNSIGNED: return (float)m_value.u;
	}
	return 0.f;
}

int INIFile::Value::toInt() const {
	switch(m_kind) {
	case RAW:
	case STRING: {
		if(m_text.empty()) return 0;
		// Text written from an unsigned value reads back as the same 32 bits
		errno = 0;
		// Parsing is decimal and stops at the first character that does not fit, so "12abc" gives
		// 12. "4294967295" passes the upper check and becomes -1, the same 32 bits, while
		// "5000000000" clamps to INT_MAX.
		long long value = strtoll(m_text, nullptr, 10);
		if(value > (long long)UINT32_MAX) return INT_MAX;
		if(value < INT_MIN) return INT_MIN;
		return (int)(uint32_t)value;
	}
	case FLOAT:
		// Truncated toward zero; out of range clamps rather than overflowing
		if(std::isnan(m_value.f)) return 0;
		// 2147483648 is tested because INT_MAX has no exact float; converting a float at or past
		// this bound to int would be undefined.
		if(m_value.f >= 2147483648.f) return INT_MAX;
		if(m_value.f <= -2147483648.f) return INT_MIN;
		return (int)m_value.f;
	case BOOL: return m_value.b ? 1 : 0;
	case INT: return m_value.i;
	// Keeps the bits, so a caller that casts back to unsigned gets the stored value even above
	// INT_MAX.
	case UNSIGNED: return (int)m_value.u;
	}
	return 0;
}

bool INIFile::Value::toBool() const {
	switch(m_kind) {
	case RAW:
	// Text is true only in these three forms: the text "2" is false, though an INT of 2 is true.
	case STRING: return m_text == "1" || m_text == "true" || m_text == "yes";
	case FLOAT: return m_value.f != 0.f;
	case BOOL: return m_value.b;
	case INT: return m_value.i != 0;
	case UNSIGNED: return m_value.u != 0;
	}
	return false;
}

void INIFile::Value::format() const {
	switch(m_kind) {
	case FLOAT: m_text = String::format("%f", m_value.f); break;
	case BOOL: m_text = m_value.b ? "true" : "false"; break;
	case INT: m_text = String::format("%d", m_value.i); break;
	case UNSIGNED: m_text = String::format("%u", m_value.u); break;
	default: break;
	}
}

const char* INIFile::Value::toString() const {
	// Relies on RAW and STRING coming before the numeric kinds in the enum. Their text is already
	// the value, while the other kinds are formatted again on each call.
	if(m_kind > STRING) format();
	return m_text;
}

// ---- Section ----

static const INIFile::Value& emptyValue() {
	static const INIFile::Value empty;
	return empty;
}

// Names are kept whole: cutting them would merge sections that differ only past the cut
INIFile::Section::Section(const char* name) : m_name(name ? name : ""), m_index(8), m_references(1) {}

// A missing or null key gives the shared empty value and adds nothing to the section.
const INIFile::Value& INIFile::Section::get(const char* key) const {
	static const int missing = -1;
	int index = key ? m_index.get(key, missing) : -1;
	return index < 0 ? emptyValue() : m_entries[index].value;
}

// A missing key gets an empty entry. The reference points into the entry list, so it should not be
// held while more entries are added.
INIFile::Value& INIFile::Section::operator[](const char* key) {
	if(key && m_index.contains(key)) return m_entries[m_index[key]].value;
	return append(key, Value());
}

// Adds an entry even when the key exists, but the index stays on the first one: keys a, b, a give
// three entries with a at 0 and b at 1. The position is taken before the push, when the size
// equals the new entry's index. Entries borrow the key text held by the index instead of the
// caller's string.
INIFile::Value& INIFile::Section::append(const char* key, const Value& value) {
	const char* stored = nullptr;
	if(key) {
		if(!m_index.contains(key)) m_index[key] = (int)m_entries.size();
		stored = m_index.find(key)->key;
	}
	m_entries.push_back(Entry{ stored, value });
	return m_entries.back().value;
}

void INIFile::Section::set(const char* key, const Value& value) {
	if(!key) return;
	if(m_index.contains(key)) m_entries[m_index[key]].value = value;
	else append(key, value);
}

// Unlike set, this keeps earlier entries with the same key, so one key can carry several values.
void INIFile::Section::add(const char* key, const Value& value) {
	if(key) append(key, value);
}

void INIFile::Section::addLine(const char* text) {
	append(nullptr, Value::raw(text));
}

// Entries point at key text owned by the index, so the two must be emptied together.
void INIFile::Section::clear() {
	m_entries.clear();
	m_index.clear();
}

// In a file the last line with a key wins. The check has to come before append, which would put
// the key in the index itself; for a repeated key the index is then moved to the new entry.
void INIFile::Section::read(const char* key, const Value& value) {
	bool repeated = m_index.contains(key);
	append(key, value);
	if(repeated) m_index[key] = (int)m_entries.size() - 1;
}

// ---- Document ----

INIFile::INIFile() : m_sections(8) {}

INIFile::INIFile(const INIFile& other) : m_sections(other.m_sections) {
	for(auto& entry : m_sections) ++entry.value->m_references;
}

// The other document's sections are counted up before ours are let go; otherwise a section held by
// both could be deleted in between.
INIFile& INIFile::operator=(const INIFile& other) {
	if(this != &other) {
		for(const auto& entry : other.m_sections) ++entry.value->m_references;
		releaseSections();
		m_sections = other.m_sections;
	}
	return *this;
}

INIFile::~INIFile() {
	releaseSections();
}

// Sections are shared between copies; the last copy deletes them
void INIFile::releaseSections() {
	for(auto& entry : m_sections) {
		if(--entry.value->m_references == 0) delete entry.value;
	}
	m_sections.clear();
}

bool INIFile::hasSection(const char* name) const {
	return m_sections.contains(name ? name : "");
}

const INIFile::Section& INIFile::getSection(const char* name) const {
	static const Section empty("");
	static Section* const missing = nullptr;
	const Section* section = m_sections.get(name ? name : "", missing);
	return section ? *section : empty;
}

// Creates the section on first use, unlike the const overload, which returns a shared empty one.
INIFile::Section& INIFile::getSection(const char* name) {
	Section*& section = m_sections[name ? name : ""];
	if(!section) section = new Section(name);
	return *section;
}

static bool isBlank(char c) { return c == ' ' || c == '\t'; }
static bool isLineEnd(char c) { return c == 0 || c == '\n' || c == '\r'; }

// A value in double quotes, as save writes those that would not read back bare; false (the value is
// then read as written) when the quote is not closed on the line
static bool readQuoted(const char* p, const char* lineEnd, String& out) {
	std::string text;
	for(++p; p < lineEnd; ++p) {
		if(*p == '"') {
			out = String(text.c_str());
			return true;
		}
		// The letters n, r and t become control characters, and any other escaped character stands
		// for itself, which covers quotes and backslashes.
		if(*p == '\\' && p + 1 < lineEnd) {
			++p;
			text += *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p == 't' ? '\t' : *p;
		}
		else text += *p;
	}
	return false;
}

// Writes a value so that it reads back the same: bare when it can be, else quoted with escapes
static void writeValue(std::string& out, const char* text) {
	if(!text) text = "";
	size_t length = strlen(text);
	// Each condition matches something parse would lose: empty values are skipped, outer blanks
	// trimmed, a leading quote read as quoting, '#' and ';' taken as comments, and line breaks end
	// the line. Quotes and backslashes further inside are fine bare.
	bool bare = length > 0 && !isBlank(text[0]) && !isBlank(text[length - 1]) && text[0] != '"' && !strpbrk(text, "#;\n\r");
	if(bare) {
		out += text;
		return;
	}
	out += '"';
	for(const char* c = text; *c; ++c) {
		switch(*c) {
		case '"': out += "\\\""; break;
		case '\\': out += "\\\\"; break;
		case '\n': out += "\\n"; break;
		case '\r': out += "\\r"; break;
		default: out += *c;
		}
	}
	out += '"';
}

// Adds to the sections already present rather than replacing them, and a section name met twice
// continues the same section.
void INIFile::parse(const char* text) {
	if(!text) return;
	Section* section = nullptr;
	const char* p = text;
	for(;;) {
		while(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
		if(!*p) break;
		const char* line = p;
		while(!isLineEnd(*p)) ++p;
		const char* lineEnd = p;

		if(*line == '#' || *line == ';') continue;

		if(*line == '[') {
			const char* start = line + 1;
			while(isBlank(*start)) ++start;
			// The search is bounded by the line, so a bracket on a later line cannot close this
			// header.
			const char* close = (const char*)memchr(start, ']', lineEnd - start);
			if(!close) {
				printf("Expected ']' for ini section\n");
				continue;
			}
			const char* end = close;
			while(end > start && isBlank(end[-1])) --end;
			if(end == start) {
				printf("Invalid ini section name\n");
				continue;
			}
			String name(start, end - start);
			section = &getSection(name);
			continue;
		}

		// Lines before the first section header have nowhere to go and are dropped.
		if(!section) continue;

		// The content stops at a comment
		const char* contentEnd = line;
		while(contentEnd < lineEnd && *contentEnd != '#' && *contentEnd != ';') ++contentEnd;
		const char* equals = (const char*)memchr(line, '=', contentEnd - line);
		if(!equals) {
			// A line without '=' is kept as a keyless entry, minus any comment.
			section->addLine(String(line, contentEnd - line));
			continue;
		}
		const char* keyEnd = equals;
		while(keyEnd > line && (isBlank(keyEnd[-1]) || keyEnd[-1] == '=')) --keyEnd;
		if(keyEnd == line) {
			printf("INI Warning: found '=' with no name\n");
			continue;
		}
		const char* value = equals + 1;
		while(value < lineEnd && isBlank(*value)) ++value;
		String quoted;
		// Quoted text is read up to the line's end, not to contentEnd, since a '#' or ';' inside
		// the quotes belongs to the value.
		if(*value == '"' && readQuoted(value, lineEnd, quoted)) {
			section->read(String(line, keyEnd - line), Value::raw(quoted));
			continue;
		}
		const char* valueEnd = contentEnd;
		while(valueEnd > value && isBlank(valueEnd[-1])) --valueEnd;
		// An empty bare value stores nothing, so an earlier value of the key stays; an empty
		// string has to be written as "". For "speed = 10 ; fast" the value is "10".
		if(valueEnd == value) continue;
		section->read(String(line, keyEnd - line), Value::raw(String(value, valueEnd - value)));
	}
}

void INIFile::load(const char* path) {
	// Past the bound it is not read: the settings stay as they were, as for a missing file
	File file(path, File::READ_ALL, false, File::DATA_BYTES);
	if(!file.data()) return;
	file.sayZeroByte();
	parse(file.data());
}

bool INIFile::save(const char* path) const {
	if(!path) return false;
	// The old file stays whole until the new text is on the disk
	FileReplacer file(path);
	if(!file.failed()) {
		std::string text;
		for(const auto& entry : m_sections) {
			const Section& section = *entry.value;
			text += '[';
			text += section.name();
			text += "]\n";
			for(const Section::Entry& line : section) {
				const Value& value = line.value;
				if(!line.key) {
					text += value.toString() ? value.toString() : "";
					text += '\n';
					continue;
				}
				text += line.key;
				text += " = ";
				switch(value.kind()) {
				case Value::FLOAT: {
					char number[64];
					// Six significant digits without trailing zeros: 0.5 is written as 0.5, where
					// toString would give 0.500000.
					snprintf(number, sizeof(number), "%g", value.toFloat());
					text += number;
					break;
				}
				case Value::RAW:
				case Value::STRING: writeValue(text, value.toString()); break;
				default: text += value.toString() ? value.toString() : ""; break;
				}
				text += '\n';
			}
			text += '\n';
		}
		file.write(text.data(), text.size());
	}
	if(file.commit()) return true;
	// In place but not lasting is said by the replacer
	if(!file.replaced()) print("Error: Cannot write '%s': %s\n", Name(path), Plain(file.reason()));
	return false;
}

}
