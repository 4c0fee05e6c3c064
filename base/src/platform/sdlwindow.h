#pragma once

#include <base/window.h>

struct SDL_Window;
struct SDL_Cursor;

namespace base {

/// The window on SDL2 with an OpenGL context: a compatibility context of 3.2 or later, a legacy one otherwise.
class SDLWindow : public Window {
	public:
	SDLWindow(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples);
	~SDLWindow() override;

	void setTitle(const char* title) override;
	void setPosition(int x, int y) override;
	void setSize(int width, int height) override;
	/// Switches the existing window, keeping its context and everything made in it
	bool setFullscreen(bool fullscreen) override;
	bool isCreated() const override { return m_window != nullptr; }
	bool create() override;
	void destroy() override;
	bool makeCurrent() override;
	void swapBuffers() override;
	int processEvents(Input* input) override;
	Point getMousePosition() const override;
	bool warpMouse(int x, int y) override;
	void setCursor(int shape) override;
	void createCursor(int slot, const unsigned char* pixels, int width, int height, int hotX, int hotY) override;

	static Point getDesktopSize();
	static const std::vector<Point>& getDisplayModes();

	protected:
	/// The OpenGL entry points, once the new context is current
	virtual bool loadEntryPoints();

	private:
	bool createWindow();
	SDL_Window* m_window;
	void* m_context;
	unsigned m_windowID;
	SDL_Cursor* m_cursors[32];
	bool m_videoInitialised;
	/// Video started, but on a driver that shows nothing: no window is made
	bool m_noDisplay;
};

}
