#pragma once

#include <base/boundingbox.h>
#include <cstdint>

namespace base {

class IndexBuffer;
class Skeleton;
class VertexBuffer;

/// Drawable geometry: a vertex buffer, optional skin (bone weights and indices per vertex) and
/// index buffers, a primitive type, bounds and the names of the bones that skin it.
/// Reference counted; a new mesh has count 0 and its first holder takes a reference.
class Mesh {
public:
	enum Primitive { TRIANGLES, QUADS, LINES, POINTS, TRIANGLE_STRIP, LINE_STRIP };

	Mesh();
	/// Shares the three buffers and the skin description
	Mesh(const Mesh& other);
	/// Takes the buffers and skin description over from other
	Mesh(Mesh&& other);
	Mesh& operator=(const Mesh&) = delete;
	~Mesh();

	Mesh* addReference() { ++m_references; return this; }
	/// Deletes the mesh when the count reaches 0; returns the new count.
	int release();
	int getReferences() const { return m_references; }

	void setPrimitive(int primitive) { m_primitive = (uint8_t)primitive; }
	int getPrimitive() const { return m_primitive; }

	/// Never null; the attribute offsets are taken from its format.
	void setVertexBuffer(VertexBuffer* buffer);
	void setSkinBuffer(VertexBuffer* buffer);
	void setIndexBuffer(IndexBuffer* buffer);
	VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }
	VertexBuffer* getSkinBuffer() const { return m_skinBuffer; }
	IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }
	int getVertexCount() const;
	int getIndexCount() const;

	/// Offsets of the first position, normal and tangent in a vertex, in floats; -1 when absent.
	int getPositionOffset() const { return m_positionOffset; }
	int getNormalOffset() const { return m_normalOffset; }
	int getTangentOffset() const { return m_tangentOffset; }

	void initSkin(int boneCount, int weightsPerVertex);
	/// The index must lie below the skin bone count.
	void setSkinBoneName(int index, const char* name);
	/// Null outside the skin bone range.
	const char* getSkinBoneName(int index) const;
	int getSkinBoneCount() const { return m_skinBoneCount; }
	/// 0 for an unskinned mesh.
	int getWeightsPerVertex() const { return m_weightsPerVertex; }

	/// Box of the vertex positions; empty without vertices or positions.
	const BoundingBox& calculateBounds();
	const BoundingBox& getBounds() const { return m_bounds; }

	/// Into the vertex buffer's CPU data; null when the format has no such attribute.
	float* getVertexPosition(int vertex) const { return attribute(vertex, m_positionOffset); }
	float* getVertexNormal(int vertex) const { return attribute(vertex, m_normalOffset); }
	/// The same for the vertex named by the k-th index.
	float* getIndexedPosition(int k) const { return attribute(getIndex(k), m_positionOffset); }
	float* getIndexedNormal(int k) const { return attribute(getIndex(k), m_normalOffset); }
	/// The k-th index at the index buffer's width; no range check.
	int getIndex(int k) const;

	/// New mesh sharing the index buffer with its own, not yet uploaded, copy of the vertices.
	Mesh* clone() const;
	/// Mesh of interleaved position, normal, tangent and texture coordinate vertices (44 bytes
	/// each) and 16-bit indices. Takes both arrays (allocated with new[]) and creates the GPU
	/// buffers at once, so a GL context must be current.
	static Mesh* create(int vertexCount, float* vertices, int indexCount, uint16_t* indices, int primitive = TRIANGLES);

	/// Writes the positions of this mesh, skinned by the skeleton's current pose, into target;
	/// skinBoneMap gives the skeleton bone of each skin bone.
	void applySkin(const Skeleton* skeleton, const int* skinBoneMap, Mesh* target) const;

private:
	float* attribute(int vertex, int offset) const;
	void updateOffsets();
	void clearSkin();

	int m_references;
	uint8_t m_primitive;
	BoundingBox m_bounds;
	VertexBuffer* m_vertexBuffer;
	VertexBuffer* m_skinBuffer;
	IndexBuffer* m_indexBuffer;
	int m_positionOffset;
	int m_normalOffset;
	int m_tangentOffset;
	int m_skinBoneCount;
	int m_weightsPerVertex;
	char** m_skinBoneNames;
};

}
