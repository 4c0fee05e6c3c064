/*
 * Tests drawing through RenderQueue and RenderState with a GL context: sort modes and queue
 * ranges, the choice of a material's pass, the binding of targets, and a small scene read back as
 * pixels. Where only order or state matters, the drawables just log themselves or note what they
 * see. The usual path is to give the queue's state a camera, add drawables under a queue number
 * and render a range of numbers. The state remembers the pass and target it bound last and skips
 * repeated work, so tests count GL calls and reset it when done.
 */
#include "printed.h"
#include "renderfixture.h"
#include <base/renderqueue.h>
#include <base/scene.h>
#include <gtest/gtest.h>

using namespace base;
using namespace render_test;

namespace {
// Draws nothing but adds itself to the log, which thus holds the draw order. The log belongs to
// the test and is shared by its recorders.
struct Recorder : Drawable {
	std::vector<Recorder*>* log;
	explicit Recorder(std::vector<Recorder*>* log) : log(log) {}
	void draw(RenderState&) override { log->push_back(this); }
};

class RenderQueueGL : public GLTest {
	protected:
	// The errors are read before the base teardown runs, so a failure here points at the test's
	// own GL calls.
	void TearDown() override {
		EXPECT_EQ(drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
	// World x and y match the pixels of a 64 by 64 target in this view: a node at (16, 32) is read
	// back at pixel (16, 32).
	Camera camera { 64, 64 };
	std::vector<Recorder*> log;
};
}

TEST_F(RenderQueueGL, SortModesOrderByTheKeyAgainstTheCameraPosition) {
	RenderQueue queue;
	queue.getState().setCamera(&camera);
	Recorder a(&log), b(&log), c(&log);
	Matrix ma, mb, mc;
	ma.setTranslation(vec3(0, 0, 1));
	mb.setTranslation(vec3(0, 0, 5));
	mc.setTranslation(vec3(0, 0, 3));
	a.setTransform(&ma);
	b.setTransform(&mb);
	c.setTransform(&mc);
	for(Recorder* r : { &a, &b, &c }) queue.add(r, 4);

	queue.render(4, 4);
	EXPECT_EQ(log, (std::vector<Recorder*> { &a, &b, &c })); // mode 0: as added
	camera.setPosition(vec3(0, 0, 10));
	queue.getState().setCamera(&camera);
	// Seen from z = 10, a is 9 away, b is 5 and c is 7. ASCENDING therefore draws the farthest
	// first and DESCENDING the nearest, while DISABLED skips the queue.
	const struct { int mode; std::vector<Recorder*> order; } cases[] = {
		{ RenderQueue::ASCENDING, { &a, &c, &b } },
		{ RenderQueue::DESCENDING, { &b, &c, &a } },
		{ RenderQueue::DISABLED, {} },
	};
	for(const auto& t : cases) {
		log.clear();
		queue.setSortMode(4, t.mode);
		queue.render(0, 255);
		EXPECT_EQ(log, t.order) << "mode " << t.mode;
	}
}

TEST_F(RenderQueueGL, RangesVisitEachQueueOnceInOrder) {
	RenderQueue queue;
	queue.getState().setCamera(&camera);
	std::vector<Recorder*> drawables;
	// One drawable for each queue number, added in rising order, so the log of a full pass must
	// equal this list. The last number matters: an 8-bit counter has to stop after 255 and not
	// wrap to 0.
	for(int i = 0; i < 256; ++i) {
		drawables.push_back(new Recorder(&log));
		queue.add(drawables.back(), i);
	}
	// A range that ends before it starts visits nothing.
	queue.render(10, 9);
	EXPECT_TRUE(log.empty());
	queue.render(0, 255);
	EXPECT_EQ(log, drawables);
	log.clear();
	queue.render(250, 300); // queue numbers are 8-bit: 300 is 44, below 250
	EXPECT_TRUE(log.empty());
	queue.clear();
	queue.render(0, 255);
	EXPECT_TRUE(log.empty());
	// The queue does not own its drawables. They outlive clear() and are deleted here.
	for(Recorder* r : drawables) delete r;
}

TEST_F(RenderQueueGL, RemovingMovesTheLastIntoTheGap) {
	RenderQueue queue;
	Recorder a(&log), b(&log), c(&log), absent(&log);
	for(Recorder* r : { &a, &b, &c }) queue.add(r, 1);
	// Neither a drawable that was never added nor one looked for in another queue changes queue 1.
	queue.remove(&absent, 1);
	queue.remove(&a, 2);
	EXPECT_EQ(queue.getQueue(1).size(), 3u);
	// The last entry fills the gap, so { a, b, c } becomes { c, b }. After a removal, an unsorted
	// queue no longer draws in the order of adding.
	queue.remove(&a, 1);
	EXPECT_EQ(queue.getQueue(1), (std::vector<Drawable*> { &c, &b }));
}

TEST_F(RenderQueueGL, WithoutACameraNothingIsDrawnAndThatIsSaidOnce) {
	RenderQueue queue;
	Recorder a(&log);
	// The queue is not empty, so it is the lack of a camera that keeps the log empty.
	queue.add(&a, 0);
	captureOutput();
	queue.render(0, 255);
	queue.render(0, 255);
	std::string out = capturedOutput();
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(out, "Error: Render queue drawn without a camera\n");
}

TEST_F(RenderQueueGL, ModelMatrixAndUserDataReachTheSourceForEachDrawable) {
	// Takes its copies inside draw(), because the automatic values describe the drawable being
	// drawn at that moment. The source hands out a pointer to its data, so each value is copied
	// before the next is asked for.
	struct Probe : Drawable {
		float model[16] = {}, custom[4] = {};
		void draw(RenderState& state) override {
			int components, count;
			const void* data;
			state.getAutoVariables()->getValue(AUTO_MODEL_MATRIX, components, count, data);
			memcpy(model, data, sizeof model);
			state.getAutoVariables()->getValue(AUTO_CUSTOM, components, count, data);
			memcpy(custom, data, sizeof custom);
		}
	} probe;
	Matrix m;
	m.setTranslation(vec3(7, 8, 9));
	probe.setTransform(&m);
	float user[4] = { 1, 2, 3, 4 };
	probe.setUserData(user);
	RenderQueue queue;
	queue.getState().setCamera(&camera);
	queue.add(&probe, 0);
	queue.render(0, 0);
	// The matrix is stored column by column, so the translation (7, 8, 9) is in elements 12 to 14.
	EXPECT_EQ(probe.model[12], 7);
	EXPECT_EQ(probe.model[14], 9);
	EXPECT_EQ(probe.custom[3], 4);
}

TEST_F(RenderQueueGL, SamePassIsNotRebound) {
	Shader* shader = flatShader();
	Material red, green;
	setupPass(red.addPass(), shader, 1, 0, 0);
	setupPass(green.addPass(), shader, 0, 1, 0);
	struct Binder : Drawable {
		// Tells whether culling was still on after binding. The passes turn culling off, and each
		// draw ends by turning it on, so true means that the pass state was not applied again.
		bool cullAfter = false;
		void draw(RenderState& state) override {
			state.bindMaterial(m_material);
			cullAfter = glIsEnabled(GL_CULL_FACE);
			glEnable(GL_CULL_FACE); // behind the render state's back
		}
	} a, b, c;
	a.setMaterial(&red);
	b.setMaterial(&red);
	c.setMaterial(&green);
	RenderQueue queue;
	queue.getState().setCamera(&camera);
	for(Binder* d : { &a, &b, &c }) queue.add(d, 0);
	CallCounter<PFNGLUNIFORMMATRIX4FVPROC, &base_glUniformMatrix4fv> matrices;
	queue.render(0, 0);
	EXPECT_FALSE(a.cullAfter);
	EXPECT_TRUE(b.cullAfter); // the same pass only re-uploads its automatic variables
	EXPECT_FALSE(c.cullAfter);
	// Each draw uploads its transform once, b's included, although its pass was not bound again.
	EXPECT_EQ(matrices.calls(), 3);
	EXPECT_EQ(queue.getState().getCurrentPass(), green.getPass(0));
	// After a reset the next bind applies its pass in full, even if it is the one used last.
	queue.getState().reset();
	EXPECT_EQ(queue.getState().getCurrentPass(), nullptr);
	delete shader;
}

TEST_F(RenderQueueGL, SchemesAndOverridesChooseThePass) {
	Material plain, shadowed, override;
	Pass* plainPass = plain.addPass();
	Pass* defaultPass = shadowed.addPass();
	Pass* shadowPass = shadowed.addPass("shadow");
	Pass* overridePass = override.addPass();
	Pass* overrideShadow = override.addPass("shadow");
	RenderState state;
	// An override replaces the material first, then the scheme picks a pass within the result. A
	// material without that scheme gives its default pass, and null and empty both ask for the
	// default. With no material at all there is no current pass. The cases share one state, so
	// each must also replace what the one before left.
	const struct { const char* scheme; Material* material; Material* over; Pass* expected; } cases[] = {
		{ nullptr, &shadowed, nullptr, defaultPass },
		{ "shadow", &shadowed, nullptr, shadowPass },
		{ "shadow", &plain, nullptr, plainPass },
		{ "nothing has this", &shadowed, nullptr, defaultPass },
		{ "shadow", &plain, &override, overrideShadow },
		{ "", &plain, &override, overridePass },
		{ "", nullptr, nullptr, nullptr },
	};
	for(const auto& t : cases) {
		state.setScheme(t.scheme);
		state.setMaterialOverride(t.over);
		state.bindMaterial(t.material);
		EXPECT_EQ(state.getCurrentPass(), t.expected) << (t.scheme ? t.scheme : "null");
	}
}

TEST_F(RenderQueueGL, TargetsRebindOnlyWhenTheyOrTheViewportChange) {
	FrameBuffer::setScreenSize(WIDTH, HEIGHT);
	// Bound before the counter starts, so that setTarget(nullptr), which means the screen, finds
	// nothing to do.
	FrameBuffer::getScreen()->bind();
	FrameBuffer target(32, 16, Texture::RGBA8, Texture::D24);
	RenderState state;
	CallCounter<PFNGLBINDFRAMEBUFFERPROC, &base_glBindFramebuffer> binds;
	state.setTarget(nullptr);
	EXPECT_EQ(binds.calls(), 0);
	EXPECT_EQ(state.getViewport()[2], WIDTH);
	EXPECT_EQ(state.getViewport()[3], HEIGHT);
	state.setTarget(&target);
	EXPECT_EQ(binds.calls(), 1);
	EXPECT_EQ(FrameBuffer::getCurrent(), &target);
	EXPECT_EQ(state.getViewport()[2], 32);
	// A viewport equal to the target's full size is what it already has, so it costs no bind. The
	// half-width one differs and binds again although the target is the same.
	const int same[4] = { 0, 0, 32, 16 }, half[4] = { 0, 0, 16, 16 };
	state.setTarget(&target, same);
	EXPECT_EQ(binds.calls(), 1);
	state.setTarget(&target, half);
	EXPECT_EQ(binds.calls(), 2);
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 16);
	state.reset();
	EXPECT_EQ(FrameBuffer::getCurrent(), FrameBuffer::getScreen());
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(RenderQueueGL, SceneOfTrianglesRendersIntoAFrameBuffer) {
	Shader* shader = flatShader();
	Material red, green;
	setupPass(red.addPass(), shader, 1, 0, 0);
	setupPass(green.addPass(), shader, 0, 1, 0);
	Scene scene;
	Triangle left, right, hidden;
	left.setMaterial(&red);
	right.setMaterial(&green);
	hidden.setMaterial(&red);
	hidden.setVisible(false);
	SceneNode* group = scene.createNode("group", vec3(16, 32, 0));
	// The left triangle is centred on the group at (16, 32), the right one 32 further along x at
	// (48, 32).
	group->createChild("left")->attach(&left);
	group->createChild("right", vec3(32, 0, 0))->attach(&right);
	scene.createNode("hidden", vec3(32, 48, 0))->attach(&hidden);
	// Derives the nodes' matrices, which the drawables share. Without this step they would not be
	// drawn at the positions set above.
	scene.update();

	FrameBuffer target(64, 64, Texture::RGBA8, Texture::D24);
	RenderQueue queue;
	RenderState& state = queue.getState();
	state.setTarget(&target);
	state.setCamera(&camera);
	glClearColor(0, 0, 0, 1);
	RenderState::clearTarget();
	scene.fillRenderQueue(&queue, &camera, 0, 255);
	queue.render(0, 255);
	// The colours read as red, green, blue and alpha from the highest byte down. The first two
	// pixels are the triangles' centres; the others show the clear colour, one where the hidden
	// triangle would be and one that no triangle covers.
	EXPECT_EQ(readPixel(16, 32), 0xff0000ffu);
	EXPECT_EQ(readPixel(48, 32), 0x00ff00ffu);
	EXPECT_EQ(readPixel(32, 48), 0x000000ffu);
	EXPECT_EQ(readPixel(32, 10), 0x000000ffu);
	state.reset();
	delete shader;
}

TEST_F(RenderQueueGL, CustomAttributesNeedAMaterialAndAKnownName) {
	Shader* shader = flatShader();
	Material material;
	setupPass(material.addPass(), shader, 1, 1, 1);
	Triangle t;
	t.buffer.format.add(VertexAttribute::CUSTOM, VertexAttribute::FLOAT1, 0, "weight");
	t.buffer.format.add(VertexAttribute::CUSTOM, VertexAttribute::FLOAT1, 0, "vertex"); // location 0 counts as missing
	captureOutput();
	// With no material there is no shader to ask, so each of the two attributes gives an error.
	// The second call, with the material set, looks them up by name and reports those it can't
	// find.
	t.bindVertexBuffer(&t.buffer);
	t.setMaterial(&material);
	t.bindVertexBuffer(&t.buffer);
	std::string out = capturedOutput();
	EXPECT_EQ(out,
	          "Error: Custom shader attributes can't be bound before material is set.\n"
	          "Error: Custom shader attributes can't be bound before material is set.\n"
	          "Error: Custom shader attribute 'weight' not found.\n"
	          "Error: Custom shader attribute 'vertex' not found.\n");
	// The failed attributes do not stop the vertex array from being made.
	EXPECT_NE(t.getVertexArray(), 0u);
	RenderState::unbindBuffers();
	delete shader;
}
