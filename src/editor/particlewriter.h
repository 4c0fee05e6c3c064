#pragma once

#include <base/string.h>

namespace particle { class System; }

/// The particle file text of a live system: objects used in several places are written once as
/// "objects[N]" and referred to by that name, so reading the text back rebuilds the same sharing.
/// Empty for a null system.
base::String particleSystemText(const particle::System* system);

/// Writes the system as a particle file. The text goes to a temporary file beside the path that
/// then replaces it, so a failed write leaves the old file whole. False for a null system or
/// when the file cannot be written.
bool writeParticleSystem(const particle::System* system, const char* path);
