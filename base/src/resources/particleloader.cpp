#include <base/resourceloaders.h>
#include <base/print.h>
#include <base/utf8.h>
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

struct Watcher {
	const void* owner;
	Delegate<void(const particle::System*)> call;
};
std::vector<Watcher>& watchers() {
	static std::vector<Watcher> list;
	return list;
}
}

void ParticleLoader::watchDestroyed(const void* owner, const Delegate<void(const particle::System*)>& watcher) {
	unwatchDestroyed(owner);
	watchers().push_back(Watcher{ owner, watcher });
}

void ParticleLoader::unwatchDestroyed(const void* owner) {
	std::vector<Watcher>& list = watchers();
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i].owner != owner) continue;
		list.erase(list.begin() + i);
		return;
	}
}

void ParticleLoader::setBuilder(Builder builder, Destroyer destroyer) {
	particleBuilder = builder;
	particleDestroyer = destroyer;
}

particle::System* ParticleLoader::load(const char* name, ResourceManager<particle::System>* manager) {
	m_failures.erase(name);
	char path[1024];
	if(!manager->findFile(name, path, sizeof(path))) {
		print("ParticleLoader: File not found %s\n", Name(name));
		return fail(name, name, "no such file");
	}
	// A file that is there but cannot be read, or is past the bound of data files, has said why
	File file(path, File::READ_ALL, false, File::DATA_BYTES);
	if(file.tooLarge()) return fail(name, path, String::format("the file is larger than %s", File::sizeText(File::DATA_BYTES).str()));
	if(!file.data()) return fail(name, path, file.reason());
	if(file.size() == 0) {
		print("Error: '%s' is empty\n", Name(path));
		return fail(name, path, "the file is empty");
	}
	script::Variable root;
	script::Script script;
	// The parser's message gives the line; this one gives the file
	bool compiled = script.compile(file.data());
	if(!compiled) print("Error: %s: read only up to its first error\n", Name(path));
	else file.sayZeroByte();
	const String unread = compiled ? String() : String::format("parse error on line %d", script.getErrorLine());
	// What ran before a stop is no system of this file: shown as the file's, a save would drop the rest
	if(!script.run(root)) {
		if(!compiled) return fail(name, path, unread);
		print("Error: %s was not read whole: its run stopped\n", Name(path));
		return fail(name, path, "it was not read whole: its run stopped");
	}
	particle::System* system = particleBuilder ? particleBuilder(root["system"]) : nullptr;
	if(system) {
		forget(system);
		// The statements before a syntax error still play; the editor learns the file is not all there
		m_sources.push_back(Source{ system, path, file.stamp(), unread });
		return system;
	}
	if(!compiled) return fail(name, path, unread);
	print("Error: %s: describes no particle system\n", Name(path));
	return fail(name, path, "it describes no particle system");
}

particle::System* ParticleLoader::fail(const char* name, const char* path, const char* reason) {
	m_failures.set(name, Failure{ path, reason && reason[0] ? reason : "it cannot be read" });
	return nullptr;
}

const ParticleLoader::Failure* ParticleLoader::getFailure(const char* name) const {
	HashMap<Failure>::const_iterator i = name ? m_failures.find(name) : m_failures.end();
	return i == m_failures.end() ? nullptr : &i->value;
}

const ParticleLoader::Source* ParticleLoader::getSource(const particle::System* system) const {
	for(const Source& s : m_sources) {
		if(system && s.system == system) return &s;
	}
	return nullptr;
}

void ParticleLoader::forget(const particle::System* system) {
	for(size_t i = 0; i < m_sources.size(); ++i) {
		if(m_sources[i].system != system) continue;
		m_sources[i] = m_sources.back();
		m_sources.pop_back();
		return;
	}
}

void ParticleLoader::destroy(particle::System* system) {
	// A new system may come to the same address. Told from a copy of the list, each only while it
	// still watches: a watcher may stop watching, or go, meanwhile
	forget(system);
	std::vector<Watcher> told = watchers();
	for(const Watcher& w : told) {
		for(const Watcher& now : watchers()) {
			if(now.owner != w.owner) continue;
			w.call(system);
			break;
		}
	}
	if(particleDestroyer) particleDestroyer(system);
}

}
