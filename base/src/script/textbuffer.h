#pragma once

#include <base/script/variable.h>
#include <base/string.h>
#include <cstdint>
#include <vector>

namespace script {

/// Growing text for the printers; concatenating heap strings would be quadratic on big values. A
/// limit on its size stops it there: what would come after is dropped, and printing a value stops
/// walking it, so a value shared a million times over costs no more than the text kept.
class TextBuffer {
public:
	/// writtenOut: every text in the value (strings and member names) is written as printed lines
	/// write a name from data/, its control characters as "\u{hex}", so that it cannot act on a terminal
	explicit TextBuffer(size_t limit = SIZE_MAX, bool writtenOut = false) : m_limit(limit), m_writtenOut(writtenOut) {}
	void add(const char* text);
	void add(const char* text, size_t length) { m_data.insert(m_data.end(), text, text + room(length)); }
	void add(char c) { if(room(1)) m_data.push_back(c); }
	void addSpaces(int count) { m_data.insert(m_data.end(), room(count > 0 ? count : 0), ' '); }
	/// True once the limit stopped the text
	bool full() const { return m_full; }
	size_t size() const { return m_data.size(); }
	/// The text kept, with a terminator after it: the last thing added
	const char* terminate() {
		m_data.push_back(0);
		return m_data.data();
	}
	/// Text in double quotes with quotes, backslashes, line feeds and tabs escaped
	void addQuoted(const char* text);
	/// Text as base::printableName writes it out, or in double quotes as addQuoted escapes it with
	/// every other control character written out too
	void addWrittenOut(const char* text, bool quoted);
	/// Shortest form that reads back as the same number
	void addFloat(float value);
	void addDouble(double value);
	/// Script text of a value. A container met again inside itself is cut short, as at the depth
	/// limit: a value holding itself would otherwise print as many copies as its branches allow.
	void addValue(const Variable& value, int depth, bool quoted, bool multiLine, int indent);
	/// The text; when the limit cut it, without a character cut in two at its end
	base::String take() const;

private:
	bool isOnPath(const Variable& value) const;
	/// How much of length fits under the limit; less marks the text full
	size_t room(size_t length) {
		size_t left = m_limit - m_data.size();
		if(length <= left) return length;
		m_full = true;
		return left;
	}

	std::vector<char> m_data;
	size_t m_limit;
	bool m_writtenOut;
	bool m_full = false;
	std::vector<const Variable::Container*> m_path;	// containers being printed, outermost first
};

/// The value as the console prints it: the text of toBoundedText, with every text in it written out
/// (TextBuffer's writtenOut). False when the bound cut it; std::bad_alloc without memory for it
bool toPrintedText(const Variable& value, base::String& text);

/// The text of a value as a sum, an index or a comparison takes it: a string's own, else the value
/// printed (a text the run makes, and counts). Past MAX_LENGTH, or without the memory for it, the
/// reason is said and the current run stops: the text is then null
class ValueText {
public:
	explicit ValueText(const Variable& value);
	ValueText(const ValueText&) = delete;
	ValueText& operator=(const ValueText&) = delete;
	const char* text() const { return m_text; }
	size_t length() const { return m_length; }

private:
	TextBuffer m_printed;
	const char* m_text = nullptr;
	size_t m_length = 0;
};

}
