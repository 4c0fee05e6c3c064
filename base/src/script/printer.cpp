/*
 * Writes script values as text into a TextBuffer with a size limit, and hands the result out as
 * strings. The functions of Variable, toPrintedText and ValueText all go through addValue, which
 * recurses into arrays and objects. Once the buffer is full its loops stop early, and full() tells
 * the caller that the text was cut. m_path holds the containers being printed at the moment, so a
 * value that contains itself ends in dots instead of endless recursion.
 */
#include "textbuffer.h"
#include <base/script/expression.h>
#include <base/script/context.h>
#include <base/utf8.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace script {

void TextBuffer::add(const char* text) {
	if(text) add(text, strlen(text));
}

base::String TextBuffer::take() const {
	size_t size = m_data.size();
	// The limit may have cut the last character: it is left out whole
	if(m_full) size = base::cutUtf8(m_data.data(), size, size);
	return base::String(m_data.data(), size);
}

// Writes the escapes that readLiteral in the parser undoes, so a quoted string reads back the
// same. Null prints as an empty pair of quotes.
void TextBuffer::addQuoted(const char* text) {
	add('"');
	for(const char* c = text ? text : ""; *c && !m_full; ++c) {
		switch(*c) {
		case '"': add("\\\"", 2); break;
		case '\\': add("\\\\", 2); break;
		case '\n': add("\\n", 2); break;
		case '\t': add("\\t", 2); break;
		default: add(*c); break;
		}
	}
	add('"');
}

void TextBuffer::addWrittenOut(const char* text, bool quoted) {
	if(quoted) add('"');
	const char* end = text ? text + strlen(text) : nullptr;
	char out[11];
	// The loop has no step of its own: the first branch moves c, and the other relies on
	// escapeCharacter to do so. A null text skips the loop.
	for(const char* c = text; c && *c && !m_full;) {
		if(quoted && (*c == '"' || *c == '\n' || *c == '\t')) {
			add('\\');
			add(*c == '\n' ? 'n' : *c == '\t' ? 't' : '"');
			++c;
		}
		else add(out, base::escapeCharacter(c, end, [](unsigned code, const void*) { return !base::isControlCharacter(code); }, nullptr, out));
	}
	if(quoted) add('"');
}

namespace {
// The unused second parameter picks the overload, so that a float is compared as strtof rounds it
// and not as a double.
float readBack(const char* text, float) { return strtof(text, nullptr); }
double readBack(const char* text, double) { return strtod(text, nullptr); }

// Fewest significant digits, from six, that read back as the same number
template<class T> void formatNumber(char* text, size_t size, T value, int maxPrecision) {
	// 0.1f stops at six digits as 0.1, while 16777216 needs eight. The limits of 9 and 17 passed
	// below are enough for any finite float and double. NaN equals nothing, so it runs through and
	// keeps the last text.
	for(int precision = 6; precision <= maxPrecision; ++precision) {
		snprintf(text, size, "%.*g", precision, (double)value);
		if(readBack(text, value) == value) break;
	}
}
}

void TextBuffer::addFloat(float value) {
	char text[40];
	formatNumber(text, sizeof(text), value, 9);
	add(text);
}

void TextBuffer::addDouble(double value) {
	char text[40];
	formatNumber(text, sizeof(text), value, 17);
	add(text);
}

// Compares the containers themselves, not their contents. Only those still open are listed, so one
// array held twice side by side prints twice.
bool TextBuffer::isOnPath(const Variable& value) const {
	return std::find(m_path.begin(), m_path.end(), value.m_value.c) != m_path.end();
}

// depth is how many levels of containers may still be opened; at 0 one prints as dots, unless it
// is empty. quoted matters for the outermost value only, as nested ones are passed true.
void TextBuffer::addValue(const Variable& value, int depth, bool quoted, bool multiLine, int indent) {
	if(m_full) return;
	char text[32];
	switch(value.getType()) {
	case Variable::TYPE_NULL: add("null"); break;
	case Variable::TYPE_BOOL: add(value.toBool() ? "true" : "false"); break;
	case Variable::TYPE_INT: snprintf(text, sizeof(text), "%d", value.toInt()); add(text); break;
	// The '#' adds the 0x prefix except for zero: 255 gives 0xff and 0 gives 0.
	case Variable::TYPE_UNSIGNED: snprintf(text, sizeof(text), "%#x", value.toUnsigned()); add(text); break;
	case Variable::TYPE_FLOAT: addFloat(value.toFloat()); break;
	case Variable::TYPE_DOUBLE: addDouble(value.toDouble()); break;
	case Variable::TYPE_VEC2: case Variable::TYPE_VEC3: case Variable::TYPE_VEC4: {
		float c[4];
		int n = value.getComponents(c);
		add('(');
		for(int i = 0; i < n; ++i) {
			if(i) add(", ", 2);
			addFloat(c[i]);
		}
		add(')');
		break;
	}
	case Variable::TYPE_STRING:
		if(m_writtenOut) addWrittenOut(value.getString(), quoted);
		else if(quoted) addQuoted(value.getString());
		else add(value.getString());
		break;
	case Variable::TYPE_FUNCTION:
		if(value.getFunction()) add(value.getFunction()->toString(false).str());
		else add("function()");
		break;
	case Variable::TYPE_ARRAY: {
		if(value.size() == 0) { add("[]"); break; }
		if(depth <= 0 || isOnPath(value)) { add("[...]"); break; }
		m_path.push_back(value.m_value.c);
		add('[');
		bool first = true;
		for(Variable::Entry& e: value) {
			// Leaves by break, not return, so that the pop below still matches the push.
			if(m_full) break;
			if(!first) add(", ", 2);
			first = false;
			addValue(*e.value, depth - 1, true, false, 0);
		}
		add(']');
		m_path.pop_back();
		break;
	}
	case Variable::TYPE_OBJECT: {
		if(value.size() == 0) { add("{}"); break; }
		if(depth <= 0 || isOnPath(value)) { add("{...}"); break; }
		m_path.push_back(value.m_value.c);
		// Sorting a copy of the entries by name makes the output independent of the order the
		// object keeps.
		std::vector<Variable::Entry> members;
		for(Variable::Entry& e: value) members.push_back(e);
		std::sort(members.begin(), members.end(), [](const Variable::Entry& a, const Variable::Entry& b) {
			return strcmp(a.name, b.name) < 0;
		});
		add('{');
		for(const Variable::Entry& e: members) {
			if(m_full) break;
			if(multiLine) {
				add('\n');
				// At indent 0 members get two spaces and the brace none; one level down it is four
				// and two.
				addSpaces(2 * indent + 2);
			}
			else add(' ');
			if(m_writtenOut) addWrittenOut(e.name, false);
			else add(e.name);
			add(" = ", 3);
			addValue(*e.value, depth - 1, true, multiLine, indent + 1);
		}
		if(multiLine) {
			add('\n');
			addSpaces(2 * indent);
			add('}');
		}
		else add(" }", 2);
		m_path.pop_back();
		break;
	}
	}
}

base::String Variable::toString(int depth, bool quoted, bool multiLine, int indent, size_t limit) const {
	TextBuffer text(limit);
	// The cap on depth bounds the recursion whatever the caller asks for.
	text.addValue(*this, depth < MAX_DEPTH ? depth : MAX_DEPTH, quoted, multiLine, indent);
	return text.take();
}

ValueText::ValueText(const Variable& value) : m_printed(Variable::MAX_LENGTH) {
	if(value.isString()) {
		const char* text = value.getString() ? value.getString() : "";
		// Looks at most one character past the limit, enough to know that a string is too long
		// without scanning it all.
		size_t length = strnlen(text, (size_t)Variable::MAX_LENGTH + 1);
		if(length <= Variable::MAX_LENGTH) {
			// The string isn't copied, so the value must stay alive and unchanged while this text
			// is used. Other values are printed into m_printed and point there.
			m_text = text;
			m_length = length;
			return;
		}
	}
	else {
		try {
			m_printed.addValue(value, 1, false, true, 0);
			if(!m_printed.full()) {
				size_t length = m_printed.size();
				const char* text = m_printed.terminate();
				if(!Context::allowMaking(length + 1)) return;
				m_text = text;
				m_length = length;
				return;
			}
		} catch(const std::bad_alloc&) {
			Context::failAllocation(m_printed.size() + 1);
			return;
		}
	}
	printf("Error: String too large\n");
	Context::stopAtBound();
}

// The text is set even when it was cut; false is what tells. At depth 1 the containers inside the
// outermost one print as dots unless empty.
bool Variable::toBoundedText(base::String& text) const {
	TextBuffer buffer(MAX_LENGTH);
	buffer.addValue(*this, 1, false, true, 0);
	text = buffer.take();
	return !buffer.full();
}

bool toPrintedText(const Variable& value, base::String& text) {
	TextBuffer buffer(Variable::MAX_LENGTH, true);
	buffer.addValue(value, 1, false, true, 0);
	text = buffer.take();
	// The copy that had no room is said as the buffer's own growth is
	if(buffer.size() && text.empty()) throw std::bad_alloc();
	return !buffer.full();
}

}
