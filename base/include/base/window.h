#pragma once

#include <base/point.h>
#include <vector>

namespace base {

class Input;

/// The engine's one window with its OpenGL context.
class Window {
	public:
	Window(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples);
	virtual ~Window() {}

	virtual void setTitle(const char* title) = 0;
	virtual void update() {}
	virtual void setPosition(int x, int y) = 0;
	virtual void setSize(int width, int height) = 0;
	virtual bool setFullscreen(bool fullscreen);
	virtual bool setSamples(int samples);
	virtual bool isCreated() const = 0;
	virtual bool create() = 0;
	virtual void destroy() = 0;
	virtual bool makeCurrent() = 0;
	virtual void swapBuffers() = 0;
	/// Pumps pending events into the input object; 256 when a quit request was seen, else 0.
	virtual int processEvents(Input* input) = 0;
	/// Cursor in client pixels, y growing downwards.
	virtual Point getMousePosition() const { return Point(); }
	virtual bool warpMouse(int x, int y) { (void)x; (void)y; return false; }
	virtual void setCursor(int shape) { (void)shape; }
	virtual void createCursor(int slot, const unsigned char* pixels, int width, int height, int hotX, int hotY) {
		(void)slot; (void)pixels; (void)width; (void)height; (void)hotX; (void)hotY;
	}

	/// Centres the window on the desktop (windowed mode only).
	void centre();
	/// Engine default OpenGL state; clears and presents one frame.
	void setupGL();
	/// Size and focus changes, as the event pump reports them.
	void resized(const Point& size);
	void focusChanged(bool focused);

	const Point& getSize() const { return m_size; }
	const Point& getPosition() const { return m_position; }
	int getWidth() const { return m_size.x; }
	int getHeight() const { return m_size.y; }
	int getSamples() const { return m_samples; }
	int getColourBits() const { return m_colourBits; }
	int getDepthBits() const { return m_depthBits; }
	bool isFullscreen() const { return m_fullscreen; }
	bool hasFocus() const { return m_focused; }

	static Point getDesktopSize();
	static const std::vector<Point>& getDisplayModes();

	protected:
	int m_samples;
	Point m_position;
	Point m_size;
	int m_colourBits;
	int m_depthBits;
	bool m_fullscreen;
	bool m_focused;
};

}
