#pragma once

#include <base/resourcemanager.h>
#include <cstdint>

namespace particle { class System; }

namespace base {

class Model;
class Texture;
class Material;
class Shader;
class ShaderPart;
class ShaderVars;
class Compositor;
class CompositorGraph;
class CriticalSection;

/// The process-wide hub that reaches every asset by name, one manager per resource type.
class Resources {
public:
	/// Creates the managers and becomes the process-wide instance
	Resources();
	/// Stops the loader thread, destroys what the managers hold and clears the instance
	~Resources();
	Resources(const Resources&) = delete;
	Resources& operator=(const Resources&) = delete;

	/// Null before the hub exists
	static Resources* getInstance() { return s_instance; }

	/// Adds a search directory to the models, textures, materials, shaders and particles managers
	void addPath(const char* directory);

	/// Starts the background loader thread if it is not running, lets the texture loader finish what
	/// the thread has decoded, and moves the progress value. Returns (pending << 32) | finished.
	uint64_t update();

	/// Guards the texture loader's request and finished lists between the main and loader threads
	static CriticalSection& getTextureLock();
	static bool isLoaderThreadRunning();

	float progress;
	ResourceManager<Model> models;
	ResourceManager<Texture> textures;
	ResourceManager<Material> materials;
	ResourceManager<Shader> shaders;
	ResourceManager<ShaderPart> shaderParts;
	ResourceManager<ShaderVars> shaderVars;
	ResourceManager<Compositor> compositors;
	ResourceManager<CompositorGraph> graphs;
	ResourceManager<particle::System> particles;

private:
	static Resources* s_instance;
};

}
