#pragma once
// Shared fixture for tests that need a real OpenGL context: a hidden-less offscreen window
// (SDL_VIDEODRIVER=offscreen, Mesa's software renderer) owned by a game object, as in the program.

#include <base/game.h>
#include <base/window.h>
#include <base/opengl.h>
#include <base/image.h>
#include "platform/sdlwindow.h"
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstring>
#include <string>
#include <unistd.h>

class GLTest : public ::testing::Test {
	protected:
	static constexpr int WIDTH = 64;
	static constexpr int HEIGHT = 64;

	void SetUp() override {
		game = new base::Game(new base::SDLWindow(WIDTH, HEIGHT, false, 32, 24, 0));
		ASSERT_TRUE(base::Game::getWindow()->isCreated()) << "no OpenGL context";
		glViewport(0, 0, WIDTH, HEIGHT);
	}

	void TearDown() override {
		delete game;
		base::Game::cleanup();
	}

	/// RGBA of one pixel of the current read buffer, origin bottom left.
	unsigned readPixel(int x, int y) {
		unsigned char p[4] = { 0, 0, 0, 0 };
		glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return (unsigned)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
	}

	/// Keeps the current read buffer as a PNG beside the test binary, for a person to look at; 0 on success
	static int saveFrame(int width, int height, const char* name) {
		base::Image image(width, height, 4);
		// GL rows run bottom-up, PNG rows top-down
		for(int row = 0; row < height; ++row)
			glReadPixels(0, height - 1 - row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels + (size_t)row * width * 4);
		char exe[1024];
		ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
		exe[length > 0 ? length : 0] = 0;
		const char* slash = strrchr(exe, '/');
		std::string file = std::string(exe, slash ? slash - exe + 1 : 0) + name;
		return image.savePNG(file.c_str());
	}

	/// Whether a name stands for a shader object in the current context. The engine never asks, so
	/// the entry point is fetched here.
	static bool isShader(unsigned name) {
		auto query = (PFNGLISSHADERPROC)SDL_GL_GetProcAddress("glIsShader");
		return query && query(name);
	}

	/// Fills the viewport with one quad through the current program (attribute 0 = position).
	static void drawFullScreenQuad() {
		glBegin(GL_QUADS);
		glVertex2f(-1, -1);
		glVertex2f(1, -1);
		glVertex2f(1, 1);
		glVertex2f(-1, 1);
		glEnd();
	}

	base::Game* game = nullptr;
};
