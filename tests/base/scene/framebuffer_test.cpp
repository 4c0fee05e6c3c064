/*
 * Creates off-screen targets and checks their attachments, the GL state that binding sets, and who
 * frees the textures. The current target and the screen's size are shared by all FrameBuffer
 * objects, so tests compare getCurrent() with GL's own binding. Building or changing a target must
 * leave the bound one in place, and bind() switches draw buffers and viewport. Rejected calls are
 * checked through return values and captured messages.
 */
#include "printed.h"
#include "glfixture.h"
#include "platform/platform.h"
#include <base/framebuffer.h>
#include <gtest/gtest.h>

using base::FrameBuffer;
using base::Texture;

class FrameBufferGL : public GLTest {
	protected:
	void TearDown() override {
		// The binding outlives the test body, so the screen is bound again before errors are
		// drained and the next test starts.
		FrameBuffer::getScreen()->bind();
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
	static int integer(unsigned what) {
		// A failed query leaves v untouched, and -1 cannot be mistaken for GL_NONE or binding 0.
		GLint v = -1;
		glGetIntegerv(what, &v);
		return v;
	}
};

TEST_F(FrameBufferGL, ColourAndDepthStencilTexturesMakeACompleteTarget) {
	FrameBuffer fb(256, 128, Texture::RGBA16F, Texture::D24S8);
	ASSERT_NE(fb.getHandle(), 0u);
	EXPECT_EQ(FrameBuffer::getCurrent(), FrameBuffer::getScreen()); // construction puts the old target back
	EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
	EXPECT_EQ(fb.getColourCount(), 1);
	EXPECT_EQ(fb.getTexture(0).getFormat(), Texture::RGBA16F);
	EXPECT_EQ(fb.getTexture(0).getWidth(), 256);
	EXPECT_EQ(fb.getDepthTexture().getFormat(), Texture::D24S8);
	// An unused slot gives a texture without a GL name.
	EXPECT_EQ(fb.getTexture(7).getHandle(), 0u);
	EXPECT_TRUE(fb.isComplete());

	EXPECT_TRUE(fb.bind());
	EXPECT_EQ(FrameBuffer::getCurrent(), &fb);
	EXPECT_EQ((unsigned)integer(GL_FRAMEBUFFER_BINDING), fb.getHandle());
	// Draw buffers are switched on for the attached colours, here one, and the rest stay at
	// GL_NONE.
	EXPECT_EQ(integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
	EXPECT_EQ(integer(GL_DRAW_BUFFER1), GL_NONE);
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 256);
	EXPECT_EQ(viewport[3], 128);
	// This query answers for the bound target, so the 8 bits come from its D24S8 texture.
	EXPECT_EQ(integer(GL_STENCIL_BITS), 8);
}

TEST_F(FrameBufferGL, RendersIntoBothColourTargetsAndLeavesTheScreen) {
	// The screen is cleared to blue first, so the last check can tell whether drawing into the
	// target touched it.
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	FrameBuffer fb(16, 16, Texture::RGBA8, Texture::D24);
	EXPECT_NE(fb.addColour(), 0u);
	EXPECT_EQ(fb.getColourCount(), 2);
	ASSERT_TRUE(fb.bind());
	ASSERT_TRUE(fb.isComplete());
	EXPECT_EQ(integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glDisable(GL_CULL_FACE);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	// A near red quad over the left half, then a far green one everywhere: depth keeps the red
	glColor4f(1, 0, 0, 1);
	glBegin(GL_QUADS);
	// With identity matrices, z -0.5 lands at depth 0.25 and the later quad's 0.5 at 0.75. On the
	// left half 0.75 fails GL_LEQUAL against 0.25, so red stays; on the right it passes against
	// the cleared 1.
	glVertex3f(-1, -1, -0.5f); glVertex3f(0, -1, -0.5f); glVertex3f(0, 1, -0.5f); glVertex3f(-1, 1, -0.5f);
	glColor4f(0, 1, 0, 1);
	glVertex3f(-1, -1, 0.5f); glVertex3f(1, -1, 0.5f); glVertex3f(1, 1, 0.5f); glVertex3f(-1, 1, 0.5f);
	glEnd();
	// Fixed-function colour goes to all enabled draw buffers, so both attachments must hold the
	// same picture.
	for(GLenum buffer : { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1 }) {
		glReadBuffer(buffer);
		EXPECT_EQ(readPixel(2, 8), 0xff0000ffu);
		EXPECT_EQ(readPixel(13, 8), 0x00ff00ffu);
	}
	EXPECT_TRUE(FrameBuffer::getScreen()->bind());
	glReadBuffer(GL_BACK);
	EXPECT_EQ(readPixel(2, 8), 0x0000ffffu);
}

TEST_F(FrameBufferGL, ScreenDrawBufferFollowsThePreviousTarget) {
	// The size is static and another test sets it to 948 by 533, so it is set here before the
	// viewport is compared.
	FrameBuffer::setScreenSize(WIDTH, HEIGHT);
	FrameBuffer depthOnly(32, 32);
	EXPECT_NE(depthOnly.addDepth(Texture::D24), 0u);
	EXPECT_EQ(depthOnly.getColourCount(), 0);
	EXPECT_TRUE(depthOnly.isComplete());
	depthOnly.bind();
	EXPECT_EQ(integer(GL_DRAW_BUFFER0), GL_NONE);

	FrameBuffer twoColours(32, 32);
	twoColours.addColour();
	twoColours.addColour(Texture::R8);

	FrameBuffer* screen = FrameBuffer::getScreen();
	screen->bind();
	// GL_FRONT differs from the GL_BACK that bind() may restore, so the checks below can tell a
	// reset from no change.
	glDrawBuffer(GL_FRONT);
	twoColours.bind();
	screen->bind();
	EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_FRONT); // left alone
	// Coming from a target with no colour, whose draw buffer is GL_NONE, the screen's bind()
	// selects GL_BACK again, and this replaces the GL_FRONT set above.
	depthOnly.bind();
	screen->bind();
	EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_BACK);
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], WIDTH);
}

TEST_F(FrameBufferGL, AttachingSizesSlotsAndKeepsTheBinding) {
	FrameBuffer current(8, 8, Texture::RGBA8, Texture::NONE);
	current.bind();
	FrameBuffer fb(256, 256);
	Texture small = Texture::create2D(64, 64, Texture::RGBA8);
	fb.attachColour(2, small);
	EXPECT_EQ(fb.getWidth(), 256);
	// The count is the highest used slot plus one, so slot 2 gives 3 even with slots 0 and 1
	// empty.
	EXPECT_EQ(fb.getColourCount(), 3);
	fb.attachColour(0, small);
	// Slot 0 decides the target's size: the same texture in slot 2 left it at 256.
	EXPECT_EQ(fb.getWidth(), 64);
	EXPECT_EQ(fb.getHeight(), 64);
	EXPECT_EQ(fb.getColourCount(), 3);
	// Attaching to a target that is not bound must put the bound one back.
	EXPECT_EQ((unsigned)integer(GL_FRAMEBUFFER_BINDING), current.getHandle());
	EXPECT_EQ(FrameBuffer::getCurrent(), &current);

	fb.attachColour(1, Texture()); // no GL name: ignored
	EXPECT_EQ(fb.getTexture(1).getHandle(), 0u);
	captureOutput();
	fb.attachColour(4, small);
	fb.attachDepth(small);
	EXPECT_EQ(fb.addDepth(Texture::RGBA8), 0u);
	EXPECT_EQ(fb.addDepth(Texture::D16, 3), 0u);
	// The text is compared as a whole, so both the messages and their order are fixed.
	EXPECT_EQ(capturedOutput(),
	          "Error: Invalid colour attachment 4\nTexture is not a depth format\nError attaching depth renderbuffer\n");

	// With a width of 0 no attachment is made, and the NONE format adds nothing to a valid target
	// either.
	FrameBuffer empty(0, 16);
	empty.addAttachment(Texture::RGBA8);
	fb.addAttachment(Texture::NONE);
	EXPECT_EQ(empty.getColourCount(), 0);
	EXPECT_EQ(fb.getTexture(1).getHandle(), 0u);
	small.destroy();
}

TEST_F(FrameBufferGL, FreesWhatItCreatedAndOnlyThat) {
	auto isRenderbuffer = (PFNGLISRENDERBUFFERPROC)base::platform::getGLProcAddress("glIsRenderbuffer");
	Texture external = Texture::create2D(16, 16, Texture::RGBA8);
	// The names are kept outside the block so that they can be looked up after the frame buffer is
	// gone.
	unsigned colour, firstDepth, secondDepth, renderbuffer;
	{
		FrameBuffer fb(16, 16);
		fb.attachColour(0, external);
		colour = fb.addColour();
		fb.addAttachment(Texture::D16);
		firstDepth = fb.getDepthHandle();
		captureOutput();
		fb.addAttachment(Texture::D24S8);
		EXPECT_EQ(capturedOutput(), "Warning: Framebuffer already has a depth attachment\n");
		secondDepth = fb.getDepthHandle();
		// This and the next check can both hold only if the new texture has a different name from
		// the old one.
		EXPECT_FALSE(glIsTexture(firstDepth)); // the replaced depth texture is freed
		EXPECT_TRUE(glIsTexture(secondDepth));
		renderbuffer = fb.addDepth(Texture::D24S8, FrameBuffer::DEPTH_RENDERBUFFER);
		ASSERT_NE(renderbuffer, 0u);
		EXPECT_FALSE(glIsTexture(secondDepth));
		EXPECT_TRUE(isRenderbuffer(renderbuffer));
		EXPECT_TRUE(fb.isComplete());
		// It is destroyed while bound, so its destructor has to make the screen current again.
		fb.bind();
	}
	EXPECT_EQ(FrameBuffer::getCurrent(), FrameBuffer::getScreen());
	EXPECT_FALSE(glIsTexture(colour));
	EXPECT_FALSE(isRenderbuffer(renderbuffer));
	// An attached texture still belongs to the caller, who destroys it.
	EXPECT_TRUE(glIsTexture(external.getHandle()));
	external.destroy();
}

// Writes 0, which GL does not hand out as a frame buffer name, so creation looks failed.
static GLAPIENTRY void failGenFramebuffers(GLsizei n, GLuint* names) {
	for(GLsizei i = 0; i < n; ++i) names[i] = 0;
}

TEST_F(FrameBufferGL, FailedCreationIsReportedByEveryLaterUse) {
	PFNGLGENFRAMEBUFFERSPROC real = base_glGenFramebuffers;
	base_glGenFramebuffers = failGenFramebuffers;
	captureOutput();
	FrameBuffer fb(16, 16, Texture::RGBA8, Texture::D24);
	// The real function is restored at once, so only this constructor sees the failure.
	base_glGenFramebuffers = real;
	fb.attachColour(0, Texture());
	EXPECT_EQ(fb.addColour(), 0u);
	EXPECT_EQ(fb.addDepth(Texture::D24, FrameBuffer::DEPTH_RENDERBUFFER), 0u);
	EXPECT_EQ(capturedOutput(),
	          "Error creating frame buffer\nInvalid framebuffer\nInvalid framebuffer\nInvalid framebuffer\n"
	          "Error attaching depth renderbuffer\n");
	EXPECT_EQ(fb.getColourCount(), 0);
	EXPECT_FALSE(fb.bind());
	EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
}

// Runs without the GL fixture: the screen's size, handle and current state are plain data.
TEST(FrameBufferScreen, FollowsTheScreenSize) {
	FrameBuffer::setScreenSize(948, 533);
	EXPECT_EQ(FrameBuffer::getScreen()->getWidth(), 948);
	EXPECT_EQ(FrameBuffer::getScreen()->getHeight(), 533);
	EXPECT_EQ(FrameBuffer::getScreenSize().x, 948);
	EXPECT_EQ(FrameBuffer::getScreen()->getHandle(), 0u);
	EXPECT_EQ(FrameBuffer::getCurrent(), FrameBuffer::getScreen());
}
