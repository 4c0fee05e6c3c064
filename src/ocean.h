#pragma once

#include <base/scenenode.h>

namespace base { class Mesh; }

/// The sea: a square grid that follows a point in whole cells, so its vertices never slide
/// against the world.
class Ocean : public base::SceneNode {
	public:
	Ocean(float size, int cells);
	~Ocean() override;

	void follow(const vec3& position);
	float getSize() const { return m_size; }
	float getCellSize() const { return m_cellSize; }

	private:
	float m_size;
	float m_cellSize;
	base::Mesh* m_mesh;
};
