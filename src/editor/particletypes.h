#pragma once

namespace particle {
class Object;
class System;
class RenderData;
}

namespace editor {

/// The registered type name of a particle object's class; "" for a class nobody registered, and
/// "Event" for an event of a kind without a name
const char* particleTypeName(const particle::Object* object);

/// Whether an emitter of the system draws with the renderer
bool isRendererUsed(const particle::System* system, const particle::RenderData* renderer);

}
