#pragma once

#include <base/scenenode.h>
#include <vector>

namespace base {

class Camera;
class RenderQueue;

/// A tree of nodes under "SceneRoot" and per-depth lists of the nodes whose world matrices
/// must be derived at the next update.
class Scene {
	public:
	Scene();
	~Scene();
	Scene(const Scene&) = delete;
	Scene& operator=(const Scene&) = delete;

	SceneNode* getRoot() const { return m_root; }
	SceneNode* createNode(const char* name, const vec3& position = vec3()) { return m_root->createChild(name, position); }
	SceneNode* addNode(SceneNode* node) { m_root->addChild(node); return node; }

	/// Derives every changed world matrix, parents first; once per step
	void update();
	/// Every visible drawable of every visible node goes into its own queue, breadth-first.
	/// The camera and range are not used for selection.
	void fillRenderQueue(RenderQueue* queue, const Camera* camera = nullptr, int first = 0, int last = 255);

	void queueUpdate(SceneNode* node);
	void removeFromUpdates(SceneNode* node);
	void unqueue(SceneNode* node);
	void reserveDepth(const SceneNode* node);
	size_t getUpdateListCount() const { return m_updates.size(); }
	const std::vector<SceneNode*>& getUpdateList(size_t depth) const { return m_updates[depth]; }

	private:
	SceneNode* m_root;
	std::vector<std::vector<SceneNode*>> m_updates;
	std::vector<SceneNode*> m_fill; // breadth-first work list, kept between frames
};

}
