#pragma once

#include <base/particle/object.h>
#include <vector>

namespace script { class Variable; }

namespace particle {

class Emitter;
class RenderData;

/// A particle effect definition: emitters (owned) and the renderers they use.
class System : public Object {
public:
	System() {}
	~System() override;

	/// Refused for an emitter that already belongs to a system
	void addEmitter(Emitter* emitter);
	void removeEmitter(Emitter* emitter);
	/// Refused for a renderer of another system
	void addRenderer(RenderData* renderer);
	/// Only once no emitter of this system uses it
	void removeRenderer(RenderData* renderer);

	void setPoolSize(int size) { m_poolSize = size; }
	int getPoolSize() const { return m_poolSize; }
	const std::vector<Emitter*>& getEmitters() const { return m_emitters; }
	const std::vector<RenderData*>& getRenderers() const { return m_renderers; }

private:
	std::vector<Emitter*> m_emitters;
	std::vector<RenderData*> m_renderers;
	int m_poolSize = 500;
};

/// Builds a system from a particle file's "system" value; null when it has no true "emitters".
System* createSystem(const script::Variable& system);
/// Deletes a system with every object it reached: emitters, renderers, affectors and events.
void destroySystem(System* system);

}
