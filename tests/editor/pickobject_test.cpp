#include "editor/sceneeditor.h"
#include "base/scene/renderfixture.h"
#include <base/framebuffer.h>
#include <base/scene.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace render_test;

namespace {

class PickObjectTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		shader = flatShader();
		setupPass(solid.addPass(), shader, 1, 1, 1);
		setupPass(glass.addPass(), shader, 0, 0, 1);
		glass.getPass(0)->state.depthWrite = false;
		aim(WIDTH, HEIGHT);
		editor = new editor::SceneEditor();
		editor->setScene(&scene, &camera);
	}
	void TearDown() override {
		delete editor;
		// Triangles free their buffers while the context lives
		scene.getRoot()->deleteChildren();
		triangles.clear();
		delete shader;
		GLTest::TearDown();
	}
	/// Camera 20 units up the z axis looking at the origin, for a view of that size
	void aim(int width, int height) {
		camera = base::Camera(60.f, (float)width / height, 1.f, 100.f);
		camera.lookAt(vec3(0, 0, 20), vec3());
		camera.updateFrustum();
	}
	/// A node under parent (the scene root by default) with a triangle around position
	base::SceneNode* add(const vec3& position, base::Material* material = nullptr, base::SceneNode* parent = nullptr) {
		base::SceneNode* node = (parent ? parent : scene.getRoot())->createChild("node", position);
		triangles.emplace_back(new Triangle());
		triangles.back()->setMaterial(material ? material : &solid);
		node->attach(triangles.back().get());
		return node;
	}
	base::SceneNode* pick(int x, int y) {
		scene.update();
		return editor::pickObject(editor, Point(x, y));
	}
	/// Window pixel (y up) of a world point
	Point pixelOf(const vec3& world) {
		vec3 p = camera.project(world, base::Game::getSize());
		return Point((int)p.x, (int)p.y);
	}

	base::Shader* shader = nullptr;
	base::Material solid, glass;
	base::Camera camera;
	base::Scene scene;
	editor::SceneEditor* editor = nullptr;
	std::vector<std::unique_ptr<Triangle>> triangles;
};

}

TEST_F(PickObjectTest, NearestOfManyDrawablesAcrossBatches) {
	// 600 triangles over the centre, further away the later they come, but two nearer than all:
	// one in the second batch of 255, one in the third
	std::vector<base::SceneNode*> nodes;
	for(int i = 0; i < 600; ++i) nodes.push_back(add(vec3(0, 0, -0.01f * i)));
	nodes[300]->setPosition(vec3(0, 0, 2));
	nodes[520]->setPosition(vec3(0, 0, 1));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nodes[300]);
	// A later batch replaces the hit only where it is nearer
	nodes[520]->setPosition(vec3(0, 0, 3));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nodes[520]);
	nodes[3]->setPosition(vec3(0, 0, 4));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nodes[3]);
	ASSERT_TRUE(editor->getPickBuffer());
	EXPECT_EQ(editor->getPickBuffer()->getWidth(), WIDTH);
	EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
	// The screen is bound again afterwards
	EXPECT_EQ(base::FrameBuffer::getCurrent(), base::FrameBuffer::getScreen());
}

TEST_F(PickObjectTest, EqualDepthsGoToTheLaterDrawable) {
	// Indices 10 and 300 lie in different batches, 20 and 30 in one
	std::vector<base::SceneNode*> nodes;
	for(int i = 0; i < 320; ++i) nodes.push_back(add(vec3(0, 0, -5)));
	nodes[10]->setPosition(vec3(0, 0, 1));
	nodes[300]->setPosition(vec3(0, 0, 1));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nodes[300]);
	nodes[300]->setPosition(vec3(0, 0, -5));
	nodes[20]->setPosition(vec3(0, 0, 1));
	nodes[30]->setPosition(vec3(0, 0, 1));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nodes[30]);
}

TEST_F(PickObjectTest, OnlyVisibleDepthWritingDrawablesBelowTheRootArePicked) {
	base::SceneNode* back = add(vec3(0, 0, -2));
	// Nearer, but each of them is left out
	add(vec3(0, 0, 2), &glass);
	base::SceneNode* hidden = add(vec3(0, 0, 3));
	hidden->setVisible(false);
	base::SceneNode* insideHidden = add(vec3(0, 0, 0), nullptr, hidden);
	insideHidden->setPosition(vec3(0, 0, 1));
	Triangle onRoot;
	onRoot.setMaterial(&solid);
	scene.getRoot()->attach(&onRoot);
	base::SceneNode* hiddenDrawable = add(vec3(0, 0, 4));
	hiddenDrawable->getDrawable(0)->setVisible(false);
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), back);
	scene.getRoot()->detach(&onRoot);

	// A child is found inside its parent's transform
	base::SceneNode* parent = add(vec3(-5, 0, 0));
	base::SceneNode* child = add(vec3(0, 0, 0), nullptr, parent);
	child->setPosition(vec3(0, -4, 1));
	scene.update();
	Point under = pixelOf(vec3(-5, -4, 1));
	EXPECT_EQ(pick(under.x, under.y), child);
}

TEST_F(PickObjectTest, NothingUnderTheMouseOrNoSceneGivesNull) {
	add(vec3(0, 0, 0));
	EXPECT_EQ(pick(1, 1), nullptr);           // a corner the triangle does not reach
	EXPECT_EQ(pick(-1, 5), nullptr);          // outside the window
	EXPECT_EQ(pick(WIDTH, 5), nullptr);
	EXPECT_NE(pick(WIDTH / 2, HEIGHT / 2), nullptr);
	editor->setScene(nullptr, &camera);
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nullptr);
	editor->setScene(&scene, nullptr);
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), nullptr);
}

TEST_F(PickObjectTest, ThePickBufferFollowsTheWindowSize) {
	base::SceneNode* node = add(vec3(0, 0, 0));
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), node);
	base::FrameBuffer* first = editor->getPickBuffer();
	ASSERT_TRUE(first);
	EXPECT_EQ(pick(WIDTH / 2, HEIGHT / 2), node);
	EXPECT_EQ(editor->getPickBuffer(), first);   // kept while the size stays

	// A wider window: the triangle moved to a spot beyond the old buffer's edge
	const int width = 160, height = 96;
	base::Game::getWindow()->resized(Point(width, height));
	aim(width, height);
	node->setPosition(vec3(8, 0, 0));
	scene.update();
	Point at = pixelOf(vec3(8, 0, 0));
	ASSERT_GT(at.x, WIDTH + 10);
	EXPECT_EQ(pick(at.x, at.y), node);
	ASSERT_TRUE(editor->getPickBuffer());
	EXPECT_EQ(editor->getPickBuffer()->getWidth(), width);
	EXPECT_EQ(editor->getPickBuffer()->getHeight(), height);
	EXPECT_EQ(pick(at.x, 2), nullptr);
	base::Game::getWindow()->resized(Point(WIDTH, HEIGHT));
}
