/*
 * Keeps the window's settings and passes changes of size and focus on to the rest of the engine.
 * Full-screen mode and sample count can be set freely until the window is created. setupGL needs
 * the created window's context, and sets the drawing state once before showing a first cleared
 * frame.
 */
#include <base/window.h>
#include <base/game.h>
#include <base/gamestate.h>
#include <base/framebuffer.h>
#include <base/opengl.h>
#include "platform/sdlwindow.h"
#include <cstdio>

namespace base {

Window::Window(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples)
	: m_samples(samples), m_position(0, 0), m_size(width, height), m_colourBits(colourBits), m_depthBits(depthBits),
	  m_fullscreen(fullscreen), m_focused(true) {
	FrameBuffer::setScreenSize(width, height);
}

// A window made again would come with a new context that shares nothing with the old one: every
// texture, buffer and shader would be gone. Changes that need one are refused once the window exists.
bool Window::setFullscreen(bool fullscreen) {
	if(!isCreated()) {
		m_fullscreen = fullscreen;
		return true;
	}
	if(fullscreen == m_fullscreen) return true;
	printf("Error: Full-screen mode cannot change without a new OpenGL context\n");
	return false;
}

bool Window::setSamples(int samples) {
	// Asking for the current count succeeds even on a created window, as nothing has to change.
	if(samples == m_samples) return true;
	if(isCreated()) {
		printf("Error: Multisampling cannot change without a new OpenGL context\n");
		return false;
	}
	m_samples = samples;
	return true;
}

void Window::centre() {
	if(m_fullscreen) return;
	Point desktop = getDesktopSize();
	// On a 1920x1080 desktop a 1280x720 window goes to 960 - 640 = 320 and 540 - 360 = 180.
	setPosition(desktop.x / 2 - m_size.x / 2, desktop.y / 2 - m_size.y / 2);
}

void Window::setupGL() {
	if(!isCreated()) return;
	glClearColor(0, 0, 0.1f, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glClearDepth(1.0);
	glEnable(GL_DEPTH_TEST);
	// LEQUAL lets a surface drawn again at the same depth pass, which LESS would reject.
	glDepthFunc(GL_LEQUAL);
	glCullFace(GL_BACK);
	glEnable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// Every loader hands over tightly packed rows
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Rows read back are packed too: 3 RGB pixels take 9 bytes, where the default alignment of 4
	// would pad them to 12.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	GL_CHECK_ERROR;
	fflush(stdout);
	swapBuffers();
}

void Window::resized(const Point& size) {
	m_size = size;
	// Set before the states are told, so a state that asks for the screen size while resizing gets
	// the new one.
	FrameBuffer::setScreenSize(size.x, size.y);
	Game* game = Game::getInstance();
	if(game && game->getStateManager()) game->getStateManager()->resize(size);
}

void Window::focusChanged(bool focused) {
	m_focused = focused;
	Game* game = Game::getInstance();
	if(game && game->getStateManager()) game->getStateManager()->focus(focused);
}

Point Window::getDesktopSize() { return SDLWindow::getDesktopSize(); }
const std::vector<Point>& Window::getDisplayModes() { return SDLWindow::getDisplayModes(); }

}
