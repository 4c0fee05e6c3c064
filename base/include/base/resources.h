#pragma once

#include <base/resourcemanager.h>
#include <base/string.h>
#include <cstdint>
#include <vector>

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
class XMLElement;
class Pass;
class TextureLoader;
class ShaderLoader;
class ShaderPartLoader;
class MaterialLoader;
class ModelLoader;
class ParticleLoader;

/// The process-wide hub that reaches every asset by name, one manager per resource type.
class Resources {
public:
	/// Creates the managers, becomes the process-wide instance and installs the loaders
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

	/// Reads the resource list in an XML file; false when the file is missing, empty or already being read
	bool loadResourceFile(const char* path);

	/// Registers the materials, compositors, graphs and shared variable sets of a list and follows its
	/// includes; file is the list's path (or null), against which includes are resolved first
	static void readResourceList(Resources* hub, const XMLElement& list, const char* file);
	/// A new material, or null when its base material is missing; name (or else "name") is for messages
	static Material* readMaterial(Resources* hub, const XMLElement& element, const char* name);
	/// Applies texture, shader, variable, shared, blend and state children to a pass
	static void readMaterialPass(Resources* hub, const XMLElement& element, Pass* pass);
	/// A registered shader by "name", or a new one from "file" and "source" children
	static Shader* readInlineShader(Resources* hub, const XMLElement& element);
	static void readShaderVariable(ShaderVars* vars, const XMLElement& element);
	/// Reads up to count white-space separated numbers; the rest of the array becomes 0
	static int parseNumbers(const char* text, float* values, int count);
	/// Index of the keyword equal to text, or -1 (reported unless text is empty)
	static int lookupEnum(const char* text, int count, const char* const* keywords);
	static bool compilePass(Pass* pass, const char* name);
	/// Buffers, textures, passes and connectors of a compositor element; never null
	static Compositor* readCompositor(Resources* hub, const XMLElement& element);
	/// Nodes and links of a graph element; compositors must be registered before the graph
	static CompositorGraph* readCompositorGraph(Resources* hub, const XMLElement& element);
	/// Index of a texture format name (the empty text is none), or -1 with a message
	static int parseTextureFormat(const char* text);
	static bool compileShader(Shader* shader, const char* name);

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
	/// The registry placeholder for a texture element's "buffer" and "index" ("depth" is the depth attachment)
	static Texture* getBufferTexture(const XMLElement& element);
	static void readCompositorPass(Resources* hub, const XMLElement& element, Compositor* compositor);
	static Resources* s_instance;
	TextureLoader* m_textureLoader;
	ShaderLoader* m_shaderLoader;
	ShaderPartLoader* m_shaderPartLoader;
	MaterialLoader* m_materialLoader;
	ModelLoader* m_modelLoader;
	ParticleLoader* m_particleLoader;
	std::vector<String> m_readingLists;	// resource files being read, outermost first
	// Inline shaders of materials and their parts belong to no manager
	std::vector<Shader*> m_inlineShaders;
	std::vector<ShaderPart*> m_inlineParts;
};

}
