#pragma once

#include <base/resourcemanager.h>
#include <base/delegate.h>
#include <base/filestamp.h>
#include <base/image.h>
#include <base/string.h>
#include <vector>

namespace script { class Variable; }
namespace particle { class System; }

namespace base {

class Resources;
class Texture;
class Shader;
class ShaderPart;
class ShaderVars;
class Material;
class Model;
class XMLElement;

/// Textures from flat "#" colours, DDS and PNG files; PNG decoding moves to the loader thread while it runs.
class TextureLoader : public ResourceLoader<Texture> {
public:
	struct Request {
		Texture* texture;
		char* path;
		Image image;
	};
	/// Why a name's load failed: the file found for it and the reason
	struct Failure {
		String path;
		String reason;
	};

	~TextureLoader() override;
	Texture* load(const char* name, ResourceManager<Texture>* manager) override;
	bool reload(const char* name, Texture* texture, ResourceManager<Texture>* manager) override;
	void destroy(Texture* texture) override;
	uint64_t update() override;
	void processBackground() override;

	/// 0x8080ff, a flat normal, for names that read as normal maps ("_n", "-norm", " normal" before the
	/// extension), else white; 0xRRGGBB
	static unsigned placeholderColour(const char* path);
	/// Why the last load of a name failed on a file that is there, or null. The manager does not
	/// load a failed name again, so whoever asks for it later (an editor opening the file) learns
	/// the reason here.
	const Failure* getFailure(const char* name) const;

private:
	/// As load; a PNG queued for the loader thread puts its placeholder into the target record when one is given
	Texture* load(const char* name, ResourceManager<Texture>* manager, Texture* target);
	Texture* fail(const char* name, const char* path, const char* reason);
	HashMap<Failure> m_failures;
	std::vector<Request*> m_requests;
	std::vector<Request*> m_finished;
};

/// Shader stages from files; "V:", "F:" or "G:" prefixes or the extension choose the stage, "|" adds defines.
class ShaderPartLoader : public ResourceLoader<ShaderPart> {
public:
	explicit ShaderPartLoader(ResourceManager<Shader>* shaders) : m_shaders(shaders) {}
	ShaderPart* load(const char* name, ResourceManager<ShaderPart>* manager) override;
	bool reload(const char* name, ShaderPart* part, ResourceManager<ShaderPart>* manager) override;
	void destroy(ShaderPart* part) override;

private:
	ResourceManager<Shader>* m_shaders;	// only its search paths
};

/// Shader programs from comma lists of parts or from one combined file.
class ShaderLoader : public ResourceLoader<Shader> {
public:
	explicit ShaderLoader(ResourceManager<ShaderPart>* parts) : m_parts(parts) {}
	/// A null name gives an empty shader with the standard bindings
	Shader* load(const char* name, ResourceManager<Shader>* manager) override;
	bool reload(const char* name, Shader* shader, ResourceManager<Shader>* manager) override;
	void destroy(Shader* shader) override;

	/// The whole text of a file found through the manager's search paths; release with delete[].
	/// found receives the path of the file even when it could not be read (which is then said),
	/// and stays empty when there is no such file.
	static char* readFile(const char* name, const ResourceManagerBase* manager, String* found = nullptr);

private:
	ResourceManager<ShaderPart>* m_parts;
};

/// Materials from ".mat" files or from the first material of a resource list.
class MaterialLoader : public ResourceLoader<Material> {
public:
	explicit MaterialLoader(Resources* hub) : m_hub(hub) {}
	Material* load(const char* name, ResourceManager<Material>* manager) override;
	void destroy(Material* material) override;

private:
	Resources* m_hub;
	std::vector<String> m_loading;	// names being read, to catch materials that extend themselves
};

/// Models from XML model files; their embedded materials are registered as "model:material".
class ModelLoader : public ResourceLoader<Model> {
public:
	/// The model format reader: a new model, or null when it cannot read the document; path is
	/// the file it came from, for messages
	typedef Model* (*Reader)(const XMLElement& root, const char* path);

	explicit ModelLoader(Resources* hub) : m_hub(hub) {}
	Model* load(const char* name, ResourceManager<Model>* manager) override;
	void destroy(Model* model) override;

	/// Replaces the model format reader; null restores the engine's own format
	static void setReader(Reader reader);
	/// A mesh's material: the model's own "model:material" first, then the material of that name
	static Material* findMaterial(Resources* hub, const char* model, const char* material);

private:
	Resources* m_hub;
};

/// Particle systems from script files.
class ParticleLoader : public ResourceLoader<particle::System> {
public:
	typedef particle::System* (*Builder)(const script::Variable& system);
	typedef void (*Destroyer)(particle::System* system);

	/// Why a name's load failed: the file found for it (the name itself when none was) and the reason
	struct Failure {
		String path;
		String reason;
	};

	/// The file a system was built from, and the stamp of the very text it was built of
	struct Source {
		const particle::System* system;
		String path;
		FileStamp stamp;
		String unread;	// why the system holds only part of the file ("parse error on line 3"); empty when whole
	};

	particle::System* load(const char* name, ResourceManager<particle::System>* manager) override;
	void destroy(particle::System* system) override;
	/// Where a system this loader made was read from; null for any other. A writer compares the file
	/// with the stamp to learn whether it still holds what the system shows.
	const Source* getSource(const particle::System* system) const;
	/// Why the last load of a name failed, or null when it did not. The manager never loads a failed
	/// name again, so whoever asks for it later learns the reason here.
	const Failure* getFailure(const char* name) const;

	/// Installed by the particle system: builds a system from a file's "system" value
	static void setBuilder(Builder builder, Destroyer destroyer);

	/// Whoever keeps records of systems by their address is told of each system any particle loader
	/// is about to destroy, while it is still whole: another system may take the address next.
	/// Process-wide, so that the watcher may outlive the hub or the hub the watcher.
	static void watchDestroyed(const void* owner, const Delegate<void(const particle::System*)>& watcher);
	static void unwatchDestroyed(const void* owner);

private:
	particle::System* fail(const char* name, const char* path, const char* reason);
	void forget(const particle::System* system);
	HashMap<Failure> m_failures;
	std::vector<Source> m_sources;	// of the systems made and not yet destroyed
};

/// Makes empty variable sets; defined for completeness, the hub does not install it.
class ShaderVarsLoader : public ResourceLoader<ShaderVars> {
public:
	ShaderVars* load(const char* name, ResourceManager<ShaderVars>* manager) override;
	void destroy(ShaderVars* vars) override;
};

}
