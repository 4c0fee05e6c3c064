/*
 * Describes vertex layouts and keeps client memory mirrored in OpenGL buffer objects. A vertex
 * format is a list of attributes sized through one shared table, and its stride is worked out
 * again when attributes are added, removed or packed. A buffer holds a pointer, a byte size and an
 * ownership flag; setting or copying data uploads at once if the GL object exists, otherwise
 * create() uploads what is waiting. The vertex and index buffers add counts, strides and element
 * types on top. Calls that reach the GL object need a current context.
 */
#include <base/hardwarebuffer.h>
#include <base/opengl.h>
#include <cstring>

namespace base {

namespace {
// size is the byte size of the whole attribute, not of one component.
struct FormatInfo { int components; int size; unsigned type; bool normalised; };
// The format value is used directly as the row index, so the rows must stay in the order of the
// enum. Format 3, for example, is three floats in 12 bytes. Row 0 doubles as the answer for
// unknown formats.
const FormatInfo formatTable[] = {
	{ 0, 0, 0, false },
	{ 1, 4, GL_FLOAT, false }, { 2, 8, GL_FLOAT, false }, { 3, 12, GL_FLOAT, false }, { 4, 16, GL_FLOAT, false },
	{ 1, 2, GL_SHORT, false }, { 2, 4, GL_SHORT, false }, { 3, 6, GL_SHORT, false }, { 4, 8, GL_SHORT, false },
	{ 1, 4, GL_INT, false }, { 2, 8, GL_INT, false }, { 3, 12, GL_INT, false }, { 4, 16, GL_INT, false },
	{ 1, 1, GL_UNSIGNED_BYTE, false }, { 2, 2, GL_UNSIGNED_BYTE, false }, { 3, 3, GL_UNSIGNED_BYTE, false }, { 4, 4, GL_UNSIGNED_BYTE, false },
	{ 4, 4, GL_UNSIGNED_BYTE, true }, { 3, 3, GL_UNSIGNED_BYTE, true },
};
constexpr unsigned formatCount = sizeof(formatTable) / sizeof(formatTable[0]);

// The cast turns a negative value into a huge one, so a single comparison rejects both ends of the
// range.
const FormatInfo& formatInfo(VertexAttribute::Format format) {
	return (unsigned)format < formatCount ? formatTable[format] : formatTable[0];
}

const VertexAttribute noAttribute {};
VertexAttribute scratchAttribute; // handed out for indices past the end, reset on every use

// Indexed by the Usage value, so the order must match that enum.
const unsigned usageTable[] = {
	GL_STATIC_DRAW, GL_STATIC_READ, GL_STATIC_COPY, GL_DYNAMIC_DRAW, GL_DYNAMIC_READ, GL_DYNAMIC_COPY,
	GL_STREAM_DRAW, GL_STREAM_READ, GL_STREAM_COPY,
};
}

// ---------------------------------------------------------------------------------------------

int VertexAttribute::getLocation(Semantic semantic) {
	// Locations do not follow the semantic's own number: semantic 2 goes to location 3 and
	// semantic 4 to location 2. The last entry, -1, stands for no location.
	static const int locations[] = { 0, 1, 3, 4, 2, 5, 6, -1 };
	return (unsigned)semantic < 8 ? locations[semantic] : 0;
}

const char* VertexAttribute::getName(Semantic semantic) {
	static const char* names[] = { "vertex", "normal", "texCoord", "colour", "tangent", "indices", "weights" };
	return (unsigned)semantic < 7 ? names[semantic] : nullptr;
}

bool VertexAttribute::isNormalised(Format format) { return formatInfo(format).normalised; }

unsigned VertexFormat::getGLType(VertexAttribute::Format format) { return formatInfo(format).type; }
int VertexFormat::getComponents(VertexAttribute::Format format) { return formatInfo(format).components; }
int VertexFormat::getSize(VertexAttribute::Format format) { return formatInfo(format).size; }

// The returned reference points into the attribute vector, so it holds until the next add or
// remove.
VertexAttribute& VertexFormat::add(VertexAttribute::Semantic semantic, VertexAttribute::Format format, size_t offset,
                                   const char* name, unsigned divisor) {
	VertexAttribute a;
	a.offset = offset;
	a.semantic = semantic;
	a.format = format;
	a.name = name;
	a.divisor = divisor;
	m_attributes.push_back(a);
	m_stride = calculateStride();
	return m_attributes.back();
}

// Places the attribute at the current stride: after 12 bytes at offset 0 and 4 bytes at offset 12,
// the new one starts at 16.
VertexAttribute& VertexFormat::add(VertexAttribute::Semantic semantic, VertexAttribute::Format format, const char* name,
                                   unsigned divisor) {
	return add(semantic, format, calculateStride(), name, divisor);
}

// With shift, attributes after a removed one close the gap. Sizes 12, 12 and 8 at offsets 0, 12
// and 24 become 12 and 8 at 0 and 12 when the middle one goes, and the stride drops from 32 to 20.
// The shift is capped at the attribute's own offset, so it cannot go below zero.
int VertexFormat::remove(VertexAttribute::Semantic semantic, bool shift) {
	int removed = 0;
	size_t removedBytes = 0;
	std::vector<VertexAttribute> kept;
	for(const VertexAttribute& a : m_attributes) {
		if(a.semantic == semantic) {
			++removed;
			removedBytes += getSize(a.format);
			continue;
		}
		kept.push_back(a);
		// Only the removed attributes that stood before this one shift it
		if(shift) kept.back().offset -= removedBytes < a.offset ? removedBytes : a.offset;
	}
	m_attributes.swap(kept);
	m_stride = calculateStride();
	return removed;
}

// Lays the attributes end to end in list order, which discards any gaps or custom offsets they
// had.
unsigned VertexFormat::pack() {
	size_t offset = 0;
	for(VertexAttribute& a : m_attributes) {
		a.offset = offset;
		offset += getSize(a.format);
	}
	m_stride = (unsigned)offset;
	return m_stride;
}

// The stride is the furthest end of an attribute, not the sum of sizes, so gaps between attributes
// count and list order does not matter.
unsigned VertexFormat::calculateStride() const {
	size_t stride = 0;
	for(const VertexAttribute& a : m_attributes) {
		size_t end = a.offset + getSize(a.format);
		if(end > stride) stride = end;
	}
	return (unsigned)stride;
}

VertexAttribute& VertexFormat::getAttribute(int index) {
	if(index >= 0 && index < getAttributeCount()) return m_attributes[index];
	scratchAttribute = VertexAttribute();
	return scratchAttribute;
}

const VertexAttribute& VertexFormat::getAttribute(int index) const {
	return index >= 0 && index < getAttributeCount() ? m_attributes[index] : noAttribute;
}

const VertexAttribute& VertexFormat::find(VertexAttribute::Semantic semantic, int n) const {
	for(const VertexAttribute& a : m_attributes) {
		// n drops only on a matching semantic, because the right side is skipped otherwise; n = 0
		// therefore means the first match.
		if(a.semantic == semantic && n-- == 0) return a;
	}
	return noAttribute;
}

int VertexFormat::count(VertexAttribute::Semantic semantic) const {
	int n = 0;
	for(const VertexAttribute& a : m_attributes) n += a.semantic == semantic;
	return n;
}

// Attribute order matters here, while names and the stride are not compared.
bool VertexFormat::operator==(const VertexFormat& other) const {
	if(m_attributes.size() != other.m_attributes.size()) return false;
	for(size_t i = 0; i < m_attributes.size(); ++i) {
		const VertexAttribute& a = m_attributes[i];
		const VertexAttribute& b = other.m_attributes[i];
		if(a.offset != b.offset || a.semantic != b.semantic || a.divisor != b.divisor || a.format != b.format) return false;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------

HardwareBuffer::HardwareBuffer(unsigned target, Usage usage) : m_target(target), m_usage(usage) {}

HardwareBuffer::~HardwareBuffer() { freeData(); }

// The object itself survives the last release; only its GL buffer and owned memory go.
int HardwareBuffer::release() {
	if(--m_references <= 0) {
		destroyBuffer();
		freeData();
	}
	return m_references;
}

void HardwareBuffer::create() {
	if(isCreated()) return;
	glGenBuffers(1, &m_buffer);
	// Data set before this point could not be uploaded, as upload() does nothing without a GL
	// buffer.
	if(m_data) upload();
	GL_CHECK_ERROR;
}

void HardwareBuffer::upload() {
	if(!isCreated()) return;
	unsigned usage = (unsigned)m_usage < 9 ? usageTable[m_usage] : GL_STATIC_DRAW;
	glBindBuffer(m_target, m_buffer);
	glBufferData(m_target, m_size, m_data, usage);
	// The index buffer binding is part of the bound vertex array object, so uploading indices
	// while one is bound also clears its index buffer.
	glBindBuffer(m_target, 0);
	GL_CHECK_ERROR;
}

// The result is the base to add attribute offsets to: null when a GL buffer is bound, as offsets
// then count from its start, or the client memory address when there is none.
void* HardwareBuffer::bind() {
	if(isCreated()) {
		glBindBuffer(m_target, m_buffer);
		return nullptr;
	}
	glBindBuffer(m_target, 0);
	return m_data;
}

void HardwareBuffer::destroyBuffer() {
	if(!isCreated()) return;
	glDeleteBuffers(1, &m_buffer);
	m_buffer = NOT_CREATED;
}

// Clearing the pointer and the flag lets this run twice, as happens when release() is followed by
// the destructor.
void HardwareBuffer::freeData() {
	if(m_ownsData) delete[] (char*)m_data;
	m_data = nullptr;
	m_ownsData = false;
}

void HardwareBuffer::setData(void* data, size_t size, bool takeOwnership) {
	// Our own data handed back keeps its owner: nobody else would ever free it
	bool keep = data && data == m_data && m_ownsData;
	if(data != m_data) freeData();
	m_data = data;
	m_size = size;
	// A null pointer is never marked as owned.
	m_ownsData = (takeOwnership || keep) && data;
	upload();
}

void HardwareBuffer::setIndexData(uint16_t* indices, size_t count, bool takeOwnership) {
	setData(indices, count * sizeof(uint16_t), takeOwnership);
}

void HardwareBuffer::copyData(const void* source, size_t size) {
	// Copy before freeing: the source may be our own data
	char* copy = new char[size];
	// A null source just reserves size bytes, with their contents left unset.
	if(source) memcpy(copy, source, size);
	freeData();
	m_data = copy;
	m_ownsData = true;
	m_size = size;
	upload();
}

// ---------------------------------------------------------------------------------------------

VertexBuffer::VertexBuffer(Usage usage) : HardwareBuffer(GL_ARRAY_BUFFER, usage) {}

// Takes a count and a stride where the base class takes bytes: 100 vertices of 32 bytes are passed
// on as 3200.
void VertexBuffer::setData(void* data, size_t vertexCount, size_t stride, bool takeOwnership) {
	HardwareBuffer::setData(data, vertexCount * stride, takeOwnership);
	m_vertexCount = vertexCount;
	m_vertexStride = stride;
}

void VertexBuffer::copyData(const void* source, size_t vertexCount, size_t stride) {
	HardwareBuffer::copyData(source, vertexCount * stride);
	m_vertexCount = vertexCount;
	m_vertexStride = stride;
}

IndexBuffer::IndexBuffer(IndexType type) : HardwareBuffer(GL_ELEMENT_ARRAY_BUFFER, STATIC_DRAW) { m_indexType = (int8_t)type; }

unsigned IndexBuffer::getGLType() const {
	static const unsigned types[] = { GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT };
	return (unsigned)m_indexType < 3 ? types[m_indexType] : GL_UNSIGNED_SHORT;
}

// The order must match the types in getGLType, and both fall back to 16-bit indices.
int IndexBuffer::getIndexSize() const {
	static const int sizes[] = { 1, 2, 4 };
	return (unsigned)m_indexType < 3 ? sizes[m_indexType] : 2;
}

}
