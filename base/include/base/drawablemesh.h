#pragma once

#include <base/drawable.h>

namespace base {

class Mesh;
class Skeleton;

/// Draws a mesh through its material, optionally skinned by a skeleton and instanced.
class DrawableMesh : public Drawable {
	public:
	DrawableMesh(Mesh* mesh = nullptr, Material* material = nullptr, unsigned queue = 0);
	~DrawableMesh();

	/// Builds a new vertex array from the mesh's buffers and the instance buffer
	void setMesh(Mesh* mesh);
	Mesh* getMesh() const { return m_mesh; }
	/// Kept only when the mesh has skin bones
	void setSkeleton(Skeleton* skeleton);
	Skeleton* getSkeleton() const { return m_skeleton; }
	void setInstanceCount(unsigned count) { m_instances = count; }
	unsigned getInstanceCount() const { return m_instances; }
	void setInstanceBuffer(VertexBuffer* buffer);
	VertexBuffer* getInstanceBuffer() const { return m_instanceBuffer; }

	void updateBounds() override;
	void draw(RenderState& state) override;

	private:
	Mesh* m_mesh;
	Skeleton* m_skeleton;
	int* m_boneMap;
	unsigned m_instances;
	VertexBuffer* m_instanceBuffer;
};

}
