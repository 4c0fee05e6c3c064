#include <base/console.h>
#include <base/clock.h>
#include <base/game.h>
#include <base/input.h>
#include <base/gui/font.h>
#include <base/gui/renderer.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/script/context.h>
#include <base/script/expression.h>
#include <base/script/parser.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "platform/outputcapture.h"
#include "textbuffer.h"

namespace {

// Typing puts none in a line; a line given by other code may hold one, which would act on a terminal
bool holdsControl(const char* text) {
	const char* end = text + strlen(text);
	for(const char* c = text; *c;) {
		unsigned code;
		int length = base::decodeUtf8(c, (size_t)(end - c), code);
		if(!length || base::isControlCharacter(code)) return true;
		c += length;
	}
	return false;
}

// Printed as it stands, with nothing to format: there is no memory for that
void sayAnswerDropped() {
	base::print("Error: Out of memory: the answer was dropped\n");
}

bool isIdentifier(char c) {
	return isalnum((unsigned char)c) || c == '_';
}

bool startsWith(const char* text, const char* prefix) {
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

}

// ---- Line ring -------------------------------------------------------------------------------

const char Console::LineRing::DROPPED[] = "Error: Out of memory: a line of output was dropped";

namespace {
// A line's copy, counted to the current run if any; DROPPED without memory for it, null for an empty line
char* copyLine(const char* text, size_t length) {
	if(!text || !length) return nullptr;
	char* copy = script::Context::allowMaking(length + 1) ? (char*)script::Context::allocate(length + 1, script::Context::ALLOCATE_CONSOLE) : nullptr;
	if(!copy) return const_cast<char*>(Console::LineRing::DROPPED);
	memcpy(copy, text, length);
	copy[length] = 0;
	return copy;
}

void freeLine(char* line) {
	if(line != Console::LineRing::DROPPED) free(line);
}
}

Console::LineRing::LineRing(unsigned capacity) : m_capacity(capacity ? capacity : 1), m_lines(new char*[m_capacity]()) {}

Console::LineRing::~LineRing() {
	for(unsigned i = 0; i < m_capacity; ++i) freeLine(m_lines[i]);
	delete[] m_lines;
}

void Console::LineRing::add(const char* text, size_t length) {
	char* line = copyLine(text, length);
	if(line == DROPPED) {
		addDropped();
		return;
	}
	freeLine(m_lines[m_next]);
	m_lines[m_next] = line;
	m_next = (m_next + 1) % m_capacity;
	if(m_count < (int)m_capacity) ++m_count;
}

void Console::LineRing::addDropped() {
	// Lines dropped one after another are said once
	const char* newest = get(0);
	if(newest && strcmp(newest, DROPPED) == 0) return;
	freeLine(m_lines[m_next]);
	m_lines[m_next] = const_cast<char*>(DROPPED);
	m_next = (m_next + 1) % m_capacity;
	if(m_count < (int)m_capacity) ++m_count;
}

const char* Console::LineRing::get(int k) const {
	if(k < 0 || k >= m_count) return nullptr;
	return m_lines[(m_capacity + m_next - k - 1) % m_capacity];
}

// ---- Console ---------------------------------------------------------------------------------

Console::Console(gui::Font* font, const Point& size, int lines)
    : m_output(lines > 0 ? lines : 1), m_history(12), m_font(font), m_renderer(nullptr), m_background { 0, 0, 0, 0.9f },
      m_textColour { 1, 1, 1, 1 }, m_fontSize(16), m_size(size), m_slideHeight(0), m_slideSpeed(0), m_cursor(0),
      m_historyPosition(-1), m_commands(8), m_debugOutput(false), m_clock(base::Clock::system()) {
	m_input[0] = 0;
	// Standard output goes through a pipe that the console reads each step, so no flush anywhere
	// can take text away from it; line buffering keeps a terminal behind it up to date
	base::platform::startOutputCapture();
	fflush(stdout);
	setvbuf(stdout, nullptr, _IOLBF, 0);
	printf("Buffer initialised\n");
	m_data.makeObject();
	addFunction("help", "Show this help", bind(this, &Console::help));
	addFunction("ls", "List data", bind(this, &Console::list));
}

Console::~Console() {
	delete m_renderer;
	base::platform::stopOutputCapture();
	setvbuf(stdout, nullptr, _IONBF, 0);
	for(auto& entry : m_commands) {
		if(entry.value.function) entry.value.function->removeReference();
	}
}

void Console::addFunction(const char* name, const script::VariableName& path, const char* description, script::Function* function) {
	if(!name) return;
	Command& command = m_commands[name];
	if(function) function->addReference();
	if(command.function) command.function->removeReference();
	command.function = function;
	command.description = description;
	command.path = path;
}

void Console::addFunction(const char* name, const char* description, script::Function* function) {
	addFunction(name, script::VariableName(), description, function);
}

void Console::addFunction(const char* name, const script::VariableName& path, const char* description,
                          const Delegate<void(const char*)>& command) {
	addFunction(name, path, description, script::makeCommand(command));
}

void Console::addFunction(const char* name, const char* description, const Delegate<void(const char*)>& command) {
	addFunction(name, script::VariableName(), description, script::makeCommand(command));
}

void Console::callFunction(const char* name, const char* text) {
	if(!name || !m_commands.contains(name)) return;
	script::Function* function = m_commands[name].function;
	if(!function) return;
	script::Variable arguments;
	if(!function->parameters.empty()) arguments[function->parameters[0]] = text ? text : "";
	script::Context context(arguments);
	startRun(context);
	// A command may replace itself while it runs. A native one has no statements to check the end at
	function->addReference();
	if(context.step()) script::Context::guard([&] { function->evaluate(context); });
	function->removeReference();
	finishRun(context);
}

void Console::setClock(base::Clock* clock) {
	m_clock = clock ? clock : base::Clock::system();
}

void Console::startRun(script::Context& context) {
	context.setDeadline(m_clock, m_clock->counter() + LINE_SECONDS * m_clock->frequency());
}

bool Console::finishRun(const script::Context& context) {
	switch(context.getStop()) {
	case script::Context::STOPPED_LATE:
		printf("Error: Line stopped after %d seconds\n", LINE_SECONDS);
		return false;
	case script::Context::STOPPED_ENDING:
		printf("Warning: Line stopped: the program is ending\n");
		return false;
	case script::Context::NOT_STOPPED:
		return true;
	default:
		// Past a bound or the budget, or out of memory: said where it happened
		return false;
	}
}

void Console::setFont(gui::Font* font, int size) {
	m_font = font;
	m_fontSize = size;
}

void Console::help(const char*) {
	printf("Commands:\n");
	for(const auto& entry : m_commands) base::print("  %s - %s\n", base::Plain(entry.key), base::Plain(entry.value.description));
}

void Console::list(const char*) {
	base::String text;
	// Listed up to the bound of texts: past it a line is of no use, and printing it would hold the game
	try {
		if(!script::toPrintedText(m_data, text)) text += " ...";
	} catch(const std::bad_alloc&) {
		sayAnswerDropped();
		return;
	}
	base::print("%s\n", base::Plain(text));
}

void Console::addLines(const char* text) {
	if(!text) return;
	while(*text) {
		const char* end = strchr(text, '\n');
		size_t length = end ? (size_t)(end - text) : strlen(text);
		const char* segment = text;
		// One colour sequence at the start of a line; one without its 'm' is kept as it is
		if(length && segment[0] == 27) {
			const char* m = (const char*)memchr(segment, 'm', length);
			if(m) {
				length -= (size_t)(m + 1 - segment);
				segment = m + 1;
			}
		}
		if(shows(segment)) m_output.add(segment, length);
		if(!end) break;
		text = end + 1;
	}
}

void Console::addDebugPrefix(const char* prefix) {
	if(prefix && prefix[0]) m_debugPrefixes.push_back(prefix);
}

bool Console::isDebugLine(const char* line) const {
	if(!line) return false;
	for(const base::String& prefix : m_debugPrefixes) {
		if(startsWith(line, prefix)) return true;
	}
	return false;
}

void Console::update() {
	base::Input* input = base::Game::getInput();
	if(input) updateKeys(input->getKeyPresses(), input->getKeyPressCount());
	else updateKeys(nullptr, 0);
}

void Console::update(int key, char character) {
	base::KeyPress press { key, character, 0 };
	updateKeys(&press, key || character ? 1 : 0);
}

void Console::captureOutput() {
	try {
		takeOutput();
	} catch(const std::bad_alloc&) {
		// What was printed has no room here: the ring says so with a line that needs none
		std::string().swap(m_partial);
		m_output.addDropped();
	}
}

void Console::takeOutput() {
	std::string text;
	base::platform::takeCapturedOutput(text);
	if(text.empty()) return;
	// A line is added once its line feed arrives; until then it is shown as it grows
	m_partial += text;
	size_t end = m_partial.rfind('\n');
	if(end == std::string::npos) {
		// Text that never ends its line (a row of progress dots) is cut into lines rather than growing forever
		if(m_partial.size() >= PARTIAL_LIMIT) {
			if(shows(m_partial.c_str())) m_output.add(m_partial.c_str());
			m_partial.clear();
		}
		return;
	}
	std::string complete = m_partial.substr(0, end);
	m_partial.erase(0, end + 1);
	// addLines takes a text without its last line feed as one more line, so a trailing empty line is added here
	addLines(complete.c_str());
	if(complete.empty() || complete.back() == '\n') m_output.add("");
}

void Console::updateKeys(const base::KeyPress* presses, int count) {
	captureOutput();
	if(m_slideSpeed) {
		m_slideHeight += m_slideSpeed * 24;
		if(m_slideHeight < 0) m_slideHeight = m_slideSpeed = 0;
		if(m_slideHeight > m_size.y) {
			m_slideHeight = m_size.y;
			m_slideSpeed = 0;
		}
	}
	for(int i = 0; i < count; ++i) handleKey(presses[i].key, presses[i].character);
}

void Console::handleKey(int key, char character) {
	if(key == base::KEY_GRAVE) {
		// The toggle key only toggles: it never types into the line
		if(m_slideSpeed == 0) m_slideSpeed = isOpen() ? -1 : 1;
		else m_slideSpeed = -m_slideSpeed;
		return;
	}
	if(!holdsKeys()) return;
	editLine(key, character);
}

Point Console::fitWindow(const Point& window) {
	int height = window.y * 3 / 4;
	return Point(window.x, height < 400 ? height : 400);
}

void Console::setSize(const Point& size) {
	m_size = size;
	if(m_slideHeight > m_size.y) m_slideHeight = m_size.y > 0 ? m_size.y : 0;
}

void Console::setInput(const char* text) {
	snprintf(m_input, sizeof(m_input), "%s", text ? text : "");
	m_cursor = (int)strlen(m_input);
}

void Console::editLine(int key, char character) {
	int length = (int)strlen(m_input);
	switch(key) {
	case base::KEY_BACKSPACE:
		if(m_cursor > 0) {
			--m_cursor;
			memmove(m_input + m_cursor, m_input + m_cursor + 1, (size_t)(length - m_cursor));
		}
		break;
	case base::KEY_TAB:
		m_cursor += complete(m_input);
		break;
	case base::KEY_RETURN:
		if(!m_input[0]) break;
		execute(m_input);
		if(!m_history.get(0) || strcmp(m_history.get(0), m_input) != 0) m_history.add(m_input);
		m_input[0] = 0;
		m_cursor = 0;
		m_historyPosition = -1;
		break;
	case base::KEY_DEL:
		if(m_cursor < length) memmove(m_input + m_cursor, m_input + m_cursor + 1, (size_t)(length - m_cursor));
		break;
	case base::KEY_HOME:
		m_cursor = 0;
		break;
	case base::KEY_END:
		m_cursor = length;
		break;
	case base::KEY_LEFT:
		if(m_cursor > 0) --m_cursor;
		break;
	case base::KEY_RIGHT:
		if(m_cursor < length) ++m_cursor;
		break;
	case base::KEY_UP:
		if(m_historyPosition < m_history.getCount() - 1) {
			++m_historyPosition;
			setInput(m_history.get(m_historyPosition));
		}
		m_cursor = (int)strlen(m_input);
		break;
	case base::KEY_DOWN:
		if(m_historyPosition > 0) {
			--m_historyPosition;
			setInput(m_history.get(m_historyPosition));
		} else if(m_historyPosition == 0) {
			m_input[0] = 0;
			m_historyPosition = -1;
		}
		m_cursor = (int)strlen(m_input);
		break;
	default:
		if(length < INPUT_LENGTH - 1 && (unsigned char)character >= 32 && (unsigned char)character <= 127) {
			memmove(m_input + m_cursor + 1, m_input + m_cursor, (size_t)(length - m_cursor + 1));
			m_input[m_cursor++] = character;
		}
		break;
	}
}

void Console::execute(const char* line) {
	if(!line) return;
	while(*line == ' ') ++line;
	const char* end = line;
	while(isIdentifier(*end)) ++end;
	if(end > line) {
		base::String name(line, (size_t)(end - line));
		if(m_commands.contains(name)) {
			while(*end == ' ') ++end;
			callFunction(name, end);
			return;
		}
	}

	script::Expression* expression = script::compileExpression(line, true);
	if(!expression) {
		printf("Invalid expression\n");
		return;
	}
	script::Context context(m_data);
	startRun(context);
	script::Variable result;
	script::Context::guard([&] { result = expression->evaluate(context); });
	base::String text;
	if(!finishRun(context)) {
		// Nothing of a stopped line is shown as its value
		delete expression;
		script::Variable::collectCycles();
		return;
	}
	// The answer's texts may come from data/: written out. The line is shown as typed, unless it holds
	// what no one types (neither typing nor completion puts a control character in). The answer counts
	// to the line's run; without room for it, it is dropped, and a line says so
	try {
		if(!script::toPrintedText(result, text)) text += " ...";
		const char* equals = expression->isPure() ? nullptr : strchr(line, '=');
		const size_t length = equals ? (size_t)(equals - line) : strlen(line);
		const base::String said(line, length);
		const base::String shown = holdsControl(said) ? base::printableName(said) : said;
		if(length && shown.empty()) throw std::bad_alloc();
		if(script::Context::allowMaking(text.length() + shown.length() + 1)) {
			if(expression->isPure()) base::print("%s = %s\n", base::Plain(shown), base::Plain(text));
			else base::print("Set %s to %s\n", base::Plain(shown), base::Plain(text));
		}
	} catch(const std::bad_alloc&) {
		sayAnswerDropped();
	}
	delete expression;
	// A line such as "x = []  x.s = x  x = 0" leaves a value holding only itself
	script::Variable::collectCycles();
}

void Console::extendCompletion(char* completion, const char* candidate) {
	int i = 0;
	while(completion[i] && completion[i] == candidate[i]) ++i;
	completion[i] = 0;
}

int Console::complete(char* line) {
	// The line stays as it was when the names to complete from have no room
	try {
		return completeLine(line);
	} catch(const std::bad_alloc&) {
		sayAnswerDropped();
		return 0;
	}
}

int Console::completeLine(char* line) {
	int length = (int)strlen(line);
	if(length == 0) return 0;

	// The word being typed: names, dots and bracketed indices that a dot follows
	int start = length;
	bool indexed = false;
	while(start > 0) {
		char c = line[start - 1];
		if(isIdentifier(c) || c == '.') {
			--start;
		} else if(c == ']') {
			if(line[start] != '.') return 0;
			int depth = 0, open = start - 1;
			for(; open >= 0; --open) {
				if(line[open] == ']') ++depth;
				else if(line[open] == '[' && --depth == 0) break;
			}
			if(open < 0) return 0;
			indexed = true;
			start = open;
		} else if(c == ' ' || c == '[') {
			break;
		} else {
			return 0;
		}
	}
	if(length - start >= COMPLETION_LENGTH) return 0;
	char word[COMPLETION_LENGTH];
	memcpy(word, line + start, (size_t)(length - start) + 1);
	char* dot = strrchr(word, '.');
	const char* prefix = dot ? dot + 1 : word;
	size_t prefixLength = strlen(prefix);

	char completion[COMPLETION_LENGTH] = "";
	bool found = false;
	auto offer = [&](const char* candidate) {
		if(!candidate || strncmp(candidate, prefix, prefixLength) != 0 || strlen(candidate) >= COMPLETION_LENGTH) return;
		// A name that could not be typed is not put in the line, which is printed as typed
		if(holdsControl(candidate)) return;
		if(!found) strcpy(completion, candidate);
		else extendCompletion(completion, candidate);
		found = true;
	};

	if(!dot) {
		for(const auto& entry : m_commands) offer(entry.key);
	}
	script::Variable object;
	if(indexed) {
		*dot = 0;
		script::Expression* expression = script::compileExpression(word, false);
		if(!expression) {
			base::print("Invalid expression %s\n", base::Plain(word));
		} else {
			script::Context context(m_data);
			startRun(context);
			script::Context::guard([&] { object = expression->evaluate(context); });
			delete expression;
			if(!finishRun(context)) return 0;
		}
	} else {
		// The argument path of the longest command the line begins with, else the word before its last dot
		const char* text = line;
		while(*text == ' ') ++text;
		const Command* longest = nullptr;
		size_t longestLength = 0;
		for(const auto& entry : m_commands) {
			size_t n = strlen(entry.key);
			if(n > longestLength && startsWith(text, entry.key)) {
				longest = &entry.value;
				longestLength = n;
			}
		}
		script::VariableName path;
		if(longest) path = longest->path;
		else if(dot) {
			*dot = 0;
			path = script::VariableName(word);
		}
		object = path ? m_data.get(path) : m_data;
	}
	if(object.isObject()) {
		for(auto i = object.begin(); i != object.end(); ++i) offer(i->name);
	}
	if(!found) return 0;

	int added = 0;
	for(const char* c = completion + prefixLength; *c && length + added < INPUT_LENGTH - 1; ++c) line[length + added++] = *c;
	line[length + added] = 0;
	return added;
}

namespace {
unsigned packColour(const float* c) {
	return (unsigned)(c[3] * 255) << 24 | (unsigned)(c[0] * 255) << 16 | (unsigned)(c[1] * 255) << 8 | (unsigned)(c[2] * 255);
}
}

namespace {
// Text after one colour sequence at its start, as addLines keeps it
const char* withoutColour(const char* text) {
	if(text[0] != 27) return text;
	const char* m = strchr(text, 'm');
	return m ? m + 1 : text;
}
}

void Console::draw() {
	if(m_slideHeight <= 0 || !m_font) return;
	int h = m_font->getLineHeight(m_fontSize);
	unsigned background = packColour(m_background);
	unsigned text = packColour(m_textColour);
	// Made on the first frame: it needs the GL context, which the rest of the console does not
	if(!m_renderer) m_renderer = new gui::Renderer();
	Point window = base::Game::getSize();
	m_renderer->begin(window, window);
	m_renderer->drawRect(Rect(0, 0, m_size.x, m_slideHeight), background);

	// The input line scrolls left under the prompt so that the cursor stays in view
	int prompt = m_font->getTextSize("] ", m_fontSize).x;
	int cursor = m_cursor > 0 ? m_font->getTextSize(m_input, m_fontSize, m_cursor).x : 0;
	int room = m_size.x - prompt - 2;
	int scroll = room > 0 && cursor > room ? cursor - room : 0;
	int lineY = m_slideHeight - h;
	m_renderer->drawText(Point(0, lineY), m_font, m_fontSize, text, "] ");
	m_renderer->pushClip(Rect(prompt, lineY, room > 0 ? room + 2 : 0, h));
	m_renderer->drawRect(Rect(prompt + cursor - scroll, lineY + 2, 1, h - 2), text);
	m_renderer->drawText(Point(prompt - scroll, lineY), m_font, m_fontSize, text, m_input);
	m_renderer->popClip();

	// Output from the newest line upwards; a line still being printed is the newest
	int y = lineY;
	const char* partial = withoutColour(m_partial.c_str());
	if(partial[0] && y >= 1 && shows(partial)) {
		y -= h;
		int length = (int)strlen(partial);
		m_renderer->drawText(Point(0, y), m_font, m_fontSize, text, partial, length < DRAWN_LENGTH ? length : DRAWN_LENGTH);
	}
	for(int k = 0; k < m_output.getCount() && y >= 1; ++k) {
		y -= h;
		const char* line = m_output.get(k);
		if(!line) continue;
		int length = (int)strlen(line);
		m_renderer->drawText(Point(0, y), m_font, m_fontSize, text, line, length < DRAWN_LENGTH ? length : DRAWN_LENGTH);
	}
	m_renderer->end();
}
