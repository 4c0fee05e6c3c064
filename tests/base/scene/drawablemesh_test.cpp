/*
 * Draws small meshes through DrawableMesh and checks the resulting pixels, GL calls, bounds and
 * reference counts. The fixture builds a flat shader, a red and a green material that share it,
 * and a render queue whose state looks through a 64 by 64 camera. One test sends drawables through
 * a scene and the queue; others call draw() directly with the queue's state. Call counters are
 * created just before the code under test, so earlier GL calls are not counted.
 */
#include "printed.h"
#include "renderfixture.h"
#include "base/maths_expect.h"
#include <base/drawablemesh.h>
#include <base/mesh.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <gtest/gtest.h>

using namespace base;
using namespace render_test;

namespace {
class DrawableMeshGL : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		shader = flatShader();
		setupPass(red.addPass(), shader, 1, 0, 0);
		setupPass(green.addPass(), shader, 0, 1, 0);
		queue.getState().setCamera(&camera);
	}
	void TearDown() override {
		// The state is reset while the shader still exists. Errors are drained last, so one raised
		// by either step fails the test that caused it.
		queue.getState().reset();
		delete shader;
		EXPECT_EQ(drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}

	/// Square of side 2 * half in the xy plane, 44-byte vertices, indexed
	static Mesh* square(float half) {
		// The trailing () zeroes all 44 floats, so z and the eight floats after each position stay
		// 0.
		float* v = new float[4 * 11]();
		const float corners[4][2] = { { -half, -half }, { half, -half }, { half, half }, { -half, half } };
		for(int i = 0; i < 4; ++i) {
			v[i * 11] = corners[i][0];
			v[i * 11 + 1] = corners[i][1];
		}
		// Two triangles share the diagonal from corner 0 to corner 2.
		uint16_t* indices = new uint16_t[6] { 0, 1, 2, 0, 2, 3 };
		Mesh* mesh = Mesh::create(4, v, 6, indices);
		// A mesh comes from create() with no references. This one belongs to the caller, who must
		// release() it.
		mesh->addReference();
		return mesh;
	}

	Shader* shader = nullptr;
	Material red, green;
	Camera camera { 64, 64 };
	RenderQueue queue;
};
}

// One unit is one pixel here: the squares cover x 10 to 22 and 42 to 54, y 26 to 38. So (16, 45)
// lies above the red square and (32, 32) in the gap between them. Pixels read as RGBA with red in
// the top byte.
TEST_F(DrawableMeshGL, MeshesRenderIntoAFrameBuffer) {
	Mesh* mesh = square(6);
	DrawableMesh a(mesh, &red, 2), b(mesh, &green, 2);
	b.setInstanceCount(3); // no per-instance data: three copies in one place
	Scene scene;
	scene.createNode("a", vec3(16, 32, 0))->attach(&a);
	scene.createNode("b", vec3(48, 32, 0))->attach(&b);
	scene.update();
	FrameBuffer target(64, 64, Texture::RGBA8, Texture::D24);
	queue.getState().setTarget(&target);
	glClearColor(0, 0, 0, 1);
	RenderState::clearTarget();
	scene.fillRenderQueue(&queue, &camera, 0, 255);
	CallCounter<PFNGLDRAWELEMENTSINSTANCEDPROC, &base_glDrawElementsInstanced> instanced;
	queue.render(0, 255);
	// Drawable a has a single instance and takes the plain call; b draws its three copies with one
	// instanced call.
	EXPECT_EQ(instanced.calls(), 1);
	EXPECT_EQ(readPixel(16, 32), 0xff0000ffu);
	EXPECT_EQ(readPixel(48, 32), 0x00ff00ffu);
	EXPECT_EQ(readPixel(16, 45), 0x000000ffu);
	EXPECT_EQ(readPixel(32, 32), 0x000000ffu);
	// The drawables are locals, so they are taken off their nodes before the scene is destroyed.
	for(SceneNode* n : { scene.getRoot()->getChild(0), scene.getRoot()->getChild(1) }) n->detach(n->getDrawable(0));
	mesh->release();
}

TEST_F(DrawableMeshGL, InstanceCountChoosesTheDrawCall) {
	Mesh* mesh = new Mesh;
	mesh->addReference();
	VertexBuffer* vertices = new VertexBuffer;
	vertices->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	// Every vertex is zero, as this test looks at the calls made and not at pixels. Without an
	// index buffer the mesh goes through the glDrawArrays family.
	vertices->setData(new char[300 * 12](), 300, 12, true);
	mesh->setVertexBuffer(vertices);
	DrawableMesh drawable(mesh, &red);
	const struct { unsigned instances; int instancedCalls; } cases[] = { { 1, 0 }, { 4, 1 }, { 0, 0 } };
	for(const auto& t : cases) {
		drawable.setInstanceCount(t.instances);
		CallCounter<PFNGLDRAWARRAYSINSTANCEDPROC, &base_glDrawArraysInstanced> instanced;
		drawable.draw(queue.getState());
		EXPECT_EQ(instanced.calls(), t.instancedCalls) << t.instances << " instances";
	}
	mesh->release();
}

// The draw must stop before it binds anything, so even the current pass stays null.
TEST_F(DrawableMeshGL, WithoutAMeshNothingIsCalled) {
	DrawableMesh drawable(nullptr, &red, 5);
	EXPECT_EQ(drawable.getQueue(), 5u);
	EXPECT_EQ(drawable.getMaterial(), &red);
	CallCounter<PFNGLBINDVERTEXARRAYPROC, &base_glBindVertexArray> arrays;
	CallCounter<PFNGLUSEPROGRAMPROC, &base_glUseProgram> programs;
	drawable.draw(queue.getState());
	EXPECT_EQ(arrays.calls(), 0);
	EXPECT_EQ(programs.calls(), 0);
	EXPECT_EQ(queue.getState().getCurrentPass(), nullptr);
}

TEST_F(DrawableMeshGL, BoundsFollowTheTransform) {
	Mesh* mesh = square(0.5f);
	DrawableMesh drawable(mesh, &red);
	Matrix m;
	m.setTranslation(vec3(10, 0, 0));
	drawable.setTransform(&m);
	drawable.updateBounds();
	// Corners at -0.5 and 0.5, moved by 10 along x, give 9.5 to 10.5; y and z are unchanged.
	EXPECT_TRUE(nearVec(drawable.getBoundsMin(), vec3(9.5f, -0.5f, 0)));
	EXPECT_TRUE(nearVec(drawable.getBoundsMax(), vec3(10.5f, 0.5f, 0)));
	drawable.setTransform(nullptr);
	mesh->release();
}

TEST_F(DrawableMeshGL, SkinnedMeshWithoutSkeletonShowsTheBindPose) {
	Mesh* mesh = square(1);
	mesh->initSkin(120, 4); // more bones than the usual identity table
	DrawableMesh drawable(mesh, &red);
	drawable.setSkeleton(nullptr);
	drawable.draw(queue.getState());
	int components = 0, count = 0;
	const void* data = nullptr;
	queue.getState().getAutoVariables()->getValue(AUTO_SKIN_MATRICES, components, count, data);
	// This must stop the test on a mismatch: the next check reads the last matrix, 119 * 16 = 1904
	// floats in, which a shorter table would not hold.
	ASSERT_EQ(count, 120);
	const Matrix identity;
	EXPECT_TRUE(nearFloats((const float*)data + 119 * 16, identity, 16));
	mesh->release();
}

TEST_F(DrawableMeshGL, InstanceBuffersAreHeldByReference) {
	Mesh* mesh = square(1);
	DrawableMesh drawable(mesh, &red);
	VertexBuffer* instances = new VertexBuffer;
	instances->format.add(VertexAttribute::CUSTOM, VertexAttribute::FLOAT3, 0, "offset", 1);
	instances->addReference();
	captureOutput();
	drawable.setInstanceBuffer(instances);
	drawable.setInstanceBuffer(instances);
	// The shader has no such attribute, which is reported once although the buffer is set twice.
	EXPECT_EQ(capturedOutput(), "Error: Custom shader attribute 'offset' not found.\n");
	// One reference is the test's and one the drawable's; setting the same buffer again adds none.
	EXPECT_EQ(instances->getReferences(), 2);
	EXPECT_EQ(drawable.getInstanceBuffer(), instances);
	drawable.setInstanceBuffer(nullptr);
	EXPECT_EQ(instances->getReferences(), 1);
	drawable.setInstanceBuffer(instances);
	instances->release(); // the drawable's reference keeps it; its destructor deletes it
	mesh->release();
}
