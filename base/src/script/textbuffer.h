#pragma once

#include <base/script/variable.h>
#include <base/string.h>
#include <vector>

namespace script {

/// Growing text for the printers; concatenating heap strings would be quadratic on big values.
class TextBuffer {
public:
	void add(const char* text);
	void add(const char* text, size_t length) { m_data.insert(m_data.end(), text, text + length); }
	void add(char c) { m_data.push_back(c); }
	void addSpaces(int count) { m_data.insert(m_data.end(), count > 0 ? count : 0, ' '); }
	/// Text in double quotes with quotes, backslashes, line feeds and tabs escaped
	void addQuoted(const char* text);
	/// Shortest form that reads back as the same number
	void addFloat(float value);
	void addDouble(double value);
	/// Script text of a value. A container met again inside itself is cut short, as at the depth
	/// limit: a value holding itself would otherwise print as many copies as its branches allow.
	void addValue(const Variable& value, int depth, bool quoted, bool multiLine, int indent);
	base::String take() const { return base::String(m_data.data(), m_data.size()); }

private:
	bool isOnPath(const Variable& value) const;

	std::vector<char> m_data;
	std::vector<const Variable::Container*> m_path;	// containers being printed, outermost first
};

}
