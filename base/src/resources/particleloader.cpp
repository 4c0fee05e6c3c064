#include <base/resourceloaders.h>
#include <base/file.h>
#include <base/script/script.h>
#include <base/script/variable.h>
#include <base/particle/system.h>
#include <base/particle/definition.h>
#include <cstdio>

namespace base {

namespace {
particle::System* buildSystem(const script::Variable& system) {
	// Files name their objects through the type registry, which must be filled first
	particle::registerTypes();
	return particle::createSystem(system);
}

ParticleLoader::Builder particleBuilder = buildSystem;
ParticleLoader::Destroyer particleDestroyer = particle::destroySystem;
}

void ParticleLoader::setBuilder(Builder builder, Destroyer destroyer) {
	particleBuilder = builder;
	particleDestroyer = destroyer;
}

particle::System* ParticleLoader::load(const char* name, ResourceManager<particle::System>* manager) {
	char path[1024];
	if(!manager->findFile(name, path, sizeof(path))) {
		printf("ParticleLoader: File not found %s\n", name);
		return nullptr;
	}
	File file(path, File::READ_ALL, false);
	if(!file.data()) return nullptr;
	script::Variable root;
	script::Script script;
	// The parser's message gives the line; this one gives the file
	if(!script.compile(file.data())) printf("Error: %s: read only up to its first error\n", path);
	script.run(root);
	return particleBuilder ? particleBuilder(root["system"]) : nullptr;
}

void ParticleLoader::destroy(particle::System* system) {
	if(particleDestroyer) particleDestroyer(system);
}

}
