#pragma once

#include <cstring>

#include <base/delegate.h>
#include <base/hashmap.h>
#include <base/input.h>
#include <base/point.h>
#include <base/script/variable.h>
#include <base/script/variablename.h>
#include <base/string.h>
#include <string>
#include <vector>

namespace gui {
class Font;
class Renderer;
}
namespace script { class Function; class Context; }
namespace base { class Clock; }

/// The in-game text console: slides down on the grave key, shows what the program prints and runs
/// commands and script expressions over its data value.
class Console {
	public:
	/// The newest lines, oldest overwritten first
	class LineRing {
		public:
		explicit LineRing(unsigned capacity);
		~LineRing();
		LineRing(const LineRing&) = delete;
		LineRing& operator=(const LineRing&) = delete;
		/// A copy of the line, counted to the current run if any; without memory for it, a line that says
		/// so (DROPPED) takes its place, once however many follow
		void add(const char* text) { add(text, text ? strlen(text) : 0); }
		void add(const char* text, size_t length);
		/// DROPPED as the newest line, unless it is that already: needs no memory
		void addDropped();
		/// What stands for lines that had no room
		static const char DROPPED[];
		/// Line k back from the newest (0 is the newest); null for an empty line or beyond the count
		const char* get(int k) const;
		int getCount() const { return m_count; }
		unsigned getCapacity() const { return m_capacity; }

		private:
		unsigned m_capacity;
		unsigned m_next = 0;
		int m_count = 0;
		char** m_lines;
	};

	struct Command {
		script::Function* function = nullptr;
		const char* description = nullptr;
		script::VariableName path;	// where completion finds the command's argument names
	};

	static constexpr int INPUT_LENGTH = 256;
	/// Output lines are drawn up to this many characters; no window is wider
	static constexpr int DRAWN_LENGTH = 1024;
	/// Printed text without a line feed becomes a line of its own at this length
	static constexpr size_t PARTIAL_LIMIT = 65536;
	/// Longest word or candidate name completion works on
	static constexpr int COMPLETION_LENGTH = 136;
	/// A line, command or completion that runs longer is stopped and said to be, so the game draws on
	static constexpr int LINE_SECONDS = 3;

	Console(gui::Font* font, const Point& size, int lines);
	~Console();
	Console(const Console&) = delete;
	Console& operator=(const Console&) = delete;

	/// Replaces a command of the same name; the console owns the function
	void addFunction(const char* name, const script::VariableName& path, const char* description, script::Function* function);
	void addFunction(const char* name, const char* description, script::Function* function);
	void addFunction(const char* name, const script::VariableName& path, const char* description,
	                 const Delegate<void(const char*)>& command);
	void addFunction(const char* name, const char* description, const Delegate<void(const char*)>& command);
	void callFunction(const char* name, const char* text);

	/// Once per step: takes captured output, slides, and edits with every key pressed in the step
	void update();
	/// The step's work for one key and character (none when both are 0)
	void update(int key, char character);
	/// The step's work for the keys pressed in it, in order
	void updateKeys(const base::KeyPress* presses, int count);
	void draw();
	bool isOpen() const { return m_slideHeight > 0; }
	/// Open, or sliding open: keys typed go to its line. Sliding away it has let them go to the game
	bool holdsKeys() const { return m_slideSpeed > 0 || (m_slideSpeed == 0 && isOpen()); }
	/// Slides the console open, as the grave key does when it is closed; an open console stays so
	void open() { if(m_slideHeight < m_size.y) m_slideSpeed = 1; }
	script::Variable& getData() { return m_data; }
	void setFont(gui::Font* font, int size);
	/// What LINE_SECONDS are measured by (the system's clock unless set; null sets it back)
	void setClock(base::Clock* clock);
	/// Width and fully open height; an open console shrinks with it at once
	void setSize(const Point& size);
	/// The size that suits a window: its full width, and at most 400 pixels but never more than
	/// three quarters of its height, so a low window keeps the input line and some of the game in view
	static Point fitWindow(const Point& window);

	void addLines(const char* text);
	/// Printed lines that begin with a debug prefix (a stream of routine reports) still go to standard
	/// output, but into the console only while debug output is on, so they cannot push answers away
	void addDebugPrefix(const char* prefix);
	void setDebugOutput(bool on) { m_debugOutput = on; }
	bool getDebugOutput() const { return m_debugOutput; }
	bool isDebugLine(const char* line) const;
	void execute(const char* line);
	/// Completes the last word of the input line; returns the number of characters appended
	int complete(char* line);
	/// Cuts a completion to what it shares with a candidate
	static void extendCompletion(char* completion, const char* candidate);

	const LineRing& getOutput() const { return m_output; }
	const LineRing& getHistory() const { return m_history; }
	const char* getInput() const { return m_input; }
	/// Printed text after the last line feed, shown as the newest line until its line ends
	const char* getPartialLine() const { return m_partial.c_str(); }
	int getCursor() const { return m_cursor; }
	int getSlideHeight() const { return m_slideHeight; }
	int getSlideSpeed() const { return m_slideSpeed; }
	const Point& getSize() const { return m_size; }

	private:
	/// Whether a printed line goes into the console: any line while debug output is on, else no debug line
	bool shows(const char* line) const { return m_debugOutput || !isDebugLine(line); }
	/// Takes what was printed into the lines, or says that it had no room
	void captureOutput();
	void takeOutput();
	int completeLine(char* line);
	void handleKey(int key, char character);
	void editLine(int key, char character);
	void setInput(const char* text);
	/// Gives a run the line's time; after it, says so and returns false when the run was stopped
	void startRun(script::Context& context);
	bool finishRun(const script::Context& context);
	void help(const char*);
	void list(const char*);

	LineRing m_output;
	LineRing m_history;
	gui::Font* m_font;
	gui::Renderer* m_renderer;
	float m_background[4];
	float m_textColour[4];
	int m_fontSize;
	Point m_size;
	int m_slideHeight;
	int m_slideSpeed;
	char m_input[INPUT_LENGTH];
	int m_cursor;
	int m_historyPosition;
	script::Variable m_data;
	base::HashMap<Command> m_commands;
	std::string m_partial;
	std::vector<base::String> m_debugPrefixes;
	bool m_debugOutput;
	base::Clock* m_clock;
};
