#include <base/resources.h>
#include <base/criticalsection.h>
#include <base/thread.h>
#include <base/resourceloaders.h>
#include <base/shader.h>
#include <base/shadervars.h>
#include <base/material.h>
#include <base/compositor.h>
#include <base/compositorgraph.h>
#include <base/opengl.h>
#include <atomic>
#include <cstdio>

namespace base {

Resources* Resources::s_instance = nullptr;

namespace {
// The background texture loader: one thread for the process, started on demand by the hub
struct LoaderThread {
	CriticalSection lock;
	Thread thread;
	std::atomic<bool> keepRunning{ false };

	// Polls for the end rather than leaving a thread that would touch a destroyed hub
	void stop() {
		keepRunning.store(false, std::memory_order_release);
		thread.wait();
	}
	~LoaderThread() { stop(); }
};

// Resources registered by lists have no loader; this one only destroys them
template<class T> struct RegisteredLoader : ResourceLoader<T> {
	T* load(const char*, ResourceManager<T>*) override { return nullptr; }
	void destroy(T* resource) override { delete resource; }
};

template<class T> void unloadRegistered(ResourceManager<T>& manager) {
	RegisteredLoader<T> loader;
	manager.setDefaultLoader(&loader);
	manager.unloadAll();
	manager.setDefaultLoader(nullptr);
}

LoaderThread& loaderThread() {
	static LoaderThread loader;
	return loader;
}
}

Resources::Resources() : progress(1.0f) {
	loaderThread();	// made before the hub, so it is stopped after any hub at exit
	s_instance = this;
	if(glGetString(GL_VERSION)) Shader::getShadingLanguageVersion();	// cached while a context is current
	m_textureLoader = new TextureLoader();
	m_shaderLoader = new ShaderLoader(&shaderParts);
	m_shaderPartLoader = new ShaderPartLoader(&shaders);
	m_materialLoader = new MaterialLoader(this);
	m_modelLoader = new ModelLoader(this);
	m_particleLoader = new ParticleLoader();
	textures.setDefaultLoader(m_textureLoader);
	shaders.setDefaultLoader(m_shaderLoader);
	shaderParts.setDefaultLoader(m_shaderPartLoader);
	materials.setDefaultLoader(m_materialLoader);
	models.setDefaultLoader(m_modelLoader);
	particles.setDefaultLoader(m_particleLoader);
}

Resources::~Resources() {
	loaderThread().stop();
	// Users go before what they use, and everything before the loaders that destroy it
	unloadRegistered(graphs);
	unloadRegistered(compositors);
	models.unloadAll();
	materials.unloadAll();
	shaders.unloadAll();
	shaderParts.unloadAll();
	for(Shader* shader : m_inlineShaders) delete shader;
	for(ShaderPart* part : m_inlineParts) delete part;
	unloadRegistered(shaderVars);
	textures.unloadAll();
	particles.unloadAll();
	delete m_textureLoader;
	delete m_shaderLoader;
	delete m_shaderPartLoader;
	delete m_materialLoader;
	delete m_modelLoader;
	delete m_particleLoader;
	if(s_instance == this) s_instance = nullptr;
}

CriticalSection& Resources::getTextureLock() {
	return loaderThread().lock;
}

bool Resources::isLoaderThreadRunning() {
	return loaderThread().thread.isRunning();
}

void Resources::addPath(const char* directory) {
	if(!directory || !directory[0]) return;
	models.addPath(directory);
	textures.addPath(directory);
	materials.addPath(directory);
	shaders.addPath(directory);
	particles.addPath(directory);
}

uint64_t Resources::update() {
	LoaderThread& loader = loaderThread();
	if(!loader.thread.isRunning()) {
		loader.keepRunning.store(true, std::memory_order_release);
		ResourceManager<Texture>* manager = &textures;
		loader.thread.start([manager, &loader](int) {
			while(loader.keepRunning.load(std::memory_order_acquire)) {
				if(ResourceLoader<Texture>* textureLoader = manager->getDefaultLoader()) textureLoader->processBackground();
				Thread::sleep(1);
			}
		}, 0);
	}

	ResourceLoader<Texture>* textureLoader = textures.getDefaultLoader();
	uint64_t result = textureLoader ? textureLoader->update() : 0;
	uint32_t finished = (uint32_t)result;
	uint32_t pending = (uint32_t)(result >> 32);
	if(finished && pending) progress += (1.0f - progress) * finished / (finished + pending);
	else if(finished) progress = 1.0f;
	else if(!pending) progress = 0.0f;
	return result;
}

}
