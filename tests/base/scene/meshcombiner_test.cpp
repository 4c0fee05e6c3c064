/*
 * Checks how MeshCombiner merges instances of meshes into one: the index width it picks, how
 * transforms act on points and on directions, the bytes an instance gives to a custom attribute,
 * and what null, empty and cleared input do. The cases add small meshes whose vertex positions are
 * known, build into a target mesh and read the values back from it. Source meshes carry a
 * reference held by the test, which gives it back with release() at the end. The last case runs on
 * the GL fixture because it expects created buffers.
 */
#include <base/meshcombiner.h>
#include <base/mesh.h>
#include <base/shapes.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"
#include "glfixture.h"
#include <cmath>
#include <cstring>

using namespace base;

namespace {
typedef VertexAttribute VA;

/// A mesh of count vertices (position i, 0, 0, normal +x) and one triangle (0, 1, 2).
/// Held by the test; release when done.
Mesh* lineMesh(int count, bool custom = false) {
	VertexBuffer* vb = new VertexBuffer();
	vb->format.add(VA::VERTEX, VA::FLOAT3);
	vb->format.add(VA::NORMAL, VA::FLOAT3);
	vb->format.add(VA::TEXCOORD, VA::FLOAT2);
	if(custom) vb->format.add(VA::CUSTOM, VA::UBYTE4, "colour");
	unsigned stride = vb->format.getStride();
	// The stride is 32 bytes, or 36 with the custom colour. The loop fills the first 32 of each
	// vertex, and the trailing () leaves the colour bytes zero.
	char* data = new char[stride * count]();
	for(int i = 0; i < count; ++i) {
		float v[8] = { (float)i, 0, 0, 1, 0, 0, 0.5f, 0.25f };
		memcpy(data + i * stride, v, sizeof(v));
	}
	vb->setData(data, count, stride, true);
	uint16_t* indices = new uint16_t[3] { 0, 1, 2 };
	IndexBuffer* ib = new IndexBuffer(IndexBuffer::I16);
	ib->setIndexData(indices, 3, true);
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vb);
	mesh->setIndexBuffer(ib);
	return mesh->addReference();
}

}

TEST(MeshCombiner, IndexWidthFollowsVertexCount) {
	// The width goes by the total vertex count: up to 255 gives I8, up to 65535 gives I16, and
	// more gives I32. So 256 vertices take 16 bits although their highest index, 255, would fit in
	// 8. Instances count too: 2 x 100 stays at I8, 3 x 100 does not.
	struct Case { int vertices, instances; IndexBuffer::IndexType type; } cases[] = {
		{ 100, 2, IndexBuffer::I8 }, { 255, 1, IndexBuffer::I8 }, { 256, 1, IndexBuffer::I16 }, { 100, 3, IndexBuffer::I16 },
		{ 65535, 1, IndexBuffer::I16 }, { 65536, 1, IndexBuffer::I32 }, { 100, 700, IndexBuffer::I32 },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.vertices * c.instances);
		Mesh* mesh = lineMesh(c.vertices);
		MeshCombiner combiner;
		for(int i = 0; i < c.instances; ++i) combiner.add(mesh, Matrix());
		Mesh target;
		combiner.build(&target);
		EXPECT_EQ(target.getVertexCount(), c.vertices * c.instances);
		EXPECT_EQ(target.getIndexBuffer()->getIndexType(), c.type);
		EXPECT_EQ(target.getIndexCount(), 3 * c.instances);
		// The last instance's indices carry the full offset at any width
		int last = c.vertices * (c.instances - 1);
		// With 700 instances of 100 vertices the last offset is 69900 and this index 69902, which
		// a 16-bit index could not hold.
		EXPECT_EQ(target.getIndex(3 * c.instances - 1), last + 2);
		EXPECT_EQ(target.getIndex(3 * c.instances - 3), last);
		// Building keeps the instances, so the same combiner can be built again.
		EXPECT_FALSE(combiner.isEmpty());
		mesh->release();
	}
}

TEST(MeshCombiner, TransformsPointsAndDirectionsApart) {
	Mesh* first = lineMesh(3);
	Mesh* second = lineMesh(4);
	MeshCombiner combiner;
	combiner.add(first, Matrix());
	combiner.add(second, vec3(10, 0, 0), Quaternion(vec3(0, 1, 0), (float)M_PI / 2));
	Mesh target;
	combiner.build(&target);
	ASSERT_EQ(target.getVertexCount(), 7);
	// Indices of the second instance start after the first mesh's vertices
	int expected[] = { 0, 1, 2, 3, 4, 5 };
	for(int k = 0; k < 6; ++k) EXPECT_EQ(target.getIndex(k), expected[k]);
	EXPECT_TRUE(nearVec(at(target.getVertexPosition(2)), vec3(2, 0, 0)));
	// Rotating +x by 90 degrees about y gives -z, then the move
	EXPECT_TRUE(nearVec(at(target.getVertexPosition(3 + 2)), vec3(10, 0, -2)));
	// Normals turn with the instance but do not move: +x becomes -z, without the 10 of the
	// translation.
	EXPECT_TRUE(nearVec(at(target.getVertexNormal(3 + 2)), vec3(0, 0, -1)));
	// Texture coordinates are copied as they are
	const VertexAttribute& uv = target.getVertexBuffer()->format.find(VA::TEXCOORD);
	float copied[2];
	// Vertex 5 is the second mesh's vertex 2, and the 8 bytes are its two floats.
	memcpy(copied, (char*)target.getVertexBuffer()->getData() + 5 * target.getVertexBuffer()->getStride() + uv.offset, 8);
	EXPECT_EQ(copied[0], 0.5f);
	EXPECT_EQ(copied[1], 0.25f);
	first->release();
	second->release();
}

TEST(MeshCombiner, CustomAttributeTakesInstanceData) {
	Mesh* mesh = lineMesh(2, true);
	MeshCombiner combiner;
	// The attribute is four bytes long, so only the first four of each array are compared; the 9s
	// after them must not show up in a colour.
	const unsigned char red[16] = { 255, 0, 0, 255, 9, 9, 9, 9 }, blue[16] = { 0, 0, 255, 128 };
	combiner.add(mesh, Matrix(), red);
	combiner.add(mesh, Matrix(), blue);
	Mesh target;
	combiner.build(&target);
	const VertexBuffer* vb = target.getVertexBuffer();
	size_t offset = vb->format.find(VA::CUSTOM).offset;
	// Vertices 0 and 1 come from the red instance, 2 and 3 from the blue one.
	for(int v = 0; v < 4; ++v) {
		const unsigned char* colour = (const unsigned char*)vb->getData() + v * vb->getStride() + offset;
		EXPECT_EQ(memcmp(colour, v < 2 ? red : blue, 4), 0) << v;
	}
	mesh->release();
}

TEST(MeshCombiner, EmptyMeshesClearAndFormatAdoption) {
	Mesh* empty = new Mesh();
	empty->addReference();
	MeshCombiner combiner;
	// Null and a mesh without buffers are passed over, so neither counts as an instance.
	combiner.add(nullptr, Matrix());
	combiner.add(empty, Matrix());
	EXPECT_TRUE(combiner.isEmpty());

	Mesh* plain = lineMesh(3);
	Mesh* coloured = lineMesh(3, true);
	combiner.add(plain, Matrix());
	// Clearing has to forget the format taken from the plain mesh as well as the instance, or the
	// target below would lack the custom attribute.
	combiner.clear();
	EXPECT_TRUE(combiner.isEmpty());
	combiner.add(coloured, Matrix());
	// A later mesh without the custom attribute is read through the first format
	combiner.add(plain, Matrix());
	Mesh target;
	combiner.build(&target);
	EXPECT_EQ(target.getVertexBuffer()->format, coloured->getVertexBuffer()->format);
	// Vertex 5 is the plain mesh's vertex 2, after the three coloured ones.
	EXPECT_TRUE(nearVec(at(target.getVertexPosition(5)), vec3(2, 0, 0)));
	empty->release();
	plain->release();
	coloured->release();
}

using MeshCombinerGL = GLTest;

TEST_F(MeshCombinerGL, BuildsANewUploadedMesh) {
	Mesh* box = createBox(vec3(1, 1, 1));
	box->addReference();
	MeshCombiner combiner;
	for(int i = 0; i < 3; ++i) combiner.add(box, vec3(i * 2.f, 0, 0), Quaternion());
	Mesh* merged = combiner.build();
	merged->addReference();
	EXPECT_TRUE(merged->getVertexBuffer()->isCreated());
	EXPECT_TRUE(merged->getIndexBuffer()->isCreated());
	EXPECT_EQ(merged->getVertexCount(), 72);
	EXPECT_EQ(merged->getIndexBuffer()->getIndexType(), IndexBuffer::I8);
	EXPECT_EQ(merged->getPrimitive(), Mesh::TRIANGLES);
	EXPECT_EQ(merged->getVertexBuffer()->getStride(), 44u);
	// Rebuilding into the same mesh replaces its data
	combiner.add(box, Matrix());
	// The three boxes from before are still held, so this builds four: 4 x 24 vertices are 96.
	EXPECT_EQ(combiner.build(merged), merged);
	EXPECT_EQ(merged->getVertexCount(), 96);
	merged->release();
	box->release();
}
