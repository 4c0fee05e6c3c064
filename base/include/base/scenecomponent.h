#pragma once

#include <base/gamestate.h>

class DebugGeometryManager;

namespace base {

class Camera;
class CompositorChain;
class CompositorGraph;
class RenderQueue;
class Scene;

/// Renders a scene: updates it each step and draws it through a compositor chain each frame.
class SceneComponent : public GameStateComponent {
	public:
	SceneComponent(Scene* scene, Camera* camera, CompositorGraph* graph = nullptr);
	~SceneComponent() override;

	void update() override;
	void draw() override;
	void resize(const Point& size) override;

	/// Builds a chain over the graph at the screen size; null installs the default chain
	bool setCompositor(CompositorGraph* graph);

	Scene* getScene() const { return m_scene; }
	RenderQueue* getRenderQueue() const { return m_queue; }
	/// The chain may be replaced through this; the component deletes whatever it holds
	CompositorChain*& getCompositor() { return m_chain; }

	private:
	Scene* m_scene;
	CompositorChain* m_chain;
	RenderQueue* m_queue;
};

}
