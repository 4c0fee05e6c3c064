/*
 * Checks vertex formats and the buffers that carry vertices and indices, first in memory alone and
 * then against a GL context. The format tests follow offsets and strides as attributes are added,
 * removed and packed. The data tests follow who owns the CPU copy while pointers are set, copied
 * and released. The GL tests create real buffers and read their bytes back, which shows that a
 * change to the CPU copy also reaches the driver.
 */
#include "glfixture.h"
#include "platform/platform.h"
#include <base/hardwarebuffer.h>
#include <gtest/gtest.h>
#include <vector>

using base::VertexAttribute;
using base::VertexFormat;
using base::HardwareBuffer;
using base::VertexBuffer;
using base::IndexBuffer;

TEST(VertexFormatTable, SizesComponentsAndTypes) {
	struct Case { int format, components, size; unsigned type; bool normalised; };
	// A size is the component count times the size of the type: three shorts make 6. Normalised
	// bytes reach a shader as 0 to 1 instead of 0 to 255. The last rows lie outside the valid
	// formats and must give zeros.
	const Case cases[] = {
		{ 1, 1, 4, GL_FLOAT, false }, { 3, 3, 12, GL_FLOAT, false }, { 4, 4, 16, GL_FLOAT, false },
		{ 5, 1, 2, GL_SHORT, false }, { 7, 3, 6, GL_SHORT, false }, { 8, 4, 8, GL_SHORT, false },
		{ 9, 1, 4, GL_INT, false }, { 12, 4, 16, GL_INT, false },
		{ 13, 1, 1, GL_UNSIGNED_BYTE, false }, { 15, 3, 3, GL_UNSIGNED_BYTE, false },
		{ 17, 4, 4, GL_UNSIGNED_BYTE, true }, { 18, 3, 3, GL_UNSIGNED_BYTE, true },
		{ 0, 0, 0, 0, false }, { 19, 0, 0, 0, false }, { -1, 0, 0, 0, false },
	};
	for(const Case& c : cases) {
		auto f = (VertexAttribute::Format)c.format;
		EXPECT_EQ(VertexFormat::getComponents(f), c.components) << c.format;
		EXPECT_EQ(VertexFormat::getSize(f), c.size) << c.format;
		EXPECT_EQ(VertexFormat::getGLType(f), c.type) << c.format;
		EXPECT_EQ(VertexAttribute::isNormalised(f), c.normalised) << c.format;
	}
}

TEST(VertexFormatTable, SemanticLocationsAndNames) {
	// Indexed by semantic: the fifth, "tangent", sits at location 2, so locations do not follow
	// the order of the semantics. The last has neither a fixed location nor a name.
	const int locations[] = { 0, 1, 3, 4, 2, 5, 6, -1 };
	const char* names[] = { "vertex", "normal", "texCoord", "colour", "tangent", "indices", "weights", nullptr };
	for(int s = 0; s < 8; ++s) {
		EXPECT_EQ(VertexAttribute::getLocation((VertexAttribute::Semantic)s), locations[s]);
		EXPECT_STREQ(VertexAttribute::getName((VertexAttribute::Semantic)s), names[s]);
	}
	// A value past the last semantic gives 0, not -1, so the sign does not reveal a bad semantic.
	EXPECT_EQ(VertexAttribute::getLocation((VertexAttribute::Semantic)9), 0);
}

TEST(VertexFormatLayout, AppendRemoveAndPack) {
	VertexFormat f;
	EXPECT_EQ(f.getStride(), 0u);
	EXPECT_EQ(f.calculateStride(), 0u);
	// Without an offset an attribute is appended at the current stride: FLOAT3 takes 0 to 11,
	// FLOAT2 starts at 12 and ends the vertex at 20.
	f.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	f.add(VertexAttribute::TEXCOORD, VertexAttribute::FLOAT2);
	EXPECT_EQ(f.getAttribute(0).offset, 0u);
	EXPECT_EQ(f.getAttribute(1).offset, 12u);
	EXPECT_EQ(f.getStride(), 20u);

	VertexFormat kept = f;
	// With false the other offsets stay, so the format still fits the old vertex data and skips
	// the removed 12 bytes. With true, below, it describes vertices rewritten without them.
	EXPECT_EQ(kept.remove(VertexAttribute::VERTEX, false), 1);
	EXPECT_EQ(kept.getAttribute(0).offset, 12u);
	EXPECT_EQ(kept.getStride(), 20u);

	VertexFormat shifted = f;
	EXPECT_EQ(shifted.remove(VertexAttribute::VERTEX, true), 1);
	EXPECT_EQ(shifted.getAttribute(0).offset, 0u);
	EXPECT_EQ(shifted.getStride(), 8u);
	EXPECT_EQ(shifted.remove(VertexAttribute::TEXCOORD, true), 1);
	EXPECT_EQ(shifted.getStride(), 0u);

	// Gaps and overlaps: the stride is the furthest end; pack closes the gaps
	VertexFormat gaps;
	gaps.add(VertexAttribute::COLOUR, VertexAttribute::UBYTE4N, 32, nullptr);
	gaps.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3, 0, nullptr);
	gaps.add(VertexAttribute::CUSTOM, VertexAttribute::NONE, 40, "pad");
	// The empty entry at 40 reaches furthest; the colour ends at 32 + 4 = 36.
	EXPECT_EQ(gaps.getStride(), 40u);
	// Packing follows the order of adding, not the old offsets: the colour takes 0 to 3, the
	// vertex 4 to 15, and the entry of size 0 lands at 16.
	EXPECT_EQ(gaps.pack(), 16u);
	EXPECT_EQ(gaps.getAttribute(1).offset, 4u);
	EXPECT_EQ(gaps.getAttribute(2).offset, 16u);
}

TEST(VertexFormatLayout, ShiftCountsOnlyRemovedAttributesBefore) {
	VertexFormat f;
	f.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);      // 0
	f.add(VertexAttribute::SKINWEIGHT, VertexAttribute::FLOAT4);  // 12
	f.add(VertexAttribute::NORMAL, VertexAttribute::FLOAT3);      // 28
	f.add(VertexAttribute::SKINWEIGHT, VertexAttribute::FLOAT2);  // 40
	f.add(VertexAttribute::COLOUR, VertexAttribute::UBYTE4N);     // 48
	// The normal has one removed attribute before it and moves by 16, from 28 to 12. The colour
	// has both before it and moves by 16 + 8, from 48 to 24.
	EXPECT_EQ(f.remove(VertexAttribute::SKINWEIGHT, true), 2);
	ASSERT_EQ(f.getAttributeCount(), 3);
	EXPECT_EQ(f.getAttribute(1).offset, 12u);
	EXPECT_EQ(f.getAttribute(2).offset, 24u);
	EXPECT_EQ(f.getStride(), 28u);
}

TEST(VertexFormatLayout, LookupsAndEquality) {
	VertexFormat a, b;
	a.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	a.add(VertexAttribute::CUSTOM, VertexAttribute::FLOAT1, "scale", 1);
	b.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	b.add(VertexAttribute::CUSTOM, VertexAttribute::FLOAT1, "size", 1);
	EXPECT_TRUE(a == b); // names are not compared
	b.getAttribute(1).divisor = 0;
	EXPECT_TRUE(a != b);

	EXPECT_EQ(a.find(VertexAttribute::CUSTOM).format, VertexAttribute::FLOAT1);
	// The second argument picks among attributes of the same semantic, counted from 0. There is no
	// second CUSTOM, so an attribute of format NONE comes back, as for a missing semantic.
	EXPECT_EQ(a.find(VertexAttribute::CUSTOM, 1).format, VertexAttribute::NONE);
	EXPECT_EQ(a.find(VertexAttribute::NORMAL).format, VertexAttribute::NONE);
	EXPECT_EQ(a.count(VertexAttribute::VERTEX), 1);
	EXPECT_EQ(a.count(VertexAttribute::NORMAL), 0);
	EXPECT_EQ(a.getAttribute(5).format, VertexAttribute::NONE);
	const VertexFormat& ca = a;
	EXPECT_EQ(ca.getAttribute(-1).format, VertexAttribute::NONE);
	// Writing through the past-the-end attribute must not leak into later lookups
	a.getAttribute(7).format = VertexAttribute::FLOAT4;
	EXPECT_EQ(a.getAttribute(7).format, VertexAttribute::NONE);
}

TEST(HardwareBufferData, OwnershipCopiesAndSizes) {
	IndexBuffer ib(IndexBuffer::I32);
	EXPECT_EQ(ib.getTarget(), (unsigned)GL_ELEMENT_ARRAY_BUFFER);
	EXPECT_EQ(ib.getGLType(), (unsigned)GL_UNSIGNED_INT);
	uint16_t* indices = new uint16_t[6] { 0, 1, 2, 2, 3, 0 };
	ib.setIndexData(indices, 6, true);
	EXPECT_EQ(ib.getSize(), 12u); // whatever the index type
	// The count divides the bytes by the buffer's own index size: 12 / 4 = 3, although six 16-bit
	// values went in.
	EXPECT_EQ(ib.getIndexCount(), 3u);
	EXPECT_FALSE(ib.isCreated());

	VertexBuffer vb;
	float source[6] = { 1, 2, 3, 4, 5, 6 };
	vb.copyData(source, 2, 12);
	EXPECT_EQ(vb.getVertexCount(), 2u);
	EXPECT_EQ(vb.getStride(), 12u);
	EXPECT_EQ(vb.getSize(), 24u);
	EXPECT_NE(vb.getData(), (void*)source);
	EXPECT_EQ(((float*)vb.getData())[5], 6.f);
	// Source and destination are the same block here, so the old storage must live until its 24
	// bytes have been copied.
	vb.copyData(vb.getData(), 1, 24); // from its own storage
	EXPECT_EQ(((float*)vb.getData())[5], 6.f);

	// Re-setting the same owned pointer (streaming) keeps it alive
	float* owned = new float[3] { 7, 8, 9 };
	vb.setData(owned, 1, 12, true);
	vb.setData(owned, 1, 12, true);
	EXPECT_EQ(((float*)vb.getData())[2], 9.f);

	vb.addReference();
	vb.addReference();
	EXPECT_EQ(vb.release(), 1);
	EXPECT_NE(vb.getData(), nullptr);
	// The last release drops the data but does not delete the object, which is why a buffer on the
	// stack can be counted too.
	EXPECT_EQ(vb.release(), 0);
	EXPECT_EQ(vb.getData(), nullptr);
}

TEST(HardwareBufferData, ItsOwnPointerHandedBackStaysOwned) {
	// Opens the inherited ownership flag to the test, as the data pointer alone does not tell who
	// frees it.
	struct Probe : VertexBuffer {
		bool owns() const { return m_ownsData; }
	};
	Probe vb;
	float* owned = new float[3] { 7, 8, 9 };
	vb.setData(owned, 1, 12, true);
	// Passing false for a pointer the buffer already owns must not clear its ownership, or nobody
	// would free the array.
	vb.setData(vb.getData(), 1, 12, false);	// the leak checker also watches this one
	EXPECT_TRUE(vb.owns());
	EXPECT_EQ(((float*)vb.getData())[2], 9.f);
	// A foreign pointer without ownership is still not ours, and ours goes free
	float outside[3] = { 1, 2, 3 };
	vb.setData(outside, 1, 12, false);
	EXPECT_FALSE(vb.owns());
	vb.setData(outside, 1, 12, false);
	EXPECT_FALSE(vb.owns());
}

class HardwareBufferGL : public GLTest {
	protected:
	void SetUp() override {
		// The base fixture comes first: GL entry points are looked up only once its setup has run.
		// A failed assertion here keeps the test body from running.
		GLTest::SetUp();
		getBufferSubData = (PFNGLGETBUFFERSUBDATAPROC)base::platform::getGLProcAddress("glGetBufferSubData");
		isBuffer = (PFNGLISBUFFERPROC)base::platform::getGLProcAddress("glIsBuffer");
		ASSERT_TRUE(getBufferSubData && isBuffer);
	}
	std::vector<unsigned char> readBack(HardwareBuffer& b) {
		// The length comes from the CPU side. If the GL store were shorter, the read would fail
		// and leave zeros, which the value checks then catch.
		std::vector<unsigned char> out(b.getSize());
		glBindBuffer(b.getTarget(), b.getBuffer());
		getBufferSubData(b.getTarget(), 0, out.size(), out.data());
		glBindBuffer(b.getTarget(), 0);
		return out;
	}
	PFNGLGETBUFFERSUBDATAPROC getBufferSubData = nullptr;
	PFNGLISBUFFERPROC isBuffer = nullptr;
};

TEST_F(HardwareBufferGL, CreateUploadBindAndRelease) {
	VertexBuffer* vb = new VertexBuffer(HardwareBuffer::DYNAMIC_DRAW);
	vb->addReference();
	float* cpu = new float[3] { 1, 2, 3 };
	vb->setData(cpu, 1, 12, true);
	// While no GL buffer exists, bind() returns the real address for use as a client-side array.
	// Afterwards it returns null, the base for offsets into the bound buffer.
	EXPECT_EQ(vb->bind(), (void*)cpu); // client-side memory before the GL buffer exists

	vb->create();
	ASSERT_TRUE(vb->isCreated());
	unsigned name = vb->getBuffer();
	EXPECT_TRUE(isBuffer(name));
	std::vector<unsigned char> bytes = readBack(*vb);
	ASSERT_EQ(bytes.size(), 12u);
	EXPECT_EQ(((float*)bytes.data())[2], 3.f);
	vb->create(); // no second buffer
	EXPECT_EQ(vb->getBuffer(), name);

	// Changes re-upload at once and the CPU copy stays
	float more[6] = { 4, 5, 6, 7, 8, 9 };
	// The data grows from 12 to 24 bytes, so the GL store has to be resized and not just
	// overwritten.
	vb->copyData(more, 2, 12);
	bytes = readBack(*vb);
	ASSERT_EQ(bytes.size(), 24u);
	EXPECT_EQ(((float*)bytes.data())[5], 9.f);
	EXPECT_EQ(((float*)vb->getData())[0], 4.f);
	// The last readBack() left the target unbound, so the binding queried next comes from this
	// call.
	EXPECT_EQ(vb->bind(), nullptr);
	GLint bound = 0;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ((unsigned)bound, name);

	// Dropping the only reference frees both the GL buffer and the CPU copy; the object itself is
	// still deleted by hand below.
	EXPECT_EQ(vb->release(), 0);
	EXPECT_FALSE(vb->isCreated());
	EXPECT_FALSE(isBuffer(name));
	EXPECT_EQ(vb->getData(), nullptr);
	delete vb;
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
}

TEST_F(HardwareBufferGL, EmptyBufferCreatesWithoutUpload) {
	IndexBuffer ib;
	ib.create();
	ASSERT_TRUE(ib.isCreated());
	// Starts at -1 so that a 0 afterwards proves the query wrote it.
	GLint size = -1;
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib.getBuffer());
	auto getParameter = (PFNGLGETBUFFERPARAMETERIVPROC)base::platform::getGLProcAddress("glGetBufferParameteriv");
	getParameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	EXPECT_EQ(size, 0);
	uint16_t indices[4] = { 3, 1, 4, 1 };
	// The buffer already exists, so these 4 * 2 = 8 bytes are uploaded at once. The array is on
	// the stack, hence no ownership.
	ib.setIndexData(indices, 4, false);
	std::vector<unsigned char> bytes = readBack(ib);
	ASSERT_EQ(bytes.size(), 8u);
	EXPECT_EQ(((uint16_t*)bytes.data())[2], 4);
	ib.destroyBuffer();
	EXPECT_FALSE(ib.isCreated());
}
