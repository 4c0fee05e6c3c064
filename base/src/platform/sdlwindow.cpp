#include "sdlwindow.h"
#include <base/print.h>
#include "scancodes.h"
#include "sdlsubsystem.h"
#include <base/input.h>
#include <base/opengl.h>
#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace base {

static bool initialiseVideo() {
	return SDL_WasInit(SDL_INIT_VIDEO) || platform::startSubsystem(SDL_INIT_VIDEO, "Video");
}

SDLWindow::SDLWindow(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples)
	: Window(width, height, fullscreen, colourBits, depthBits, samples), m_window(nullptr), m_context(nullptr),
	  m_windowID(0) {
	m_videoInitialised = platform::startSubsystem(SDL_INIT_VIDEO, "Video");
	// Over a login without a display SDL would draw offscreen, and the game run on unseen for as long
	// as no one notices
	m_noDisplay = m_videoInitialised && platform::noDisplay();
	if(m_noDisplay) base::print("Fatal: No display to open the window on: set DISPLAY (or WAYLAND_DISPLAY), or SDL_VIDEODRIVER=offscreen to run without one\n");
	memset(m_cursors, 0, sizeof(m_cursors));
}

SDLWindow::~SDLWindow() {
	destroy();
	for(SDL_Cursor*& c : m_cursors) {
		if(c) SDL_FreeCursor(c);
		c = nullptr;
	}
	if(m_videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SDLWindow::setTitle(const char* title) {
	if(m_window) SDL_SetWindowTitle(m_window, title ? title : "");
}

void SDLWindow::setPosition(int x, int y) {
	if(m_fullscreen) return;
	m_position.set(x, y);
	if(m_window) SDL_SetWindowPosition(m_window, x, y);
}

void SDLWindow::setSize(int width, int height) {
	if(m_window && m_fullscreen) return;
	m_size.set(width, height);
	if(m_window) SDL_SetWindowSize(m_window, width, height);
}

bool SDLWindow::create() {
	if(m_window) return true;
	return createWindow();
}

static void setPixelFormat(int colourBits, int depthBits, int samples) {
	int channel = colourBits >= 24 ? 8 : colourBits >= 15 ? 5 : 4;
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, colourBits >= 32 ? 8 : 0);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

bool SDLWindow::createWindow() {
	// Said once, as the video started
	if(m_noDisplay) return false;
	if(!m_videoInitialised) {
		printf("Failed to create window [no video]\n");
		return false;
	}
	Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
	setPixelFormat(m_colourBits, m_depthBits, m_samples);

	if(m_fullscreen) {
		m_window = SDL_CreateWindow("", 0, 0, m_size.x, m_size.y, flags | SDL_WINDOW_FULLSCREEN);
		SDL_DisplayMode mode { 0, m_size.x, m_size.y, 0, nullptr };
		if(m_window && SDL_SetWindowDisplayMode(m_window, &mode) != 0) {
			SDL_DestroyWindow(m_window);
			m_window = nullptr;
		}
		if(!m_window) {
			m_fullscreen = false;
			printf("Unable to change to fullscreen.\n");
		}
	}
	if(!m_window) {
		m_window = SDL_CreateWindow("", m_position.x, m_position.y, m_size.x, m_size.y, flags);
		if(!m_window && m_samples > 0) {
			printf("Cannot support %dx antialiasing\n", m_samples);
			setPixelFormat(m_colourBits, m_depthBits, 0);
			m_window = SDL_CreateWindow("", m_position.x, m_position.y, m_size.x, m_size.y, flags);
		}
	}
	if(!m_window) {
		base::print("Failed to create window [%s]\n", base::Plain(SDL_GetError()));
		return false;
	}
	m_windowID = SDL_GetWindowID(m_window);

	// Compatibility profile: the engine draws quads and uses fixed-function state
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
	m_context = SDL_GL_CreateContext(m_window);
	if(!m_context && m_samples > 0) {
		printf("Cannot support %dx antialiasing\n", m_samples);
		setPixelFormat(m_colourBits, m_depthBits, 0);
		m_context = SDL_GL_CreateContext(m_window);
	}
	if(!m_context) {
		printf("Legacy context created\n");
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
		m_context = SDL_GL_CreateContext(m_window);
	}
	if(!m_context) {
		base::print("Failed to create window [%s]\n", base::Plain(SDL_GetError()));
		SDL_DestroyWindow(m_window);
		m_window = nullptr;
		return false;
	}
	makeCurrent();
	countGLContext();
	if(!loadEntryPoints()) {
		// A window without entry points must not count as created: the next create tries again
		printf("Fatal: Failed to initialise extensions.\n");
		destroy();
		return false;
	}
	// The window manager may have placed or sized it differently
	int w = 0, h = 0;
	SDL_GL_GetDrawableSize(m_window, &w, &h);
	if(w > 0 && h > 0 && (w != m_size.x || h != m_size.y)) resized(Point(w, h));
	return true;
}

bool SDLWindow::loadEntryPoints() { return loadGLExtensions(); }

bool SDLWindow::setFullscreen(bool fullscreen) {
	if(!m_window || fullscreen == m_fullscreen) return Window::setFullscreen(fullscreen);
	if(fullscreen) {
		SDL_DisplayMode mode { 0, m_size.x, m_size.y, 0, nullptr };
		if(SDL_SetWindowDisplayMode(m_window, &mode) != 0 || SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
			printf("Unable to change to fullscreen.\n");
			return false;
		}
	}
	else if(SDL_SetWindowFullscreen(m_window, 0) != 0) {
		base::print("Error: Unable to leave full-screen mode [%s]\n", base::Plain(SDL_GetError()));
		return false;
	}
	m_fullscreen = fullscreen;
	return true;
}

void SDLWindow::destroy() {
	if(!m_window) return;
	if(m_context) endGLContext();
	SDL_GL_MakeCurrent(m_window, nullptr);
	if(m_context) SDL_GL_DeleteContext(m_context);
	m_context = nullptr;
	SDL_DestroyWindow(m_window);
	m_window = nullptr;
	m_windowID = 0;
}

bool SDLWindow::makeCurrent() {
	if(!m_window || SDL_GL_MakeCurrent(m_window, m_context) != 0) {
		base::print("Failed to make the OpenGL context current [%s]\n", base::Plain(m_window ? SDL_GetError() : "no window"));
		return false;
	}
	return true;
}

void SDLWindow::swapBuffers() {
	if(m_window) SDL_GL_SwapWindow(m_window);
}

int SDLWindow::processEvents(Input* input) {
	SDL_Event e;
	SDL_PumpEvents();
	while(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
		// A step takes no more presses than the input holds: typing that outpaces a slow step goes on
		// in the next steps, in order, rather than being lost
		if(e.type == SDL_KEYDOWN && input && input->getKeyPressCount() >= Input::KEY_QUEUE_SIZE) break;
		SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
		switch(e.type) {
		case SDL_QUIT:
			return 256;
		case SDL_WINDOWEVENT:
			switch(e.window.event) {
			case SDL_WINDOWEVENT_CLOSE:
				// SDL follows the close of its last window with SDL_QUIT at once: one press is one request.
				// An SDL_QUIT of its own, not right after a close, is still one
				if(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 && e.type == SDL_QUIT) {
					SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT);
				}
				return 256;
			case SDL_WINDOWEVENT_SIZE_CHANGED:
				// A minimised window reports nothing useful; later code divides by the height
				if(e.window.data1 > 0 && e.window.data2 > 0) resized(Point(e.window.data1, e.window.data2));
				break;
			case SDL_WINDOWEVENT_FOCUS_GAINED: focusChanged(true); break;
			case SDL_WINDOWEVENT_FOCUS_LOST: focusChanged(false); break;
			case SDL_WINDOWEVENT_MOVED: m_position.set(e.window.data1, e.window.data2); break;
			}
			break;
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			if(input) input->keyEvent(platform::toSetOneScanCode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			int button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : e.button.button == SDL_BUTTON_RIGHT ? 3 : 0;
			if(input && button) input->mouseButtonEvent(button, e.type == SDL_MOUSEBUTTONDOWN, Point(e.button.x, e.button.y));
			break;
		}
		case SDL_MOUSEWHEEL: {
			float notches = e.wheel.preciseY;
			if(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
			if(input) input->mouseWheelEvent(notches);
			break;
		}
		}
	}
	return 0;
}

Point SDLWindow::getMousePosition() const {
	if(!m_window) return Point();
	// The live pointer, not the last event handled: input reads it before the pump runs.
	// Pumping brings the pointer up to date without taking events off the queue.
	SDL_PumpEvents();
	int gx, gy, wx, wy;
	if(SDL_GetMouseFocus() == m_window) {
		SDL_GetMouseState(&gx, &gy);
		return Point(gx, gy);
	}
	// Outside the window: drivers that know the desktop pointer give it, others the last position
	SDL_GetGlobalMouseState(&gx, &gy);
	SDL_GetWindowPosition(m_window, &wx, &wy);
	return Point(gx - wx, gy - wy);
}

bool SDLWindow::warpMouse(int x, int y) {
	if(!m_window) return false;
	SDL_WarpMouseInWindow(m_window, x, y);
	return true;
}

void SDLWindow::setCursor(int shape) {
	if(shape < 0 || shape > 31) return;
	static const SDL_SystemCursor system[12] = {
		SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND,
		SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_NO, SDL_SYSTEM_CURSOR_SIZEALL,
		SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENWSE,
	};
	if(shape == 0) {
		// Slot 0 is empty unless the program put a cursor there: then it shows, else the cursor disappears
		if(m_cursors[0]) SDL_SetCursor(m_cursors[0]);
		SDL_ShowCursor(m_cursors[0] ? SDL_ENABLE : SDL_DISABLE);
		return;
	}
	if(!m_cursors[shape]) m_cursors[shape] = SDL_CreateSystemCursor(shape < 12 ? system[shape] : SDL_SYSTEM_CURSOR_ARROW);
	if(m_cursors[shape]) SDL_SetCursor(m_cursors[shape]);
	SDL_ShowCursor(SDL_ENABLE);
}

void SDLWindow::createCursor(int slot, const unsigned char* pixels, int width, int height, int hotX, int hotY) {
	if(slot < 0 || slot > 31 || !pixels || width <= 0 || height <= 0) return;
	SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
	if(!surface) return;
	for(int y = 0; y < height; ++y) {
		Uint32* row = (Uint32*)((Uint8*)surface->pixels + y * surface->pitch);
		for(int x = 0; x < width; ++x) {
			const unsigned char* p = pixels + 4 * (y * width + x);
			// Bit 7 of the first byte makes the pixel opaque with the colour of the other three
			row[x] = (p[0] & 0x80) ? 0xff000000u | (p[1] << 16) | (p[2] << 8) | p[3] : 0;
		}
	}
	SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
	SDL_FreeSurface(surface);
	if(!cursor) return;
	if(m_cursors[slot]) SDL_FreeCursor(m_cursors[slot]);
	m_cursors[slot] = cursor;
}

Point SDLWindow::getDesktopSize() {
	static Point size;
	static bool read = false;
	if(!read && initialiseVideo()) {
		SDL_DisplayMode mode;
		if(SDL_GetDesktopDisplayMode(0, &mode) == 0) size.set(mode.w, mode.h);
		read = true;
	}
	return size;
}

const std::vector<Point>& SDLWindow::getDisplayModes() {
	static std::vector<Point> modes;
	static bool read = false;
	if(!read && initialiseVideo()) {
		read = true;
		int count = SDL_GetNumDisplayModes(0);
		for(int i = 0; i < count; ++i) {
			SDL_DisplayMode mode;
			if(SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0) continue;
			Point p(mode.w, mode.h);
			bool known = false;
			for(const Point& m : modes) known |= m == p;
			if(!known) modes.push_back(p);
		}
	}
	return modes;
}

}
