#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

/// One attribute of a vertex layout. The name is not copied: it must outlive the format.
struct VertexAttribute {
	enum Semantic : int { VERTEX, NORMAL, TEXCOORD, COLOUR, TANGENT, SKININDEX, SKINWEIGHT, CUSTOM };
	enum Format : int {
		NONE,
		FLOAT1, FLOAT2, FLOAT3, FLOAT4,
		SHORT1, SHORT2, SHORT3, SHORT4,
		INT1, INT2, INT3, INT4,
		UBYTE1, UBYTE2, UBYTE3, UBYTE4,
		UBYTE4N, UBYTE3N,
	};

	size_t offset = 0;
	Semantic semantic = VERTEX;
	Format format = NONE;
	const char* name = nullptr;
	unsigned divisor = 0;

	/// Attribute location a semantic is bound to; -1 for custom attributes (ask the shader by name)
	static int getLocation(Semantic semantic);
	/// Shader attribute name bound at the semantic's location; null for custom attributes
	static const char* getName(Semantic semantic);
	/// Whether the format is normalised when fed to the shader
	static bool isNormalised(Format format);
};

/// Vertex layout: attributes in insertion order and the byte size of one vertex.
class VertexFormat {
	public:
	/// Adds an attribute at a given offset
	VertexAttribute& add(VertexAttribute::Semantic semantic, VertexAttribute::Format format, size_t offset,
	                     const char* name, unsigned divisor = 0);
	/// Adds an attribute behind the current end of the vertex
	VertexAttribute& add(VertexAttribute::Semantic semantic, VertexAttribute::Format format,
	                     const char* name = nullptr, unsigned divisor = 0);
	/// Removes every attribute of a semantic; with shift the following offsets close the gap
	int remove(VertexAttribute::Semantic semantic, bool shift);
	/// Assigns consecutive offsets in list order; returns the new stride
	unsigned pack();

	unsigned calculateStride() const;
	unsigned getStride() const { return m_stride; }
	int getAttributeCount() const { return (int)m_attributes.size(); }
	VertexAttribute& getAttribute(int index);
	const VertexAttribute& getAttribute(int index) const;
	/// The n-th attribute of a semantic, or an attribute of format NONE
	const VertexAttribute& find(VertexAttribute::Semantic semantic, int n = 0) const;
	int count(VertexAttribute::Semantic semantic) const;

	/// Names are not compared
	bool operator==(const VertexFormat& other) const;
	bool operator!=(const VertexFormat& other) const { return !(*this == other); }

	static unsigned getGLType(VertexAttribute::Format format);
	static int getComponents(VertexAttribute::Format format);
	static int getSize(VertexAttribute::Format format);

	private:
	std::vector<VertexAttribute> m_attributes;
	unsigned m_stride = 0;
};

/// GPU buffer with a CPU copy of its bytes, shared by reference counting.
/// The last release frees the GL buffer and owned data; the owner then deletes the record.
class HardwareBuffer {
	public:
	enum Usage : int { STATIC_DRAW, STATIC_READ, STATIC_COPY, DYNAMIC_DRAW, DYNAMIC_READ, DYNAMIC_COPY, STREAM_DRAW, STREAM_READ, STREAM_COPY };
	static constexpr unsigned NOT_CREATED = 0xffffffffu;

	HardwareBuffer(const HardwareBuffer&) = delete;
	HardwareBuffer& operator=(const HardwareBuffer&) = delete;

	HardwareBuffer* addReference() { ++m_references; return this; }
	int release();
	int getReferences() const { return m_references; }

	bool isCreated() const { return m_buffer != NOT_CREATED; }
	/// Makes the GL buffer and uploads the data; does nothing when already created
	void create();
	void upload();
	/// Binds the GL buffer and returns null, or without one binds 0 and returns the CPU data
	void* bind();
	/// Deletes the GL buffer; the buffer is then not created
	void destroyBuffer();
	void freeData();

	/// Owned data is freed with delete[] and must come from an array allocation
	void setData(void* data, size_t size, bool takeOwnership);
	void setIndexData(uint16_t* indices, size_t count, bool takeOwnership);
	/// Copies into owned storage; a null source leaves the storage for the caller to fill
	void copyData(const void* source, size_t size);

	void* getData() const { return m_data; }
	size_t getSize() const { return m_size; }
	unsigned getBuffer() const { return m_buffer; }
	unsigned getTarget() const { return m_target; }

	protected:
	HardwareBuffer(unsigned target, Usage usage);
	~HardwareBuffer();

	int m_references = 0;
	unsigned m_buffer = NOT_CREATED;
	unsigned m_target;
	Usage m_usage;
	size_t m_size = 0;
	void* m_data = nullptr;
	bool m_ownsData = false;
	int8_t m_indexType = 0;
};

class VertexBuffer : public HardwareBuffer {
	public:
	explicit VertexBuffer(Usage usage = STATIC_DRAW);
	~VertexBuffer() = default;

	void setData(void* data, size_t vertexCount, size_t stride, bool takeOwnership);
	void copyData(const void* source, size_t vertexCount, size_t stride);
	size_t getVertexCount() const { return m_vertexCount; }
	size_t getStride() const { return m_vertexStride; }

	VertexFormat format;

	private:
	size_t m_vertexCount = 0;
	size_t m_vertexStride = 0;
};

class IndexBuffer : public HardwareBuffer {
	public:
	enum IndexType : int { I8, I16, I32 };
	explicit IndexBuffer(IndexType type = I16);
	~IndexBuffer() = default;

	IndexType getIndexType() const { return (IndexType)m_indexType; }
	/// Set with data of the new width; the sizes are read through it
	void setIndexType(IndexType type) { m_indexType = (int8_t)type; }
	unsigned getGLType() const;
	int getIndexSize() const;
	size_t getIndexCount() const { return m_size / getIndexSize(); }
};

}
