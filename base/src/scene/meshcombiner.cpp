/*
 * Merges a list of meshes into one mesh with a single vertex buffer and a single index buffer.
 * Each add stores a mesh, its matrix and a block of per-instance data, and the first mesh settles
 * the vertex format when none is set. The work happens in build, which goes through the stored
 * list twice: once to count, once to write transformed vertices and shifted indices. Vertex data
 * is read at build time, so changes made to a mesh after add show up in the result.
 */
#include <base/meshcombiner.h>
#include <base/mesh.h>
#include <cstring>

using namespace base;

namespace {
// The stride is the furthest end of any attribute, not the sum of sizes, so gaps and any attribute
// order are handled: 12 bytes at offset 0 and 12 at offset 12 give 24. A format without attributes
// gives 0.
unsigned formatExtent(const VertexFormat& format) {
	size_t extent = 0;
	for(int i = 0; i < format.getAttributeCount(); ++i) {
		const VertexAttribute& a = format.getAttribute(i);
		size_t end = a.offset + VertexFormat::getSize(a.format);
		if(end > extent) extent = end;
	}
	return (unsigned)extent;
}

// The matrix is column-major with its translation in m[12] to m[14]. A w of 1 adds the
// translation, for points, and 0 leaves it out, for directions.
void transform(float* out, const float* m, const float* v, float w) {
	float x = v[0], y = v[1], z = v[2];
	out[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
	out[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
	out[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
}
}

void MeshCombiner::add(Mesh* mesh, const Matrix& matrix, const void* data) {
	// An unusable mesh is skipped without a message, which lets build use the vertex buffer
	// pointer unchecked.
	if(!mesh || mesh->getVertexCount() <= 0 || !mesh->getVertexBuffer()) return;
	Instance instance;
	instance.mesh = mesh;
	instance.transform = matrix;
	// Reads the full size of instance.data whatever the caller has, so the block passed in must be
	// at least that long.
	if(data) memcpy(instance.data, data, sizeof(instance.data));
	else memset(instance.data, 0, sizeof(instance.data));
	// Later meshes do not alter the format; build fits their attributes to this one by semantic.
	if(m_instances.empty() && m_format.getAttributeCount() == 0) m_format = mesh->getVertexBuffer()->format;
	m_instances.push_back(instance);
}

void MeshCombiner::add(Mesh* mesh, const vec3& position, const Quaternion& orientation, const void* data) {
	Matrix matrix;
	orientation.toMatrix(matrix);
	matrix.setTranslation(position);
	add(mesh, matrix, data);
}

void MeshCombiner::clear() {
	m_instances.clear();
	m_format = VertexFormat();
}

Mesh* MeshCombiner::build(Mesh* target) const {
	size_t vertexCount = 0, indexCount = 0;
	for(const Instance& instance : m_instances) {
		vertexCount += instance.mesh->getVertexCount();
		indexCount += instance.mesh->getIndexCount();
	}
	// Sized by the largest index, which is one less than the vertex count: 255 vertices fit in 8
	// bits, 256 take 16 bits and 65536 take 32.
	IndexBuffer::IndexType type = vertexCount < 256 ? IndexBuffer::I8 : vertexCount < 65536 ? IndexBuffer::I16 : IndexBuffer::I32;
	int indexSize = type == IndexBuffer::I8 ? 1 : type == IndexBuffer::I16 ? 2 : 4;
	unsigned stride = formatExtent(m_format);
	// Zeroed, so attributes a mesh lacks come out as zero rather than as some other attribute
	char* vertices = new char[stride * vertexCount]();
	char* indices = new char[indexSize * indexCount];

	size_t base = 0;
	char* indexOut = indices;
	for(const Instance& instance : m_instances) {
		const Mesh* mesh = instance.mesh;
		const VertexBuffer* source = mesh->getVertexBuffer();
		const char* sourceData = (const char*)source->getData();
		size_t sourceStride = source->getStride();
		size_t count = mesh->getVertexCount();
		for(int a = 0; a < m_format.getAttributeCount(); ++a) {
			const VertexAttribute& attribute = m_format.getAttribute(a);
			size_t size = VertexFormat::getSize(attribute.format);
			// base counts the vertices already written, so with a stride of 24, a base of 100 and
			// an offset of 12 this attribute starts at byte 2412.
			char* out = vertices + base * stride + attribute.offset;
			// Custom attributes come from the instance, not the mesh: each vertex of the instance
			// gets the same bytes, and whatever lies beyond the instance data stays zero.
			if(attribute.semantic == VertexAttribute::CUSTOM) {
				size_t n = size < sizeof(instance.data) ? size : sizeof(instance.data);
				for(size_t i = 0; i < count; ++i) memcpy(out + i * stride, instance.data, n);
				continue;
			}
			const VertexAttribute& from = source->format.find(attribute.semantic);
			if(from.format == VertexAttribute::NONE || !sourceData) continue;
			size_t sourceSize = VertexFormat::getSize(from.format);
			// An attribute reaching past its own stride would read beyond the data at the last
			// vertex, so it is left zero.
			if(from.offset + sourceSize > sourceStride) continue;
			const char* in = sourceData + from.offset;
			bool point = attribute.semantic == VertexAttribute::VERTEX;
			bool direction = attribute.semantic == VertexAttribute::NORMAL || attribute.semantic == VertexAttribute::TANGENT;
			if((point || direction) && attribute.format == VertexAttribute::FLOAT3 && from.format == VertexAttribute::FLOAT3) {
				for(size_t i = 0; i < count; ++i) {
					float v[3], r[3];
					memcpy(v, in + i * sourceStride, sizeof(v));
					transform(r, instance.transform.m, v, point ? 1.f : 0.f);
					memcpy(out + i * stride, r, sizeof(r));
				}
			} else {
				// Copied as raw bytes without conversion, up to the smaller size: a 12 byte source
				// in a 16 byte slot leaves the last 4 bytes zero.
				size_t n = size < sourceSize ? size : sourceSize;
				for(size_t i = 0; i < count; ++i) memcpy(out + i * stride, in + i * sourceStride, n);
			}
		}

		int sourceIndices = mesh->getIndexCount();
		for(int k = 0; k < sourceIndices; ++k) {
			// Each mesh counts its vertices from 0, so indices move up by the vertices before it:
			// index 3 becomes 27 when base is 24.
			uint32_t index = (uint32_t)(mesh->getIndex(k) + base);
			if(indexSize == 1) *indexOut = (char)(uint8_t)index;
			else if(indexSize == 2) { uint16_t i16 = (uint16_t)index; memcpy(indexOut, &i16, 2); }
			else memcpy(indexOut, &index, 4);
			indexOut += indexSize;
		}
		// Moved on only after the indices are written, because they need the same base as this
		// mesh's vertices.
		base += count;
	}

	if(!target) {
		target = new Mesh();
		VertexBuffer* vb = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
		vb->format = m_format;
		vb->create();
		IndexBuffer* ib = new IndexBuffer(type);
		ib->create();
		target->setVertexBuffer(vb);
		target->setIndexBuffer(ib);
	}
	VertexBuffer* vb = target->getVertexBuffer();
	if(!vb) {
		vb = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
		target->setVertexBuffer(vb);
	}
	// A buffer made just above has no format yet and gets it here, as does a reused target whose
	// earlier format differs.
	if(vb->format != m_format) {
		vb->format = m_format;
		target->setVertexBuffer(vb);
	}
	vb->setData(vertices, vertexCount, stride, true);
	IndexBuffer* ib = target->getIndexBuffer();
	if(!ib) {
		ib = new IndexBuffer(type);
		target->setIndexBuffer(ib);
	}
	// A reused buffer may still have the type of an earlier build with fewer or more vertices, so
	// the type is set to match the new data.
	ib->setIndexType(type);
	ib->setData(indices, indexSize * indexCount, true);
	return target;
}
