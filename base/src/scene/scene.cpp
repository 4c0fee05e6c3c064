/*
 * Owns the root of a node tree and brings changed transforms up to date. Changed nodes wait in one
 * list per depth, and update works through the lists from the root down. fillRenderQueue walks the
 * same tree and hands visible drawables to a render queue.
 */
#include <base/scene.h>
#include <base/renderqueue.h>

using namespace base;

Scene::Scene() : m_root(new SceneNode("SceneRoot")) {
	m_root->m_scene = this;
}

Scene::~Scene() {
	// Nothing is listed any more, so deleting the nodes needs no searching
	m_updates.clear();
	delete m_root;
}

void Scene::reserveDepth(const SceneNode* node) {
	// Adds a few spare lists at once: depth 5 makes 9 of them.
	if(node->m_depth >= m_updates.size()) m_updates.resize(node->m_depth + 4);
}

void Scene::queueUpdate(SceneNode* node) {
	if(node->m_flags & SceneNode::QUEUED) return;
	reserveDepth(node);
	m_updates[node->m_depth].push_back(node);
	node->m_flags |= SceneNode::QUEUED;
}

// Searches the list for the node's present depth, so it must run before m_depth changes.
void Scene::removeFromUpdates(SceneNode* node) {
	node->m_flags &= ~SceneNode::QUEUED;
	if(node->m_depth >= m_updates.size()) return;
	std::vector<SceneNode*>& list = m_updates[node->m_depth];
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i] == node) {
			list[i] = list.back();
			list.pop_back();
			return;
		}
	}
}

void Scene::unqueue(SceneNode* node) {
	if(node->m_flags & SceneNode::QUEUED) removeFromUpdates(node);
}

void Scene::update() {
	// Children are always queued one list deeper, so one pass derives parents first
	for(size_t depth = 0; depth < m_updates.size(); ++depth) {
		// Indexed afresh each time, because deriving a node queues its children and may resize
		// m_updates.
		for(size_t i = 0; i < m_updates[depth].size(); ++i) {
			SceneNode* node = m_updates[depth][i];
			node->m_flags &= ~SceneNode::QUEUED;
			if(node->m_flags & SceneNode::CHANGED) node->derive();
		}
		m_updates[depth].clear();
	}
}

void Scene::fillRenderQueue(RenderQueue* queue, const Camera*, int, int) {
	m_fill.clear();
	m_fill.push_back(m_root);
	for(size_t i = 0; i < m_fill.size(); ++i) {
		SceneNode* node = m_fill[i];
		// Children are added further down, so a hidden node hides its whole subtree.
		if(!node->m_visible) continue;
		for(Drawable* d : node->m_drawables) {
			if(d->isVisible()) queue->add(d, d->getQueue());
		}
		m_fill.insert(m_fill.end(), node->m_children.begin(), node->m_children.end());
	}
}
