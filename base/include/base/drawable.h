#pragma once

#include <base/matrix.h>
#include <base/vec.h>
#include <vector>

namespace base {

class Material;
class RenderState;
class VertexBuffer;
class IndexBuffer;

/// Begin/end pair over a list of pointers, for range loops.
template<class T> class VectorRange {
	public:
	typedef typename std::vector<T*>::const_iterator iterator;
	VectorRange(const std::vector<T*>& list) : m_begin(list.begin()), m_end(list.end()) {}
	iterator begin() const { return m_begin; }
	iterator end() const { return m_end; }
	private:
	iterator m_begin, m_end;
};

/// Something the render queue draws: a material, a queue index, a transform and a vertex array.
class Drawable {
	public:
	Drawable();
	virtual ~Drawable();
	Drawable(const Drawable&) = delete;
	Drawable& operator=(const Drawable&) = delete;

	virtual void draw(RenderState& state) = 0;
	virtual void setMaterial(Material* material) { m_material = material; }
	virtual void updateBounds() {}

	/// Shares the given matrix; null gives a drawable that shares one its own identity matrix
	void setTransform(Matrix* matrix);
	const Matrix& getTransform() const { return *m_transform; }

	void setVisible(bool visible) { m_visible = visible; }
	bool isVisible() const { return m_visible; }
	void setQueue(unsigned queue) { m_queue = queue & 0xff; }
	unsigned getQueue() const { return m_queue; }
	void setUserData(void* data) { m_userData = data; }
	void* getUserData() const { return m_userData; }
	Material* getMaterial() const { return m_material; }
	const vec3& getBoundsMin() const { return m_boundsMin; }
	const vec3& getBoundsMax() const { return m_boundsMax; }
	unsigned getVertexArray() const { return m_vertexArray; }

	/// Creates the vertex array on first use and binds it
	void bindVertexArray();
	void bindVertexBuffer(VertexBuffer* buffer);
	void bindIndexBuffer(IndexBuffer* buffer);

	protected:
	void deleteVertexArray();

	bool m_visible;
	bool m_ownsTransform;
	vec3 m_boundsMin, m_boundsMax;
	Matrix* m_transform;
	Material* m_material;
	void* m_userData;
	unsigned m_queue;
	unsigned m_vertexArray;
};

}
