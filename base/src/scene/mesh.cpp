/*
 * Holds a mesh's geometry in reference-counted vertex, skin and index buffers, which several
 * meshes may share, along with skin bone names and bounds. Setting a vertex buffer caches where
 * position, normal and tangent lie, and the vertex accessors, bounds and skinning depend on those
 * offsets. A buffer's format must therefore be complete before it is set. applySkin poses vertices
 * on the CPU, writing positions into a second mesh's vertex data.
 */
#include <base/mesh.h>
#include "ownedtext.h"
#include <base/hardwarebuffer.h>
#include <base/skeleton.h>
#include <cstring>
#include <utility>
#include <vector>

using namespace base;

namespace {
template<class Buffer> void drop(Buffer*& buffer) {
	// A count of 0 or less means this was the last holder, who then deletes the buffer.
	if(buffer && buffer->release() <= 0) delete buffer;
	buffer = nullptr;
}

template<class Buffer> void hold(Buffer*& slot, Buffer* buffer) {
	// The new reference is taken before the old one is dropped. Setting the same buffer again with
	// a count of 1 goes to 2 and back to 1 instead of deleting it.
	if(buffer) buffer->addReference();
	drop(slot);
	slot = buffer;
}

int floatOffset(const VertexFormat& format, VertexAttribute::Semantic semantic) {
	const VertexAttribute& a = format.find(semantic);
	// Offsets are kept in floats, not bytes: byte offset 12 becomes 3. A missing attribute gives
	// -1.
	return a.format == VertexAttribute::NONE ? -1 : (int)(a.offset / 4);
}

/// The k-th component of a skin index attribute in any integer format.
int readBoneIndex(const char* p, VertexAttribute::Format format, int k) {
	switch(format) {
	case VertexAttribute::SHORT1: case VertexAttribute::SHORT2: case VertexAttribute::SHORT3: case VertexAttribute::SHORT4: {
		int16_t v;
		// Copied out because p needn't be aligned for a 16-bit read.
		memcpy(&v, p + k * 2, 2);
		return v;
	}
	case VertexAttribute::INT1: case VertexAttribute::INT2: case VertexAttribute::INT3: case VertexAttribute::INT4: {
		int32_t v;
		memcpy(&v, p + k * 4, 4);
		return v;
	}
	default:
		return (unsigned char)p[k];
	}
}
}

Mesh::Mesh()
	: m_references(0), m_primitive(0), m_vertexBuffer(nullptr), m_skinBuffer(nullptr), m_indexBuffer(nullptr),
	  m_positionOffset(-1), m_normalOffset(-1), m_tangentOffset(-1), m_skinBoneCount(0), m_weightsPerVertex(0),
	  m_skinBoneNames(nullptr) {}

// Shares the buffers by reference but copies the bone names, since every mesh deletes its own. The
// copy's reference count starts at 0.
Mesh::Mesh(const Mesh& other) : Mesh() {
	m_primitive = other.m_primitive;
	hold(m_vertexBuffer, other.m_vertexBuffer);
	hold(m_skinBuffer, other.m_skinBuffer);
	hold(m_indexBuffer, other.m_indexBuffer);
	updateOffsets();
	// The skin buffer is shared, so its bone names come along
	if(other.m_skinBoneNames) {
		initSkin(other.m_skinBoneCount, other.m_weightsPerVertex);
		for(int i = 0; i < m_skinBoneCount; ++i) m_skinBoneNames[i] = copyName(other.m_skinBoneNames[i]);
	}
}

// Swapping with a freshly constructed mesh leaves the other one empty yet valid. Offsets are
// worked out again on both sides after their vertex buffers have changed places.
Mesh::Mesh(Mesh&& other) : Mesh() {
	m_primitive = other.m_primitive;
	std::swap(m_vertexBuffer, other.m_vertexBuffer);
	std::swap(m_skinBuffer, other.m_skinBuffer);
	std::swap(m_indexBuffer, other.m_indexBuffer);
	updateOffsets();
	other.updateOffsets();
	std::swap(m_skinBoneCount, other.m_skinBoneCount);
	std::swap(m_weightsPerVertex, other.m_weightsPerVertex);
	std::swap(m_skinBoneNames, other.m_skinBoneNames);
}

Mesh::~Mesh() {
	drop(m_vertexBuffer);
	drop(m_skinBuffer);
	drop(m_indexBuffer);
	clearSkin();
}

int Mesh::release() {
	// The count is kept in a local because the object may be gone by the return. A mesh given to
	// release() has to come from new.
	int count = --m_references;
	if(count <= 0) delete this;
	return count;
}

void Mesh::setVertexBuffer(VertexBuffer* buffer) {
	hold(m_vertexBuffer, buffer);
	updateOffsets();
}

void Mesh::setSkinBuffer(VertexBuffer* buffer) { hold(m_skinBuffer, buffer); }
void Mesh::setIndexBuffer(IndexBuffer* buffer) { hold(m_indexBuffer, buffer); }

void Mesh::updateOffsets() {
	if(!m_vertexBuffer) {
		m_positionOffset = m_normalOffset = m_tangentOffset = -1;
		return;
	}
	const VertexFormat& format = m_vertexBuffer->format;
	m_positionOffset = floatOffset(format, VertexAttribute::VERTEX);
	m_normalOffset = floatOffset(format, VertexAttribute::NORMAL);
	m_tangentOffset = floatOffset(format, VertexAttribute::TANGENT);
}

int Mesh::getVertexCount() const { return m_vertexBuffer ? (int)m_vertexBuffer->getVertexCount() : 0; }
int Mesh::getIndexCount() const { return m_indexBuffer ? (int)m_indexBuffer->getIndexCount() : 0; }

void Mesh::clearSkin() {
	for(int i = 0; m_skinBoneNames && i < m_skinBoneCount; ++i) delete[] m_skinBoneNames[i];
	delete[] m_skinBoneNames;
	m_skinBoneNames = nullptr;
	m_skinBoneCount = 0;
	m_weightsPerVertex = 0;
}

void Mesh::initSkin(int boneCount, int weightsPerVertex) {
	clearSkin();
	if(boneCount < 0) boneCount = 0;
	// The trailing parentheses set every name to null, so unnamed bones read as null and can be
	// deleted. With no bones one entry is still allocated, so the array is never null after
	// initSkin.
	m_skinBoneNames = new char*[boneCount > 0 ? boneCount : 1]();
	m_skinBoneCount = boneCount;
	m_weightsPerVertex = weightsPerVertex;
}

// Needs initSkin beforehand and an index within the bone count. The name is copied, and the old
// one is freed.
void Mesh::setSkinBoneName(int index, const char* name) {
	delete[] m_skinBoneNames[index];
	m_skinBoneNames[index] = copyName(name);
}

const char* Mesh::getSkinBoneName(int index) const {
	if(!m_skinBoneNames || index < 0 || index >= m_skinBoneCount) return nullptr;
	return m_skinBoneNames[index];
}

const BoundingBox& Mesh::calculateBounds() {
	m_bounds.reset();
	// Without a position attribute there is nothing to measure, and offset -1 would read before the data
	int count = getVertexCount();
	if(count <= 0 || m_positionOffset < 0 || !m_vertexBuffer->getData()) return m_bounds;
	for(int i = 0; i < count; ++i) {
		const float* p = getVertexPosition(i);
		m_bounds.addPoint(vec3(p[0], p[1], p[2]));
	}
	return m_bounds;
}

float* Mesh::attribute(int vertex, int offset) const {
	if(offset < 0 || vertex < 0 || !m_vertexBuffer || !m_vertexBuffer->getData()) return nullptr;
	// The stride is in bytes and the offset in floats: vertex 2 with stride 44 and offset 3 lies
	// at byte 2 * 44 + 3 * 4 = 100. The caller keeps vertex below the vertex count.
	return (float*)((char*)m_vertexBuffer->getData() + vertex * m_vertexBuffer->getStride() + offset * 4);
}

int Mesh::getIndex(int k) const {
	if(!m_indexBuffer || !m_indexBuffer->getData()) return -1;
	const void* data = m_indexBuffer->getData();
	switch(m_indexBuffer->getIndexType()) {
	case IndexBuffer::I8: return ((const uint8_t*)data)[k];
	// Indices are unsigned in all three sizes, so 8-bit index 200 comes back as 200, not -56.
	case IndexBuffer::I32: return (int)((const uint32_t*)data)[k];
	default: return ((const uint16_t*)data)[k];
	}
}

Mesh* Mesh::clone() const {
	Mesh* mesh = new Mesh();
	// The index buffer is shared while the vertices get a buffer of their own, so writing the
	// clone's positions, as applySkin does, leaves this mesh alone.
	mesh->setIndexBuffer(m_indexBuffer);
	if(m_vertexBuffer) {
		VertexBuffer* vertices = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
		vertices->format = m_vertexBuffer->format;
		vertices->copyData(m_vertexBuffer->getData(), m_vertexBuffer->getVertexCount(), m_vertexBuffer->getStride());
		mesh->setVertexBuffer(vertices);
	}
	return mesh;
}

Mesh* Mesh::create(int vertexCount, float* vertices, int indexCount, uint16_t* indices, int primitive) {
	VertexBuffer* vb = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
	// The order of these calls defines the layout expected in vertices: position, normal, tangent
	// and texture coordinates, 3 + 3 + 3 + 2 = 11 floats or 44 bytes per vertex.
	vb->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::NORMAL, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::TANGENT, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::TEXCOORD, VertexAttribute::FLOAT2);
	vb->setData(vertices, vertexCount, vb->format.getStride(), true);
	vb->create();
	IndexBuffer* ib = new IndexBuffer(IndexBuffer::I16);
	ib->setIndexData(indices, indexCount, true);
	ib->create();

	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vb);
	mesh->setIndexBuffer(ib);
	// Comes after setVertexBuffer, which sets the position offset that the bounds are measured
	// with.
	mesh->calculateBounds();
	mesh->setPrimitive(primitive);
	return mesh;
}

void Mesh::applySkin(const Skeleton* skeleton, const int* skinBoneMap, Mesh* target) const {
	if(!skeleton || !skinBoneMap || !target || !m_skinBuffer || !m_skinBuffer->getData()) return;
	if(m_positionOffset < 0 || target->m_positionOffset < 0 || !m_vertexBuffer->getData() || !target->m_vertexBuffer->getData()) return;
	const VertexFormat& skinFormat = m_skinBuffer->format;
	const VertexAttribute& weightAttribute = skinFormat.find(VertexAttribute::SKINWEIGHT);
	const VertexAttribute& indexAttribute = skinFormat.find(VertexAttribute::SKININDEX);
	if(weightAttribute.format == VertexAttribute::NONE || indexAttribute.format == VertexAttribute::NONE) return;
	int influences = m_weightsPerVertex;
	// The influence count is held to what both attributes can store: 4 weights per vertex with a
	// three-component index attribute gives 3.
	if(influences > VertexFormat::getComponents(weightAttribute.format)) influences = VertexFormat::getComponents(weightAttribute.format);
	if(influences > VertexFormat::getComponents(indexAttribute.format)) influences = VertexFormat::getComponents(indexAttribute.format);

	// Skin bone -> current pose relative to the rest pose
	std::vector<Matrix> matrices(m_skinBoneCount);
	const Skeleton::RestPose* rest = skeleton->getRestPose();
	for(int i = 0; i < m_skinBoneCount; ++i) {
		int bone = skinBoneMap[i];
		// Skin bones with no skeleton bone keep their default matrix.
		if(bone < 0 || bone >= skeleton->getBoneCount()) continue;
		// The inverse rest matrix takes a vertex into the bone's own space, and the current matrix
		// brings it back posed. A bone still in its rest pose therefore moves nothing.
		if(rest && bone < rest->boneCount) multiplyMatrix(matrices[i].m, skeleton->getBone(bone)->getMatrix().m, rest->bones[bone].inverseAbsolute.m);
		else matrices[i] = skeleton->getBone(bone)->getMatrix();
	}

	int count = getVertexCount();
	// Stops at the shortest of source, target and skin data, so no buffer is read or written past
	// its end.
	if(count > target->getVertexCount()) count = target->getVertexCount();
	if(count > (int)m_skinBuffer->getVertexCount()) count = (int)m_skinBuffer->getVertexCount();
	const char* skin = (const char*)m_skinBuffer->getData();
	size_t skinStride = m_skinBuffer->getStride();
	for(int v = 0; v < count; ++v) {
		const float* source = getVertexPosition(v);
		vec3 p(source[0], source[1], source[2]);
		const char* weights = skin + v * skinStride + weightAttribute.offset;
		const char* indices = skin + v * skinStride + indexAttribute.offset;
		vec3 result;
		for(int k = 0; k < influences; ++k) {
			float w;
			memcpy(&w, weights + k * 4, 4);
			// The first weight that isn't positive ends the list, so used weights must come first:
			// 0.7, 0.3, 0, 0 reads two bones. Written this way, the test also stops on NaN.
			if(!(w > 0)) break;
			int b = readBoneIndex(indices, indexAttribute.format, k);
			// A bone index past the skin bones (bad file data) has no matrix to read
			if(b < 0 || b >= m_skinBoneCount) continue;
			// Nothing rescales the sum, so weights should add up to 1: two bones placing x at 2
			// and 4 with weights of 0.5 give 3.
			result += (matrices[b] * p) * w;
		}
		// Just the position is written; the target's normals, tangents and stored bounds stay as
		// they were.
		float* out = target->getVertexPosition(v);
		out[0] = result.x;
		out[1] = result.y;
		out[2] = result.z;
	}
}
