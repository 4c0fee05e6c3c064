#include <base/resourceloaders.h>
#include <base/shader.h>
#include <base/file.h>
#include <base/print.h>
#include <cstdio>
#include <cstring>
#include <new>

namespace base {

namespace {

// Standard attribute and output locations shared by every shader the engine builds
void bindStandardLocations(Shader* shader) {
	static const char* const attributes[] = { "vertex", "normal", "tangent", "texCoord", "colour", "indices", "weights" };
	for(int i = 0; i < 7; ++i) shader->bindAttribute(attributes[i], i);
	shader->bindOutput("buf0", 0);
	shader->bindOutput("buf1", 1);
}

// Part names of the two stages split from a combined file
String stageName(char stage, const char* name) {
	return String::format("%cS:%.251s", stage, name);
}

}

char* ShaderLoader::readFile(const char* name, const ResourceManagerBase* manager, String* found) {
	char path[1024];
	if(found) *found = String();
	if(!name || !manager->findFile(name, path, sizeof(path))) return nullptr;
	if(found) *found = String(path);
	// Only regular files: a name that finds a directory or a device has no length to trust. Past
	// the bound it is not read, and no stage is made of it, as of a file that cannot be read
	File file(path, File::READ_ALL, false, File::DATA_BYTES);
	if(!file.data()) return nullptr;
	// No stage can be made of nothing; said here, where the file is known
	if(file.size() == 0) {
		print("Error: '%s' is empty\n", Name(path));
		return nullptr;
	}
	file.sayZeroByte();
	char* text = new(std::nothrow) char[file.size() + 1];
	if(!text) {
		print("Error: Cannot read '%s': out of memory\n", Name(path));
		return nullptr;
	}
	memcpy(text, file.data(), file.size() + 1);
	return text;
}

ShaderPart* ShaderPartLoader::load(const char* name, ResourceManager<ShaderPart>* manager) {
	int stage = -1;
	if(name[0] && name[1] == 'S' && name[2] == ':') {
		const char* stages = "VFG";
		const char* s = strchr(stages, name[0]);
		if(s && *s) {
			stage = (int)(s - stages);
			name += 3;
		}
	}
	if(stage < 0) {
		static const char* const endings[3][2] = { { ".vert", ".vs" }, { ".frag", ".fs" }, { ".geom", ".gs" } };
		for(int i = 0; i < 3 && stage < 0; ++i) {
			if(strstr(name, endings[i][0]) || strstr(name, endings[i][1])) stage = i;
		}
	}
	if(stage < 0) {
		print("Error: Could not determine type of shader part '%s'\n", Name(name));
		return nullptr;
	}

	const char* bar = strchr(name, '|');
	const char* defines = bar ? bar + 1 : nullptr;
	String base = bar ? String(name, (size_t)(bar - name) > 255 ? 255 : (size_t)(bar - name)) : String(name);

	// A variant of a registered part shares its source
	if(defines && !base.empty()) {
		typename ResourceManager<ShaderPart>::Entry* entry = manager->getEntry(base);
		if(entry && entry->count != ResourceManager<ShaderPart>::FAILED) {
			if(ShaderPart* original = manager->get(base)) {
				ShaderPart* part = new ShaderPart(*original);
				part->setDefines(defines);
				return part;
			}
		}
	}

	String found;
	char* source = ShaderLoader::readFile(base.str(), m_shaders, &found);
	if(!source) {
		// A file that is there but cannot be read has said why
		if(found.empty()) print("Error: Missing shader file: '%s'\n", Name(base));
		return nullptr;
	}
	ShaderPart* part = new ShaderPart((ShaderPart::Type)stage, source, defines);
	delete [] source;
	return part;
}

bool ShaderPartLoader::reload(const char* name, ShaderPart* part, ResourceManager<ShaderPart>* manager) {
	ShaderPart* fresh = load(name, manager);
	if(!fresh) return false;
	part->replace(*fresh);
	delete fresh;
	return true;
}

void ShaderPartLoader::destroy(ShaderPart* part) {
	delete part;
}

Shader* ShaderLoader::load(const char* name, ResourceManager<Shader>* manager) {
	Shader* shader = new Shader();
	if(name && strchr(name, ',')) {
		String list(name);
		char* save = nullptr;
		for(char* token = strtok_r(const_cast<char*>((const char*)list), ",", &save); token; token = strtok_r(nullptr, ",", &save)) {
			if(ShaderPart* part = m_parts->get(token)) shader->attach(part);
		}
	} else if(name) {
		String vertexName = stageName('V', name);
		String fragmentName = stageName('F', name);
		ShaderPart* vertex = m_parts->getExisting(vertexName);
		ShaderPart* fragment = m_parts->getExisting(fragmentName);
		if(!vertex && !fragment) {
			String found;
			char* source = manager ? readFile(name, manager, &found) : nullptr;
			if(source) {
				vertex = new ShaderPart(ShaderPart::VERTEX, source);
				fragment = new ShaderPart(ShaderPart::FRAGMENT, source);
				delete [] source;
				m_parts->add(fragmentName, fragment, nullptr, 1);
				m_parts->add(vertexName, vertex, nullptr, 1);
			}
		}
		if(!vertex || !fragment) {
			print("Failed to create shader %s\n", Name(name));
			delete shader;
			return nullptr;
		}
		shader->attach(vertex);
		shader->attach(fragment);
	}
	bindStandardLocations(shader);
	return shader;
}

bool ShaderLoader::reload(const char* name, Shader* shader, ResourceManager<Shader>* manager) {
	bool changed = false;
	if(strchr(name, ',')) {
		String list(name);
		char* save = nullptr;
		for(char* token = strtok_r(const_cast<char*>((const char*)list), ",", &save); token; token = strtok_r(nullptr, ",", &save)) {
			changed |= m_parts->reload(token);
		}
	} else {
		changed |= m_parts->reload(stageName('V', name));
		changed |= m_parts->reload(stageName('F', name));
	}
	if(changed) {
		if(Shader* fresh = load(name, manager)) {
			// The fresh shader brings its own program; taking it over deletes ours
			if(Shader::getCurrent() == shader) Shader::getNullShader().bind();
			*shader = static_cast<Shader&&>(*fresh);
			delete fresh;
			shader->compile();
		}
	}
	return changed;
}

void ShaderLoader::destroy(Shader* shader) {
	delete shader;
}

}
