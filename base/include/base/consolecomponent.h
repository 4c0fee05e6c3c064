#pragma once

#include <base/gamestate.h>

class Console;
namespace gui { class Font; }
namespace script { class Variable; }

namespace base {

/// Owns the console in every state: updates it before the other components and draws it over them,
/// and keeps the keyboard from the rest of the game while it is open or sliding open.
class ConsoleComponent : public GameStateComponent {
	public:
	/// An object data value is shared with the console, so the console reads and changes it
	ConsoleComponent(const script::Variable& data, gui::Font* font);
	~ConsoleComponent() override;
	void update() override;
	void draw() override;
	/// The console keeps the window's full width and a height that fits it
	void resize(const Point& size) override;
	Console* getConsole() const { return m_console; }

	private:
	Console* m_console;
};

}
