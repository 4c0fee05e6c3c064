#include "printed.h"
#include "glfixture.h"
#include <base/compositorpass.h>
#include <base/debuggeometry.h>
#include <base/gui/renderer.h>
#include <base/material.h>
#include <base/shader.h>
#include <gtest/gtest.h>
#include <string>

TEST(GLErrorString, Names) {
	const std::pair<unsigned, const char*> cases[] = {
		{ 0, "No Error" }, { 0x500, "Invalid Enum" }, { 0x501, "Invalid Value" }, { 0x502, "Invalid Operation" },
		{ 0x503, "Stack Overflow" }, { 0x504, "Stack Underflow" }, { 0x505, "Out Of Memory" }, { 0x506, "Unknown error" },
	};
	for(auto& c : cases) EXPECT_STREQ(base::getGLErrorString(c.first), c.second);
}

using OpenGL = GLTest;

TEST_F(OpenGL, ClearAndReadBack) {
	glClearColor(1, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	EXPECT_EQ(readPixel(5, 5), 0xff0000ffu);
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	EXPECT_EQ(readPixel(WIDTH - 1, HEIGHT - 1), 0x0000ffffu);
}

TEST_F(OpenGL, EntryPointsLoadedOnceAndDefaultStateSet) {
	EXPECT_NE(glCreateShader, nullptr);
	EXPECT_NE(glBindFramebuffer, nullptr);
	EXPECT_NE(glVertexAttribDivisor, nullptr);
	captureOutput();
	EXPECT_TRUE(base::loadGLExtensions());
	EXPECT_EQ(capturedOutput(), "");
	GLint unpack = 0, pack = 0;
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
	glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
	EXPECT_EQ(unpack, 1);
	EXPECT_EQ(pack, 1);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OpenGL, CompatibilityProfileDrawsQuads) {
	// The engine relies on quads and fixed-function state that a core profile rejects
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glColor4f(0, 1, 0, 1);
	glBegin(GL_QUADS);
	glVertex2f(-0.5f, -0.5f);
	glVertex2f(0.5f, -0.5f);
	glVertex2f(0.5f, 0.5f);
	glVertex2f(-0.5f, 0.5f);
	glEnd();
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
	EXPECT_EQ(readPixel(WIDTH / 2, HEIGHT / 2), 0x00ff00ffu);
	EXPECT_EQ(readPixel(2, 2), 0x000000ffu);
}

TEST_F(OpenGL, DrainPrintsErrorWithFileAndLine) {
	glLineWidth(-1.f);   // invalid value (this driver keeps one pending error)
	captureOutput();
	int n = base::drainGLErrors("/home/x/base/src/scene/texture.cpp", 42);
	std::string out = capturedOutput();
	EXPECT_EQ(n, 1);
	EXPECT_EQ(out, "OpenGL Error Invalid Value: src/scene/texture.cpp:42\n");
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
}

namespace {
struct Renderer : gui::Renderer {
	using gui::Renderer::createShader;
};
}

// What the engine keeps for the life of a context is made again in the next one: the first program
// and vertex array of a new context take the names the last one's had, so a name alone says nothing
TEST_F(OpenGL, ObjectsKeptForAContextAreMadeAgainInTheNext) {
	auto linked = [](unsigned program) {
		GLint status = 0;
		if(glIsProgram(program)) glGetProgramiv(program, GL_LINK_STATUS, &status);
		return status != 0;
	};
	ASSERT_TRUE(linked(Renderer::createShader()));
	ASSERT_NE(base::CompositorPassQuad::getQuadVertexArray(), 0u);
	base::Material* debug = DebugGeometryManager::getDefaultMaterial();
	ASSERT_TRUE(debug && debug->getPass(0) && linked(debug->getPass(0)->getShader()->getHandle()));
	const unsigned count = base::getGLContextCount();
	EXPECT_TRUE(base::isGLContextLive(count));

	delete game;
	base::Game::cleanup();
	EXPECT_FALSE(base::isGLContextLive(count)) << "the context went with its window";
	game = new base::Game(new base::SDLWindow(WIDTH, HEIGHT, false, 32, 24, 0));
	ASSERT_TRUE(base::Game::getWindow()->isCreated());
	EXPECT_EQ(base::getGLContextCount(), count + 1);
	EXPECT_TRUE(base::isGLContextLive(count + 1));
	EXPECT_FALSE(base::isGLContextLive(count));
	const unsigned program = glCreateProgram();
	GLuint array = 0;
	glGenVertexArrays(1, &array);
	glBindVertexArray(array); // a vertex array exists once bound
	glBindVertexArray(0);

	const unsigned guiProgram = Renderer::createShader();
	EXPECT_NE(guiProgram, program);
	EXPECT_TRUE(linked(guiProgram));
	EXPECT_EQ(Renderer::createShader(), guiProgram) << "made once a context";
	const unsigned quad = base::CompositorPassQuad::getQuadVertexArray();
	EXPECT_NE(quad, array);
	EXPECT_TRUE(glIsVertexArray(quad));
	// Lines and managers hold the debug material: it stays, with a shader of this context
	EXPECT_EQ(DebugGeometryManager::getDefaultMaterial(), debug);
	const unsigned debugProgram = debug->getPass(0)->getShader()->getHandle();
	EXPECT_NE(debugProgram, program);
	EXPECT_TRUE(linked(debugProgram));
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
}
