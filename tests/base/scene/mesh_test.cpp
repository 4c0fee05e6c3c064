/*
 * Builds meshes from small hand-written buffers and checks attribute offsets, bounds, index
 * widths, reference counts and software skinning. Helpers make the vertex and skin buffers and a
 * skeleton of two bones. A mesh reads positions and normals straight from its buffer's memory,
 * using offsets counted in floats, so most tests need no GL context. The last test uses the GL
 * fixture because Mesh::create() also uploads.
 */
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/skeleton.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"
#include "glfixture.h"
#include <initializer_list>

using namespace base;

namespace {
typedef VertexAttribute VA;


/// A vertex buffer of the given attributes holding its own copy of the floats.
VertexBuffer* floatBuffer(std::initializer_list<std::pair<VA::Semantic, VA::Format>> attributes, std::initializer_list<float> data) {
	VertexBuffer* vb = new VertexBuffer();
	for(const auto& a : attributes) vb->format.add(a.first, a.second);
	size_t stride = vb->format.getStride();
	// The list's storage ends with the calling statement, so the buffer needs memory that lasts.
	float* copy = new float[data.size()];
	std::copy(data.begin(), data.end(), copy);
	// The vertex count is total bytes over stride: 15 floats with a 20-byte stride give 60 / 20 =
	// 3.
	vb->setData(copy, data.size() * 4 / stride, stride, true);
	return vb;
}

/// Two bones side by side at (0, 0, 0) and (10, 0, 0), rest pose built and matrices current.
struct TwoBones {
	Skeleton skeleton;
	TwoBones() {
		skeleton.addBone(nullptr, "left");
		Matrix m;
		m.setTranslation(vec3(10, 0, 0));
		skeleton.addBone(nullptr, "right", m);
		// The rest pose comes first, because skin matrices express movement away from it; straight
		// after this they leave vertices where they are.
		skeleton.buildRestPose();
		skeleton.updateSkinMatrices();
	}
};

/// Skin buffer of two weights (floats) then two bone indices (shorts) per vertex.
VertexBuffer* skinBuffer(const std::vector<float>& weights, const std::vector<int16_t>& indices) {
	VertexBuffer* vb = new VertexBuffer();
	vb->format.add(VA::SKINWEIGHT, VA::FLOAT2);
	vb->format.add(VA::SKININDEX, VA::SHORT2);
	size_t vertices = weights.size() / 2;
	// A null source allocates the space without filling it. A vertex takes 12 bytes: 8 for two
	// float weights, then 4 for two short indices.
	vb->copyData(nullptr, vertices, 12);
	char* data = (char*)vb->getData();
	for(size_t v = 0; v < vertices; ++v) {
		memcpy(data + v * 12, &weights[v * 2], 8);
		memcpy(data + v * 12 + 8, &indices[v * 2], 4);
	}
	return vb;
}
}

TEST(Mesh, NewMeshIsEmpty) {
	Mesh mesh;
	EXPECT_EQ(0, mesh.getVertexCount());
	EXPECT_EQ(0, mesh.getIndexCount());
	EXPECT_EQ(0, mesh.getPrimitive());
	EXPECT_EQ(0, mesh.getWeightsPerVertex());
	EXPECT_EQ(vec3(), mesh.getBounds().min);
	EXPECT_EQ(vec3(), mesh.getBounds().max);
	mesh.calculateBounds();
	// The box starts inside out, so the first point added would replace both corners. With no
	// vertices it stays that way, unlike the zero box of a mesh whose bounds were not calculated.
	EXPECT_EQ(vec3(1e37f), mesh.getBounds().min);
	EXPECT_EQ(vec3(-1e37f), mesh.getBounds().max);
	EXPECT_EQ(nullptr, mesh.getVertexPosition(0));
}

// Offsets count floats, and -1 means the attribute is absent. In the second case two texture
// floats and a four-byte colour put the position at 3 and the normal at 6. In the third the first
// of two VERTEX entries wins, and in the last a NONE format counts as absent.
TEST(Mesh, AttributeOffsetsFromFormat) {
	struct Case {
		std::initializer_list<std::pair<VA::Semantic, VA::Format>> format;
		int position, normal, tangent;
	} cases[] = {
		{{{VA::VERTEX, VA::FLOAT3}, {VA::NORMAL, VA::FLOAT3}, {VA::TANGENT, VA::FLOAT3}}, 0, 3, 6},
		{{{VA::TEXCOORD, VA::FLOAT2}, {VA::COLOUR, VA::UBYTE4N}, {VA::VERTEX, VA::FLOAT3}, {VA::NORMAL, VA::FLOAT3}}, 3, 6, -1},
		{{{VA::NORMAL, VA::FLOAT3}, {VA::VERTEX, VA::FLOAT3}, {VA::VERTEX, VA::FLOAT2}}, 3, 0, -1},
		{{{VA::VERTEX, VA::NONE}, {VA::TEXCOORD, VA::FLOAT2}}, -1, -1, -1},
	};
	for(const Case& c : cases) {
		Mesh mesh;
		VertexBuffer* vb = new VertexBuffer();
		for(const auto& a : c.format) vb->format.add(a.first, a.second);
		mesh.setVertexBuffer(vb);
		EXPECT_EQ(c.position, mesh.getPositionOffset());
		EXPECT_EQ(c.normal, mesh.getNormalOffset());
		EXPECT_EQ(c.tangent, mesh.getTangentOffset());
	}
}

TEST(Mesh, BoundsOfPositions) {
	Mesh mesh;
	// Texture coordinates first, so positions start two floats in
	mesh.setVertexBuffer(floatBuffer({{VA::TEXCOORD, VA::FLOAT2}, {VA::VERTEX, VA::FLOAT3}},
		{9, 9, 1, -2, 3,  9, 9, -4, 5, 0,  9, 9, 2, 2, 2}));
	EXPECT_EQ(3, mesh.getVertexCount());
	const BoundingBox& box = mesh.calculateBounds();
	// Each axis is taken on its own: x runs over 1, -4, 2, y over -2, 5, 2 and z over 3, 0, 2.
	EXPECT_EQ(vec3(-4, -2, 0), box.min);
	EXPECT_EQ(vec3(2, 5, 3), box.max);
	EXPECT_EQ(-4, mesh.getVertexPosition(1)[0]);

	// No position attribute: nothing to read, the box stays empty
	Mesh flat;
	flat.setVertexBuffer(floatBuffer({{VA::TEXCOORD, VA::FLOAT2}}, {1, 2, 3, 4}));
	flat.calculateBounds();
	EXPECT_FALSE(flat.getBounds().isValid());
	EXPECT_EQ(nullptr, flat.getVertexPosition(0));
}

TEST(Mesh, IndexWidths) {
	// The same 24 bytes hold 24, 12 or 6 indices, depending on the width.
	struct Case { IndexBuffer::IndexType type; int count; } cases[] = {{IndexBuffer::I8, 24}, {IndexBuffer::I16, 12}, {IndexBuffer::I32, 6}};
	for(const Case& c : cases) {
		Mesh mesh;
		mesh.setVertexBuffer(floatBuffer({{VA::VERTEX, VA::FLOAT3}, {VA::NORMAL, VA::FLOAT3}}, {0, 0, 0, 0, 0, 1,  7, 8, 9, 1, 0, 0}));
		IndexBuffer* ib = new IndexBuffer(c.type);
		ib->copyData(nullptr, 24);
		// All other indices must name vertex 0. The single byte set below is the low byte of its
		// index on a little-endian machine, so it reads as 1 at any width.
		memset(ib->getData(), 0, 24);
		// The third index names vertex 1 at every width
		((char*)ib->getData())[2 * ib->getIndexSize()] = 1;
		mesh.setIndexBuffer(ib);
		EXPECT_EQ(c.count, mesh.getIndexCount());
		EXPECT_EQ(1, mesh.getIndex(2));
		// Index 2 leads to vertex 1, whose position is (7, 8, 9) and normal (1, 0, 0); index 0
		// leads to vertex 0 with normal (0, 0, 1).
		EXPECT_EQ(8, mesh.getIndexedPosition(2)[1]);
		EXPECT_EQ(1, mesh.getIndexedNormal(2)[0]);
		EXPECT_EQ(1, mesh.getIndexedNormal(0)[2]);
	}
}

TEST(Mesh, ReferencesSharedBuffers) {
	VertexBuffer* vb = floatBuffer({{VA::VERTEX, VA::FLOAT3}}, {1, 2, 3});
	IndexBuffer* ib = new IndexBuffer();
	// The test holds its own references, so the buffers can still be inspected after the meshes
	// let go.
	vb->addReference();
	ib->addReference();
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vb);
	mesh->setIndexBuffer(ib);
	mesh->setSkinBuffer(nullptr);
	mesh->setPrimitive(Mesh::LINES);
	EXPECT_EQ(2, vb->getReferences());

	Mesh* copy = new Mesh(*mesh);
	// The holders are now the test, the mesh and its copy. The copy shares the buffers but starts
	// with no references to itself.
	EXPECT_EQ(3, vb->getReferences());
	EXPECT_EQ(Mesh::LINES, copy->getPrimitive());
	EXPECT_EQ(0, copy->getReferences());
	// Moving hands the references over without counting again, so deleting the emptied copy leaves
	// the count at 3.
	Mesh moved(std::move(*copy));
	EXPECT_EQ(nullptr, copy->getVertexBuffer());
	EXPECT_EQ(vb, moved.getVertexBuffer());
	EXPECT_EQ(0, moved.getPositionOffset());
	delete copy;
	EXPECT_EQ(3, vb->getReferences());

	Mesh* clone = mesh->clone();
	// A clone shares the index buffer, held now by the test, mesh, moved and clone, but has a
	// vertex buffer of its own.
	EXPECT_EQ(4, ib->getReferences());
	EXPECT_NE(vb, clone->getVertexBuffer());
	EXPECT_EQ(3, vb->getReferences());
	EXPECT_EQ(0, clone->getPrimitive());
	EXPECT_EQ(1, clone->getVertexCount());
	EXPECT_FALSE(clone->getVertexBuffer()->isCreated());
	// Writing through the clone must not reach the source's vertices.
	clone->getVertexPosition(0)[0] = 50;
	EXPECT_EQ(1, mesh->getVertexPosition(0)[0]);
	clone->addReference();
	// release() returns the references left and deletes the mesh at 0, so clone must not be used
	// after this.
	EXPECT_EQ(0, clone->release());

	mesh->addReference()->addReference();
	EXPECT_EQ(1, mesh->release());
	EXPECT_EQ(0, mesh->release());
	// The mesh is gone; what remains is the test's reference and the one held by moved.
	EXPECT_EQ(2, vb->getReferences());
	EXPECT_EQ(2, ib->getReferences());
	EXPECT_EQ(1, vb->release());
	EXPECT_EQ(1, ib->release());
}

TEST(Mesh, SkinBoneNames) {
	Mesh mesh;
	mesh.initSkin(3, 2);
	EXPECT_EQ(3, mesh.getSkinBoneCount());
	EXPECT_EQ(2, mesh.getWeightsPerVertex());
	mesh.setSkinBoneName(0, "hip");
	// A second name for the same bone replaces the first.
	mesh.setSkinBoneName(0, "spine");
	mesh.setSkinBoneName(2, nullptr);
	EXPECT_STREQ("spine", mesh.getSkinBoneName(0));
	EXPECT_EQ(nullptr, mesh.getSkinBoneName(1));
	EXPECT_EQ(nullptr, mesh.getSkinBoneName(2));
	// Valid bones are 0 to 2; an index outside gives null, as does an unnamed bone.
	EXPECT_EQ(nullptr, mesh.getSkinBoneName(3));
	EXPECT_EQ(nullptr, mesh.getSkinBoneName(-1));
	Mesh copy(mesh);
	EXPECT_STREQ("spine", copy.getSkinBoneName(0));
	// Setting up the skin again drops the old names.
	mesh.initSkin(1, 1);
	EXPECT_EQ(nullptr, mesh.getSkinBoneName(0));
}

TEST(Mesh, SoftwareSkinWeighsBones) {
	TwoBones bones;
	Mesh mesh;
	mesh.setVertexBuffer(floatBuffer({{VA::VERTEX, VA::FLOAT3}}, {1, 0, 0,  9, 0, 0,  5, 5, 0,  2, 2, 2,  3, 3, 3}));
	// Skin bone 0 is "right", 1 is "left". Vertex 2 blends both; vertex 3 names a bone past the
	// skin (bad data), which is skipped; vertex 4 stops at its first weight, which is 0
	mesh.setSkinBuffer(skinBuffer({1, 0,  1, 0,  0.5f, 0.5f,  0.5f, 0.5f,  0, 1}, {1, 0,  0, 0,  0, 1,  5, 1,  0, 0}));
	mesh.initSkin(2, 2);
	mesh.setSkinBoneName(0, "right");
	mesh.setSkinBoneName(1, "left");
	// Maps skin bones to skeleton bones: skin bone 0, "right", is skeleton bone 1, and skin bone
	// 1, "left", is skeleton bone 0.
	int map[2] = {1, 0};
	// The skinned positions go into a clone, so each applySkin() starts from the untouched source
	// and results do not build up.
	Mesh* target = mesh.clone();

	// At rest fully weighted vertices stay where they are
	mesh.applySkin(&bones.skeleton, map, target);
	EXPECT_TRUE(nearVec(vec3(1, 0, 0), at(target->getVertexPosition(0))));
	EXPECT_TRUE(nearVec(vec3(5, 5, 0), at(target->getVertexPosition(2))));
	// Half the weight is on the skipped bone and is not made up for, so (2, 2, 2) shrinks to (1,
	// 1, 1).
	EXPECT_TRUE(nearVec(vec3(1, 1, 1), at(target->getVertexPosition(3))));
	// Nothing is added for this vertex, so it ends at the origin although its second weight is 1.
	EXPECT_TRUE(nearVec(vec3(), at(target->getVertexPosition(4))));

	// The position is relative to the rest pose: vertices of "right" move 4 up and keep their x.
	bones.skeleton.getBone(1)->setPosition(vec3(0, 4, 0));
	// Without this update applySkin() would still use the rest matrices.
	bones.skeleton.updateSkinMatrices();
	mesh.applySkin(&bones.skeleton, map, target);
	EXPECT_TRUE(nearVec(vec3(1, 0, 0), at(target->getVertexPosition(0))));
	EXPECT_TRUE(nearVec(vec3(9, 4, 0), at(target->getVertexPosition(1))));
	// Half of (5, 9, 0) from the moved bone plus half of (5, 5, 0) from the still one gives (5, 7,
	// 0).
	EXPECT_TRUE(nearVec(vec3(5, 7, 0), at(target->getVertexPosition(2))));
	EXPECT_TRUE(nearVec(vec3(1, 1, 1), at(target->getVertexPosition(3))));
	// The source keeps its positions
	EXPECT_TRUE(nearVec(vec3(9, 0, 0), at(mesh.getVertexPosition(1))));
	delete target;
}

class MeshGL : public GLTest {};

TEST_F(MeshGL, CreateUploadsInterleavedVertices) {
	// Zeroed storage of 11 floats per vertex, so just the values set below differ from 0.
	float* vertices = new float[3 * 11]();
	vertices[0] = -1;
	vertices[11 + 1] = 2;
	vertices[22 + 2] = 3;
	vertices[22 + 9] = 0.5f; // texture coordinate, not a position
	uint16_t* indices = new uint16_t[3]{0, 1, 2};
	Mesh* mesh = Mesh::create(3, vertices, 3, indices, Mesh::TRIANGLE_STRIP);
	// The mesh comes back with no references, so the test may delete it directly.
	EXPECT_EQ(0, mesh->getReferences());
	EXPECT_EQ(44u, mesh->getVertexBuffer()->getStride());
	EXPECT_EQ(3, mesh->getVertexCount());
	EXPECT_EQ(3, mesh->getIndexCount());
	EXPECT_EQ(Mesh::TRIANGLE_STRIP, mesh->getPrimitive());
	EXPECT_EQ(3, mesh->getNormalOffset());
	EXPECT_EQ(6, mesh->getTangentOffset());
	EXPECT_TRUE(mesh->getVertexBuffer()->isCreated());
	EXPECT_TRUE(mesh->getIndexBuffer()->isCreated());
	// The vertices are (-1, 0, 0), (0, 2, 0) and (0, 0, 3); create() has already worked out their
	// box.
	EXPECT_EQ(vec3(-1, 0, 0), mesh->getBounds().min);
	EXPECT_EQ(vec3(0, 2, 3), mesh->getBounds().max);
	delete mesh;
	// Checked after the delete, so errors from freeing the buffers count too.
	EXPECT_EQ(0, base::drainGLErrors(__FILE__, __LINE__));
}
