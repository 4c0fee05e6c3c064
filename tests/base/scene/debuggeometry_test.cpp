#include "printed.h"
#include "renderfixture.h"
#include "base/maths_expect.h"
#include <base/debuggeometry.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <gtest/gtest.h>

using namespace base;

namespace {
class DebugGeometryGL : public GLTest {
	protected:
	void TearDown() override {
		EXPECT_EQ(drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
};

const vec3 points[4] = { vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0) };

struct Quiet {
	Quiet() { captureOutput(); }
	std::string take() { return capturedOutput(); }
};

// A 64 x 64 target seen by a camera of its size, drawn on black; the queue's state is let go with it
struct View {
	FrameBuffer target{64, 64, Texture::RGBA8, Texture::D24};
	RenderQueue queue;
	Camera camera{64, 64};
	View() {
		queue.getState().setTarget(&target);
		queue.getState().setCamera(&camera);
	}
	~View() { queue.getState().reset(); }
	// Cleared and drawn again from what the queue holds
	void render() {
		glClearColor(0, 0, 0, 1);
		RenderState::clearTarget();
		queue.render(10, 10);
	}
	// The queue filled from the scene's queue 10 and drawn
	void draw(Scene& scene) {
		scene.fillRenderQueue(&queue, &camera, 10, 10);
		render();
	}
};
}

TEST(DebugLinesBuilders, SegmentCountsAndColours) {
	DebugGeometryManager manager;
	DebugLines lines(&manager, 1);
	const Quaternion q(vec3(0, 1, 0), 0.3f);
	Matrix m;
	m.setTranslation(vec3(1, 2, 3));
	const BoundingBox box(vec3(-1, -1, -1), vec3(1, 1, 1));
	const struct { const char* name; void (*add)(DebugLines&); size_t vertices; } cases[] = {
		{ "line", [](DebugLines& l) { l.addLine(vec3(), vec3(1, 0, 0), 0); }, 2 },
		{ "strip of 4", [](DebugLines& l) { l.addLineStrip(4, points, 0); }, 6 },
		{ "strip of 1", [](DebugLines& l) { l.addLineStrip(1, points, 0); }, 0 },
		{ "lines of 3", [](DebugLines& l) { l.addLines(3, points, 0); }, 2 },
		{ "cross", [](DebugLines& l) { l.addCross(vec3(), 1, 0); }, 6 },
		{ "circle of 8", [](DebugLines& l) { l.addCircle(vec3(), vec3(0, 1, 0), 2, 8, 0); }, 16 },
		{ "arrow", [](DebugLines& l) { l.addArrow(vec3(), vec3(0, 0, 5), 0); }, 10 },
		{ "box", [](DebugLines& l) { l.addBox(vec3(1, 1, 1), vec3(), 0); }, 24 },
		{ "rotated box", [](DebugLines& l) { l.addBox(vec3(1, 1, 1), vec3(), Quaternion(), 0); }, 24 },
		{ "matrix box", [](DebugLines& l) { l.addBox(vec3(1, 1, 1), Matrix(), 0); }, 24 },
		{ "bounding box", [](DebugLines& l) { l.addBox(BoundingBox(), 0); }, 24 },
		{ "moved bounding box", [](DebugLines& l) { l.addBox(BoundingBox(), Matrix(), 0); }, 24 },
		{ "placed bounding box", [](DebugLines& l) { l.addBox(BoundingBox(), vec3(), Quaternion(), 0); }, 24 },
	};
	for(const auto& t : cases) {
		lines.clear();
		t.add(lines);
		EXPECT_EQ(lines.getVertices().size(), t.vertices) << t.name;
	}

	lines.clear();
	lines.addLine(vec3(), vec3(), 0x102030);
	const uint8_t* c = lines.getVertices()[0].colour;
	EXPECT_EQ(c[0], 16);
	EXPECT_EQ(c[1], 32);
	EXPECT_EQ(c[2], 48);
	EXPECT_EQ(c[3], 255);
	EXPECT_EQ(sizeof(DebugLines::Vertex), 16u);

	lines.clear();
	lines.addCircle(vec3(1, 2, 3), vec3(0, 0, 1), 2, 8, 0);
	const std::vector<DebugLines::Vertex>& v = lines.getVertices();
	EXPECT_TRUE(nearVec(v.back().position, v.front().position, 1e-5f));
	EXPECT_NEAR((v[0].position - vec3(1, 2, 3)).length(), 2, 1e-5f);
	EXPECT_TRUE(nearVec(v[2].position, v[1].position)); // segments join

	lines.clear();
	lines.addBox(box, vec3(), q, 0);
	lines.clear();
	lines.addBox(box, m, 0xffffff);
	EXPECT_TRUE(nearVec(lines.getVertices()[0].position, vec3(0, 1, 2))); // corner 0 moved
	EXPECT_TRUE(nearVec(lines.getVertices()[1].position, vec3(2, 1, 2))); // corner 1: x at the maximum

	lines.clear();
	lines.addTransform(m, 2);
	EXPECT_TRUE(nearVec(lines.getVertices()[1].position, vec3(3, 2, 3)));
	EXPECT_EQ(lines.getVertices()[3].colour[1], 255);
}

TEST(DebugLinesBuilders, AccumulatedLinesAreBounded) {
	DebugGeometryManager manager;
	DebugLines lines(&manager, 3);
	Quiet quiet;
	for(size_t i = 0; i < DebugLines::MAX_VERTICES / 2 + 10; ++i) lines.addLine(vec3(), vec3(1, 0, 0), 0);
	EXPECT_EQ(quiet.take(), "Debug Error: DebugLines full, further lines dropped\n");
	EXPECT_EQ(lines.getVertices().size(), DebugLines::MAX_VERTICES);
}

TEST(DebugLinesBuilders, WithoutAManagerLinesCollectButAreNeverDrawn) {
	// A scene of an earlier case may have left the manager made for scenes
	delete DebugGeometryManager::getInstance();
	ASSERT_EQ(DebugGeometryManager::getInstance(), nullptr);
	Quiet quiet;
	{
		DebugLines lines(2);
		lines.addLine(vec3(), vec3(1, 1, 1), 0);
		EXPECT_EQ(lines.getVertices().size(), 2u);
	}
	EXPECT_EQ(quiet.take(), "Debug Error: DebugGeometryManager does not exist\n");
}

TEST(DebugLinesBuilders, ObjectsThatDieBeforeTheUpdateAreReported) {
	DebugGeometryManager manager;
	delete new DebugLines(&manager, 1);
	Quiet quiet;
	manager.update();
	manager.update();
	EXPECT_EQ(quiet.take(), "Error: DebugLines probably not static.\n");
	EXPECT_EQ(manager.getRegisteredCount(), 0u);
}

TEST(DebugLinesBuilders, LinesOutlivingTheManagerForgetIt) {
	DebugLines* kept = nullptr;
	DebugLines* pending = nullptr;
	{
		DebugGeometryManager manager;
		kept = new DebugLines(&manager, 3);
		manager.update();
		pending = new DebugLines(&manager, 3);
	}
	kept->addLine(vec3(), vec3(1, 0, 0), 0);
	kept->update();
	delete kept; // the leak checker and address sanitizer watch the drawables
	delete pending;
}

// The manager made for scenes when there is none is made once: a manager of a test or a tool stands
// in for it while it lives, and then the first one serves again instead of a second being made
TEST(DebugLinesBuilders, TheManagerMadeForScenesServesAgainAfterAnother) {
	EXPECT_EQ(DebugGeometryManager::createSceneNode(nullptr, 10, true), nullptr);
	DebugGeometryManager* made = DebugGeometryManager::getInstance();
	ASSERT_NE(made, nullptr);
	{
		DebugGeometryManager own;
		EXPECT_EQ(DebugGeometryManager::getInstance(), &own);
	}
	DebugGeometryManager::createSceneNode(nullptr, 10, true);
	EXPECT_EQ(DebugGeometryManager::getInstance(), made);
	delete made;
	EXPECT_EQ(DebugGeometryManager::getInstance(), nullptr);
}

TEST_F(DebugGeometryGL, LineLifetimesFollowTheMode) {
	DebugGeometryManager manager;
	Scene scene;
	DebugGeometrySceneNode* node = DebugGeometryManager::addToScene(&scene, 10, false);
	ASSERT_NE(node, nullptr);
	EXPECT_STREQ(node->getName(), "Debug Geometry");
	DebugLines once(&manager, 1), latest(&manager, 2), all(&manager, 3);
	manager.update();
	EXPECT_EQ(node->getDrawableCount(), 3u);
	EXPECT_EQ(once.getDrawable()->getQueue(), 10u);
	EXPECT_EQ(once.getDrawable()->getMaterial(), DebugGeometryManager::getDefaultMaterial());

	// Lines added in frames 0 and 1 only; counts seen after each frame's update
	const int expected[4][3] = { { 2, 2, 2 }, { 2, 2, 4 }, { 0, 2, 4 }, { 0, 2, 4 } };
	for(int frame = 0; frame < 4; ++frame) {
		if(frame < 2) {
			for(DebugLines* l : { &once, &latest, &all }) l->addLine(vec3(), vec3(1, 0, 0), 0xff0000);
		}
		manager.update();
		EXPECT_EQ(once.getDrawable()->getVertexCount(), expected[frame][0]) << "frame " << frame;
		EXPECT_EQ(latest.getDrawable()->getVertexCount(), expected[frame][1]) << "frame " << frame;
		EXPECT_EQ(all.getDrawable()->getVertexCount(), expected[frame][2]) << "frame " << frame;
	}
	all.clear();
	EXPECT_EQ(all.getDrawable()->getVertexCount(), 0);
	manager.setVisible(false);
	EXPECT_FALSE(node->isVisible());
	manager.setQueue(12);
	EXPECT_EQ(all.getDrawable()->getQueue(), 12u);
}

TEST_F(DebugGeometryGL, LinesAreDrawnWithTheBuiltInShader) {
	DebugGeometryManager manager;
	Scene scene;
	DebugGeometryManager::addToScene(&scene, 10, false);
	DebugLines lines(&manager, 1);
	manager.update();
	lines.addLine(vec3(0, 20.5f, 0), vec3(64, 20.5f, 0), 0x00ff00);
	lines.addBox(vec3(10, 10, 0), vec3(32.5f, 40.5f, 0), 0x0000ff);
	manager.update();
	scene.update();

	View view;
	view.draw(scene);
	EXPECT_EQ(readPixel(32, 20), 0x00ff00ffu);
	EXPECT_EQ(readPixel(22, 40), 0x0000ffffu); // the box's left edge
	EXPECT_EQ(readPixel(32, 40), 0x000000ffu);

	manager.update(); // mode 1: nothing added, nothing shown
	view.render();
	EXPECT_EQ(readPixel(32, 20), 0x000000ffu);
}

// Switched off, the lines stay off in a scene made afterwards (a restarted game builds a new one), and
// nothing is drawn until they are switched on again
TEST_F(DebugGeometryGL, HiddenLinesStayHiddenInLaterScenes) {
	DebugGeometryManager manager;
	EXPECT_TRUE(manager.isVisible());
	manager.setVisible(false);
	EXPECT_FALSE(manager.isVisible());
	Scene scene;
	DebugGeometrySceneNode* node = DebugGeometryManager::addToScene(&scene, 10, false);
	ASSERT_NE(node, nullptr);
	EXPECT_FALSE(node->isVisible());
	DebugLines lines(&manager, 3);
	manager.update();
	lines.addLine(vec3(0, 20.5f, 0), vec3(64, 20.5f, 0), 0x00ff00);
	manager.update();
	scene.update();

	View view;
	view.draw(scene);
	EXPECT_EQ(readPixel(32, 20), 0x000000ffu);
	manager.setVisible(true);
	EXPECT_TRUE(node->isVisible());
	scene.update();
	view.draw(scene);
	EXPECT_EQ(readPixel(32, 20), 0x00ff00ffu);
}
