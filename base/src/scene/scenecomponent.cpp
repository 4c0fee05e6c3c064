/*
 * Connects a scene, a compositor chain and a render queue to the game's update, draw and resize
 * calls. It deletes the chain and the queue but not the scene or the graph. A chain exists after
 * construction and stays in place, since each replacement is ready before the old one goes.
 */
#include <base/scenecomponent.h>
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/debuggeometry.h>
#include <base/framebuffer.h>
#include <base/game.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <cstdio>

namespace base {

SceneComponent::SceneComponent(Scene* scene, Camera* camera, CompositorGraph* graph)
    : GameStateComponent(80, 0), m_scene(scene), m_chain(nullptr), m_queue(new RenderQueue()) {
	DebugGeometryManager::addToScene(scene, 10, false);
	setCompositor(graph);
	// setCompositor leaves a chain behind even when the graph fails, so the pointer can be used
	// here.
	m_chain->setDefaultCamera(camera);
}

SceneComponent::~SceneComponent() {
	delete m_queue;
	delete m_chain;
}

void SceneComponent::update() {
	if(m_scene) m_scene->update();
	m_queue->getState().getAutoVariables()->setTime(Game::getTime(), 0.016666668f);
}

void SceneComponent::draw() {
	if(DebugGeometryManager* debug = DebugGeometryManager::getInstance()) debug->update();
	if(m_chain) m_chain->execute(m_scene, m_queue);
	// Clears what the chain left bound, so the next frame starts from the defaults.
	m_queue->getState().reset();
}

void SceneComponent::resize(const Point& size) {
	if(!m_chain) return;
	// Done before the early return below, as the aspect changes even if no buffer depends on the
	// window size. A height of 0 would divide by zero.
	if(Camera* camera = m_chain->getCamera("default"); camera && size.y > 0) camera->setAspect((float)size.x / (float)size.y);
	CompositorGraph* graph = m_chain->getGraph();
	if(!graph || !graph->hasRelativeBuffers()) return;
	printf("Window resized to %dx%d - rebuilding compositor targets\n", size.x, size.y);
	if(m_chain->build(size.x, size.y)) return;
	// The chain printed why; drawing from it would show a partial frame, so fall back to the default
	CompositorChain* fallback = CompositorChain::createDefault();
	// Cameras are taken over while the old chain still exists.
	fallback->copyCameras(m_chain);
	delete m_chain;
	m_chain = fallback;
}

bool SceneComponent::setCompositor(CompositorGraph* graph) {
	if(!graph) {
		CompositorChain* chain = CompositorChain::createDefault();
		// The old chain may not exist yet when called from the constructor
		if(m_chain) chain->setDefaultCamera(m_chain->getCamera("default"));
		delete m_chain;
		m_chain = chain;
		return true;
	}
	CompositorChain* chain = new CompositorChain(graph);
	const Point& size = FrameBuffer::getScreenSize();
	// The old chain goes only after the new one has built; on failure it stays in use and false is
	// returned.
	if(chain->build(size.x, size.y)) {
		delete m_chain;
		m_chain = chain;
		return true;
	}
	printf("Error: Failed to compile compositor graph");
	delete chain;
	if(!m_chain) m_chain = CompositorChain::createDefault();
	return false;
}

}
