#pragma once

#include <base/hardwarebuffer.h>
#include <base/matrix.h>
#include <base/quaternion.h>
#include <vector>

namespace base {

class Mesh;

/// Merges placed copies of meshes into one mesh that draws with a single call.
/// Meshes are not referenced: keep them alive until build.
class MeshCombiner {
public:
	struct Instance {
		Mesh* mesh;
		Matrix transform;
		unsigned char data[16];
	};

	MeshCombiner() = default;
	~MeshCombiner() = default;

	/// Ignores null and empty meshes; data (16 bytes, may be null) fills custom attributes.
	/// The first mesh's vertex format becomes the combined format.
	void add(Mesh* mesh, const Matrix& transform, const void* data = nullptr);
	void add(Mesh* mesh, const vec3& position, const Quaternion& orientation, const void* data = nullptr);
	void clear();
	bool isEmpty() const { return m_instances.empty(); }

	/// Fills target, or a new mesh with created GPU buffers when null, and returns it.
	/// The queue is kept.
	Mesh* build(Mesh* target = nullptr) const;

private:
	VertexFormat m_format;
	std::vector<Instance> m_instances;
};

}
