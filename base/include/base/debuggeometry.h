#pragma once

#include <base/boundingbox.h>
#include <base/drawable.h>
#include <base/hardwarebuffer.h>
#include <base/quaternion.h>
#include <base/scenenode.h>
#include <cstdint>
#include <map>
#include <vector>

namespace base {
class Material;
class Scene;
}

class DebugLines;

/// Draws the uploaded lines of one DebugLines object.
class DebugGeometryDrawable : public base::Drawable {
	friend class DebugLines;
	public:
	explicit DebugGeometryDrawable(float lineWidth = 1);
	~DebugGeometryDrawable();
	void draw(base::RenderState& state) override;
	int getVertexCount() const { return m_vertexCount; }
	void setBounds(const BoundingBox& box) { m_boundsMin = box.min; m_boundsMax = box.max; }

	private:
	int m_vertexCount;
	float m_lineWidth;
	base::VertexBuffer m_buffer;
};

/// The node that carries every debug drawable in one scene.
class DebugGeometrySceneNode : public base::SceneNode {
	public:
	DebugGeometrySceneNode() : base::SceneNode("Debug Geometry") {}
	~DebugGeometrySceneNode();
};

/// Gives every DebugLines a drawable on each debug node and uploads their lines once per frame.
class DebugGeometryManager {
	public:
	DebugGeometryManager();
	~DebugGeometryManager();
	DebugGeometryManager(const DebugGeometryManager&) = delete;
	DebugGeometryManager& operator=(const DebugGeometryManager&) = delete;

	static DebugGeometryManager* getInstance() { return s_instance; }
	/// The built-in colour material, built once
	static base::Material* getDefaultMaterial();
	/// Creates the manager when there is none; returns the node made for the scene, or null without one
	static DebugGeometrySceneNode* createSceneNode(base::Scene* scene, int queue, bool keepMaterial);
	/// With overlay the lines ignore depth
	static DebugGeometrySceneNode* addToScene(base::Scene* scene, int queue = 10, bool overlay = false);

	void setMaterial(base::Material* material);
	base::Material* getMaterial() const { return m_material; }
	void setQueue(int queue);
	int getQueue() const { return m_queue; }
	/// Shows or hides the lines on every debug node, also on nodes made later
	void setVisible(bool visible);
	bool isVisible() const { return m_visible; }

	void add(DebugLines* lines) { m_additions.push_back(lines); }
	void remove(DebugLines* lines) { m_removals.push_back(lines); }
	bool isRegistered(const DebugLines* lines) const;
	void removeNode(DebugGeometrySceneNode* node);
	/// Registers and drops pending objects, then uploads lines; once per frame
	void update();

	size_t getRegisteredCount() const { return m_lines.size(); }
	const std::vector<DebugGeometrySceneNode*>& getNodes() const { return m_nodes; }

	private:
	static DebugGeometryManager* s_instance;
	int m_queue;
	bool m_visible;
	base::Material* m_material;
	std::map<DebugLines*, DebugGeometryDrawable*> m_lines;
	std::vector<DebugLines*> m_additions;
	std::vector<DebugLines*> m_removals;
	std::vector<DebugGeometrySceneNode*> m_nodes;
};

/// Line vertices collected on the CPU. Mode 1: shown for one frame; 2: kept on screen until
/// new lines arrive; 3: accumulated until cleared; others are never uploaded.
class DebugLines {
	friend class DebugGeometryManager;
	public:
	struct Vertex {
		vec3 position;
		uint8_t colour[4];
	};
	/// More vertices than this are dropped, so forgotten accumulating lines cannot eat memory
	static constexpr size_t MAX_VERTICES = 1 << 20;

	explicit DebugLines(int mode = 1, bool flag = false, float lineWidth = 1);
	DebugLines(DebugGeometryManager* manager, int mode, bool flag = false, float lineWidth = 1);
	~DebugLines();
	DebugLines(const DebugLines&) = delete;
	DebugLines& operator=(const DebugLines&) = delete;

	/// Uploads the collected lines to the drawable
	void update();
	void clear();

	void addLine(const vec3& a, const vec3& b, unsigned colour);
	void addVector(const vec3& origin, const vec3& vector, unsigned colour);
	/// Points 2k and 2k + 1 form a segment
	void addLines(int count, const vec3* points, unsigned colour);
	void addLineStrip(int count, const vec3* points, unsigned colour);
	void addCross(const vec3& point, float size, unsigned colour);
	void addAxes(const vec3& point, const Quaternion& orientation, unsigned colour);
	void addTransform(const Matrix& m, float size);
	void addCircle(const vec3& centre, const vec3& normal, float radius, int segments, unsigned colour);
	void addArrow(const vec3& from, const vec3& to, unsigned colour);
	void addBox(const vec3& halfSize, const vec3& centre, unsigned colour);
	void addBox(const vec3& halfSize, const vec3& centre, const Quaternion& orientation, unsigned colour);
	void addBox(const vec3& halfSize, const Matrix& m, unsigned colour);
	void addBox(const BoundingBox& box, unsigned colour);
	void addBox(const BoundingBox& box, const Matrix& m, unsigned colour);
	void addBox(const BoundingBox& box, const vec3& position, const Quaternion& orientation, unsigned colour);

	int getMode() const { return m_mode; }
	const std::vector<Vertex>& getVertices() const { return m_vertices; }
	const BoundingBox& getBounds() const { return m_bounds; }
	void setBounds(const BoundingBox& bounds) { m_bounds = bounds; }
	DebugGeometryDrawable* getDrawable() const { return m_drawable; }

	private:
	void init(DebugGeometryManager* manager);
	void push(const vec3& a, const vec3& b, unsigned colour);
	void addBoxCorners(const vec3* corners, unsigned colour);

	DebugGeometryManager* m_manager;
	int m_mode;
	std::vector<Vertex> m_vertices;
	BoundingBox m_bounds;
	DebugGeometryDrawable* m_drawable;
	bool m_reportedFull;
};
