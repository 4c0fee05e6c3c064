#include "editor/statusline.h"
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace editor {

namespace {
typedef Delegate<int(const char*)> Measure;

std::vector<base::String> wordsOf(const char* text) {
	std::vector<base::String> words;
	for(const char* p = text; p && *p;) {
		while(*p == ' ') ++p;
		const char* end = strchr(p, ' ');
		if(!end) end = p + strlen(p);
		if(end > p) words.push_back(base::String(p, (size_t)(end - p)));
		p = end;
	}
	return words;
}

// Rows of whole words, each at most width wide, into out; false when they take more rows or a word
// is wider than a row
bool wrap(const std::vector<base::String>& words, int width, int rows, const Measure& textWidth, base::String& out) {
	out = base::String();
	base::String row;
	int full = 0;
	for(const base::String& word: words) {
		base::String longer = row.empty() ? word : row + " " + word;
		if(textWidth(longer) <= width) {
			row = longer;
			continue;
		}
		if(row.empty() || textWidth(word) > width || ++full >= rows) return false;
		out += (row + "\n").str();
		row = word;
	}
	out += row.str();
	return true;
}

std::vector<size_t> characterBounds(const char* text) {
	std::vector<size_t> bounds{ 0 };
	for(const char* p = text; *p;) {
		unsigned c;
		const char* next = p;
		if(!gui::nextCodePoint(next, c) || next <= p) break;
		bounds.push_back((size_t)(next - text));
		p = next;
	}
	return bounds;
}

// The word's first and last keep characters with dots between them
base::String elideInside(const base::String& word, size_t keep) {
	std::vector<size_t> bounds = characterBounds(word.str());
	size_t characters = bounds.size() - 1;
	if(2 * keep + 3 >= characters) return word;
	return base::String(word.str(), bounds[keep]) + "..." + (word.str() + bounds[characters - keep]);
}

// The last name of a path, with its '/' when it names a folder; the path itself when it has no name
base::String lastName(const char* path, size_t length) {
	size_t end = length;
	while(end > 0 && path[end - 1] == '/') --end;
	size_t start = end;
	while(start > 0 && path[start - 1] != '/') --start;
	if(start == end || (start == 0 && end == length)) return base::String(path, length);
	return base::String(path + start, end - start) + (end < length ? "/" : "");
}

// Unquoted, "Input/output" is no path: a path has two slashes, or one at an end, or a name with a dot
bool isPath(const char* word, size_t length) {
	const char* slash = (const char*)memchr(word, '/', length);
	if(!slash) return false;
	if(word[0] == '/' || word[length - 1] == '/') return true;
	const char* last = word + length;
	while(last > word && last[-1] != '/') --last;
	return last != slash + 1 || memchr(last, '.', (size_t)(word + length - last));
}
}

StatusLine::StatusLine(const Rect& rect, gui::Skin* skin, const char* caption) : Label(rect, skin), m_line(caption) {
	refit();
}

void StatusLine::setCaption(const char* caption) {
	m_line = caption;
	refit();
}

const char* StatusLine::getCaption() const {
	return m_line.str();
}

void StatusLine::setSize(int w, int h) {
	Label::setSize(w, h);
	refit();
}

void StatusLine::setFontSize(int size) {
	Label::setFontSize(size);
	refit();
}

void StatusLine::copyData(const gui::Widget* source) {
	Label::copyData(source);
	if(const StatusLine* line = source->cast<StatusLine>()) m_line = line->m_line;
	refit();
}

void StatusLine::refit() {
	const gui::Font* font = m_skin ? m_skin->font : nullptr;
	if(!font) {
		Label::setCaption(m_line);
		return;
	}
	// The room the label draws in, as many rows as its height holds
	const int size = fontSize();
	const Point& offset = m_skin->getStateRecord(0).textPos;
	const int width = m_rect.width - getEndMargin() - 2 * offset.x;
	const int rowHeight = font->getTextSize("X", size).y;
	const int rows = rowHeight > 0 ? std::max(1, (m_rect.height - 2 * offset.y) / rowHeight) : 1;
	Measure textWidth;
	textWidth.bind([font, size](const char* text) { return font->getTextSize(text, size).x; });
	Label::setCaption(fit(m_line, width, rows, textWidth));
}

base::String StatusLine::namesOnly(const char* line) {
	base::String out;
	for(const char* p = line; p && *p;) {
		bool wordStart = p == line || p[-1] == ' ';
		// A quoted path ends at a quote before a space, a stop or the end
		if(wordStart && *p == '\'') {
			const char* end = p + 1;
			while(*end && !(*end == '\'' && (!end[1] || strchr(" ,:;.)", end[1])))) ++end;
			if(*end && memchr(p + 1, '/', (size_t)(end - p - 1))) {
				out += (base::String("'") + lastName(p + 1, (size_t)(end - p - 1)) + "'").str();
				p = end + 1;
				continue;
			}
		}
		else if(wordStart && *p != ' ') {
			const char* end = strchr(p, ' ');
			if(!end) end = p + strlen(p);
			const char* stop = end;
			while(stop > p && strchr(",:;)", stop[-1])) --stop;
			if(stop > p && isPath(p, (size_t)(stop - p))) {
				out += lastName(p, (size_t)(stop - p)).str();
				p = stop;
				continue;
			}
		}
		out += base::String(p, 1).str();
		++p;
	}
	return out;
}

base::String StatusLine::fit(const char* line, int width, int rows, const Measure& textWidth) {
	base::String out;
	if(!line || wrap(wordsOf(line), width, rows, textWidth, out)) return out;
	// Names say which file; the folder is the window's own or the console's to tell
	std::vector<base::String> words = wordsOf(namesOnly(line));
	if(wrap(words, width, rows, textWidth, out)) return out;
	// A long name loses characters from its middle, the longest first, down to a few at each end
	const size_t fewest = 6;
	for(std::vector<bool> least(words.size(), false);;) {
		size_t longest = words.size(), most = 2 * fewest + 3;
		for(size_t i = 0; i < words.size(); ++i) {
			size_t characters = characterBounds(words[i].str()).size() - 1;
			if(!least[i] && characters > most) {
				longest = i;
				most = characters;
			}
		}
		if(longest == words.size()) break;
		const base::String whole = words[longest];
		size_t low = fewest, high = (most - 3) / 2;
		while(low < high) {
			size_t keep = (low + high + 1) / 2;
			words[longest] = elideInside(whole, keep);
			if(wrap(words, width, rows, textWidth, out)) low = keep;
			else high = keep - 1;
		}
		words[longest] = elideInside(whole, low);
		if(wrap(words, width, rows, textWidth, out)) return out;
		least[longest] = true;
	}
	// The outcome stays whole, and so does the end of the line: the reason. Words go from the start of
	// what lies between.
	size_t outcome = 0;
	for(size_t i = !words.empty() && words[0].str()[words[0].length() - 1] == ':' ? 1 : 0; i < words.size() && !outcome; ++i) {
		char last = words[i].str()[words[i].length() - 1];
		if(last == ':' || last == ';') outcome = i + 1;
	}
	for(size_t from = outcome + 1; outcome && from < words.size(); ++from) {
		std::vector<base::String> shown(words.begin(), words.begin() + outcome);
		shown.push_back("...");
		shown.insert(shown.end(), words.begin() + from, words.end());
		if(wrap(shown, width, rows, textWidth, out)) return out;
	}
	// Too narrow for those words: as many characters of the outcome as fit
	base::String all;
	for(size_t i = 0; i < (outcome ? outcome : words.size()); ++i) all += (i ? base::String(" ") + words[i] : words[i]).str();
	std::vector<size_t> bounds = characterBounds(all.str());
	size_t low = 0, high = bounds.size() - 1;
	while(low < high) {
		size_t middle = (low + high + 1) / 2;
		if(wrap(wordsOf(base::String(all.str(), bounds[middle]) + "..."), width, rows, textWidth, out)) low = middle;
		else high = middle - 1;
	}
	if(!wrap(wordsOf(base::String(all.str(), bounds[low]) + "..."), width, rows, textWidth, out)) out = "...";
	return out;
}

}
