#pragma once

#include <base/particle/instance.h>
#include <base/scenenode.h>

namespace base {
class DrawableMesh;
class Mesh;
class VertexBuffer;
}
namespace particle {
class Manager;
class RenderData;
}

/// A particle effect in the scene: a running instance of a particle system placed by a scene
/// node, with one drawable per renderer fed with the written vertices every frame. Particles live
/// in world space, so the drawables draw without the node's transform.
class Particles : public particle::Instance, public base::SceneNode {
	public:
	/// The drawing side of one render buffer
	struct RendererDrawable {
		base::DrawableMesh* drawable;
		base::VertexBuffer* buffer;
		base::Mesh* mesh;	// owned for generated geometry; the model's mesh for instances
		int vertexSize;	// bytes
		bool instanced;
	};

	/// The instance of the named system (none when it cannot be loaded), started in the global
	/// manager; needs a current OpenGL context for its drawables
	explicit Particles(const char* system);
	~Particles() override;

	void rebuild() override;
	void updateRenderer(particle::RenderData* renderer) override;
	void upload() override;
	Matrix getTransform() const override;
	vec3 getVelocity() const override { return m_velocity; }

	/// Moves the node there at once and bursts every emitter with the velocity; the way the game
	/// plays an effect
	void setTransform(const vec3& position, const Quaternion& orientation, const vec3& velocity);
	/// Moves the node there at once without a burst: an effect that emits by rate follows a
	/// moving thing this way
	void moveTo(const vec3& position, const vec3& velocity);
	/// No emitter emits by rate any more; the particles already out live on
	void stopEmitting();
	/// The drawing record of a render buffer; null when it has none
	RendererDrawable* getRendererDrawable(int buffer);

	/// The game's one manager, stepped by the game state
	static particle::Manager& getManager();
	/// An effect node under parent, for the world's shared effects
	static Particles* create(const char* system, base::SceneNode* parent);

	private:
	RendererDrawable* createDrawable(particle::RenderData* renderer);
	void destroyDrawables();

	vec3 m_velocity;
};
