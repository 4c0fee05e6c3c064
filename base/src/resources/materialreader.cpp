/*
 * Turns material XML into Material objects with compiled passes. readMaterial starts from a new
 * material or a clone of the one it extends, readMaterialPass applies the child elements to a
 * pass, and compilePass finishes it; each scheme element repeats this on an added pass. Textures,
 * shaders, shared variables and other materials come from the hub's managers, so reading one
 * material can load more. Faulty elements are reported and passed over, and only a missing base
 * material makes readMaterial return null.
 */
#include <base/resources.h>
#include <base/resourceloaders.h>
#include <base/material.h>
#include <base/shader.h>
#include <base/shadervars.h>
#include <base/texture.h>
#include <base/compositortextureregistry.h>
#include <base/autovariablesource.h>
#include <base/print.h>
#include <base/xml.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {
// In these tables the position of a word is the value stored in the pass or shader part, so
// reordering them changes what materials mean.
const char* const blendModes[] = { "none", "alpha", "add", "multiply" };
const char* const cullModes[] = { "none", "back", "front" };
const char* const depthTests[] = { "always", "less", "lequal", "greater", "gequal", "equal", "disabled" };
const char* const sourceTypes[] = { "vertex", "fragment", "geometry" };

bool isEmpty(const char* text) {
	return !text || !text[0];
}

// The file is there but its loader refused it (and said why when it tried): "not found" would be untrue
bool textureFailed(Resources* hub, const char* name) {
	// With a default loader of another type the cast gives null, and the texture counts as merely
	// not found.
	const TextureLoader* loader = dynamic_cast<const TextureLoader*>(hub->textures.getDefaultLoader());
	return loader && loader->getFailure(name);
}
}

int Resources::parseNumbers(const char* text, float* values, int count) {
	int read = 0;
	// Values that the text does not supply stay zero: "1 2 x" with a count of 4 gives 1, 2, 0, 0
	// and returns 2. Only white space separates numbers, so reading "1, 2" stops at the comma and
	// returns 1.
	for(int i = 0; i < count; ++i) values[i] = 0;
	if(!text) return 0;
	while(read < count) {
		while(*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
		if(!*text) break;
		char* end;
		float value = strtof(text, &end);
		if(end == text) break;
		values[read++] = value;
		text = end;
	}
	return read;
}

int Resources::lookupEnum(const char* text, int count, const char* const* keywords) {
	if(!text) return -1;
	for(int i = 0; i < count; ++i) {
		if(strcmp(text, keywords[i]) == 0) return i;
	}
	// An empty text means the attribute was not given and passes silently; only an unknown word is
	// reported. Both return -1, which the callers turn into their default.
	if(text[0]) print("Error: Invalid resource enum value '%s'\n", Name(text));
	return -1;
}

Texture* Resources::getBufferTexture(const XMLElement& e) {
	int index = e.attribute("index", 0);
	// A word beginning with d, such as "depth", selects the depth buffer. The text is looked at
	// only when the number came out as 0, so a plain 0 still means the first buffer.
	if(index == 0 && e.attribute("index", "")[0] == 'd') index = CompositorTextureRegistry::DEPTH;
	return CompositorTextureRegistry::getInstance().getTexture(e.attribute("buffer", ""), index);
}

bool Resources::compilePass(Pass* pass, const char* name) {
	switch(pass->compile()) {
	case Pass::FAILED:
		print("Failed to compile material %s\n", Name(name));
		return false;
	case Pass::MISSING_VARIABLES:
		// Missing variables are reported but count as success; only a failed compile returns
		// false.
		print("Warnings compiling material %s\n", Name(name));
		return true;
	default:
		return true;
	}
}

bool Resources::compileShader(Shader* shader, const char* name) {
	bool vertex = false, fragment = false;
	for(const ShaderPart* part : shader->getParts()) {
		// Both stages must be present before a compile is tried; a geometry stage is optional.
		vertex |= part->getType() == ShaderPart::VERTEX;
		fragment |= part->getType() == ShaderPart::FRAGMENT;
	}
	if(!vertex || !fragment) {
		print("Incomplete shader %s\n", Name(name));
	} else if(!shader->compile()) {
		char log[2048];
		shader->getErrors(log, sizeof(log));
		print("Errors compiling %s:\n", Name(name));
		printLines(Name(log));
	}
	return shader->isCompiled();
}

void Resources::readShaderVariable(ShaderVars* vars, const XMLElement& e) {
	const char* name = e.attribute("name", "");
	const char* type = e.attribute("type", "");
	if(strcmp(type, "int") == 0) {
		vars->setInt(name, e.attribute("value", 0));
	} else if(strcmp(type, "float") == 0) {
		vars->setFloat(name, e.attribute("value", 0.0f));
	} else if(strncmp(type, "vec", 3) == 0 && type[3] && !type[4]) {
		// The type has exactly four characters here, so the last one is the size: "vec3" gives 3,
		// while "vec7" is refused.
		int n = type[3] - '0';
		if(n < 2 || n > 4) {
			print("Material Error: Invalid variable type '%s'\n", Name(type));
			return;
		}
		float v[4];
		// Component attributes are consulted only when the value attribute yields no number at
		// all.
		if(parseNumbers(e.attribute("value", ""), v, n) == 0) {
			static const char* const xyzw[] = { "x", "y", "z", "w" };
			static const char* const rgba[] = { "r", "g", "b", "a" };
			for(int i = 0; i < 4; ++i) {
				v[i] = e.attribute(xyzw[i], v[i]);
				// The result of x, y, z or w is the default here, so r, g, b or a wins when both
				// are given.
				v[i] = e.attribute(rgba[i], v[i]);
			}
		}
		vars->setFloat(name, n, 1, v);
	} else if(strcmp(type, "mat4") == 0) {
		float m[16];
		// Elements missing from the text are zero, not those of an identity matrix.
		parseNumbers(e.attribute("value", ""), m, 16);
		vars->setMatrix(name, m);
	} else if(strcmp(type, "auto") == 0) {
		const char* value = e.attribute("value", "");
		// The list of names ends with a null, and the position of a name is the number that
		// setAuto takes.
		for(int i = 0; const char* autoName = getAutoVariableName(i); ++i) {
			if(strcmp(autoName, value) == 0) {
				vars->setAuto(name, i);
				return;
			}
		}
		print("Material Error: No such auto variable '%s'\n", Name(value));
	} else {
		print("Error: Invalid shader variable type %s for %s\n", Name(type), Name(name));
	}
}

Shader* Resources::readInlineShader(Resources* hub, const XMLElement& e) {
	const char* name = e.attribute("name", "");
	if(!isEmpty(name)) {
		// A named shader that is already loaded is shared, and the rest of this element is then
		// ignored. An entry that failed earlier is skipped, so the shader is built afresh from
		// what the element says.
		ResourceManager<Shader>::Entry* entry = hub->shaders.getEntry(name);
		if(entry && entry->count != ResourceManager<Shader>::FAILED) {
			if(Shader* shader = hub->shaders.getExisting(name)) return shader;
		}
	}

	Shader* shader = hub->m_shaderLoader->load(nullptr, &hub->shaders);
	// The hub keeps lists of the shaders and parts made here, apart from those its manager holds
	// by name.
	hub->m_inlineShaders.push_back(shader);
	const char* defines = e.attribute("defines", "");
	const char* file = e.attribute("file", "");
	// Compile errors name the files the stages came from: the shader's name alone does not say
	// which file to mend
	String files;
	auto read = [&](const char* name) {
		String found;
		char* text = ShaderLoader::readFile(name, &hub->shaders, &found);
		// A file that is there but cannot be read has said why
		if(!text && found.empty()) print("Error: Shader file not found: %s\n", Name(name));
		// A file that supplies several stages is listed once.
		if(text && !strstr(files.str(), found.str())) files = files.empty() ? found : files + ", " + found;
		return text;
	};
	if(!isEmpty(file)) {
		if(char* source = read(file)) {
			// One source text serves both stages and only the part type tells them apart. The text
			// belongs to this method and is deleted once both parts are made.
			hub->m_inlineParts.push_back(shader->attach(new ShaderPart(ShaderPart::VERTEX, source, defines)));
			hub->m_inlineParts.push_back(shader->attach(new ShaderPart(ShaderPart::FRAGMENT, source, defines)));
			delete [] source;
		}
		if(isEmpty(name)) name = file;
	}
	for(const XMLElement& source : e) {
		if(source != "source") continue;
		// The result is cast to ShaderPart::Type below, so sourceTypes must keep that enum's
		// order.
		int type = lookupEnum(source.attribute("type", ""), 3, sourceTypes);
		const char* sourceFile = source.attribute("file", "");
		// An invalid type reads no file; the null it leaves is harmless to the delete below.
		char* text = type < 0 ? nullptr : read(sourceFile);
		if(type < 0) print("Invalid shader attachment type %s\n", Name(source.attribute("type", "")));
		else if(text) hub->m_inlineParts.push_back(shader->attach(new ShaderPart((ShaderPart::Type)type, text, source.attribute("defines", defines))));
		delete [] text;
	}
	if(!shader->isCompiled()) {
		String label = files.empty() ? String(name) : String::format("%s (%s)", name, files.str());
		compileShader(shader, label.str());
	}
	// Returned even when compiling failed, so the pass still gets a shader object.
	return shader;
}

// Elements are applied in document order. What they do not mention stays as the pass had it, which
// is how a cloned or copied pass inherits its settings.
void Resources::readMaterialPass(Resources* hub, const XMLElement& element, Pass* pass) {
	for(const XMLElement& e : element) {
		if(e == "texture") {
			const char* sampler = e.attribute("name", "");
			if(e.hasAttribute("buffer")) {
				// Stands for the buffer until a compositor chain exposes it
				pass->setTexture(sampler, getBufferTexture(e));
				continue;
			}
			const char* file = e.attribute("file", "");
			if(const Texture* texture = hub->textures.get(file)) pass->setTexture(sampler, texture);
			else if(textureFailed(hub, file)) print("Error: Texture '%s' could not be read\n", Name(file));
			else print("Error: Texture '%s' not found\n", Name(file));
		} else if(e == "shader") {
			pass->setShader(readInlineShader(hub, e));
		} else if(e == "variable") {
			readShaderVariable(&pass->getVariables(), e);
		} else if(e == "shared") {
			const char* name = e.attribute("name", "");
			if(ShaderVars* vars = hub->shaderVars.get(name)) pass->addSharedVariables(vars);
			else print("Error: Missing shared shadervars %s\n", Name(name));
		} else if(e == "blend") {
			int mode = lookupEnum(e.attribute("mode", ""), 4, blendModes);
			int alpha = lookupEnum(e.attribute("alpha", ""), 4, blendModes);
			// Alpha follows the colour mode when it is not given. An explicit "none" is 0, not
			// negative, and so is kept.
			if(alpha < 0) alpha = mode;
			// Reset first, so that a mode of "none" also removes blending inherited from another
			// pass.
			pass->blend = BlendState();
			if(mode > 0) pass->blend.set(mode, alpha);
		} else if(e == "state") {
			int cull = lookupEnum(e.attribute("cull", ""), 3, cullModes);
			int depth = lookupEnum(e.attribute("depth", ""), 7, depthTests);
			// A state element replaces the whole draw state: attributes left out return to these
			// defaults and not to inherited values. The colour mask is the exception, changed only
			// when the attribute is there.
			pass->state.cullMode = cull < 0 ? DrawState::CULL_BACK : cull;
			pass->state.depthFunction = depth < 0 ? DrawState::DEPTH_LEQUAL : depth;
			pass->state.depthWrite = e.attribute("depthWrite", 1) != 0;
			pass->state.wireframe = e.attribute("wireframe", 0) != 0;
			pass->state.polygonOffset = e.attribute("offset", 0.0f);
			if(e.hasAttribute("colour")) {
				const char* mask = e.attribute("colour", "");
				// One bit per letter: "rgb" gives 7, "a" gives 8, and an empty text gives 0, which
				// writes no colour.
				pass->state.colourMask = (strchr(mask, 'r') ? 1 : 0) | (strchr(mask, 'g') ? 2 : 0) | (strchr(mask, 'b') ? 4 : 0) | (strchr(mask, 'a') ? 8 : 0);
			}
		}
	}
}

Material* Resources::readMaterial(Resources* hub, const XMLElement& element, const char* name) {
	if(isEmpty(name)) name = element.attribute("name", "");
	Material* material;
	Pass* pass;
	const char* extend = element.attribute("extend", "");
	if(!isEmpty(extend)) {
		// Going through the manager loads the base on demand. The changes are then made on a
		// clone, not on the material the manager shares.
		Material* base = hub->materials.get(extend);
		if(!base) {
			print("Error: Failed to find base material '%s' for material '%s'\n", Name(extend), Name(name));
			return nullptr;
		}
		material = base->clone();
		pass = material->getPass(0);
		if(!pass) pass = material->addPass("default");
	} else {
		material = new Material();
		pass = material->addPass("default");
	}
	// The first pass must be complete before the schemes are read, because they may copy it.
	readMaterialPass(hub, element, pass);
	compilePass(pass, name);

	for(const XMLElement& scheme : element) {
		if(scheme != "scheme") continue;
		const char* schemeName = scheme.attribute("name", "");
		Pass* added;
		// Three starting points: no material attribute copies this material's first pass, an empty
		// one begins with a new pass, and a name copies the first pass of that material. The
		// scheme's own elements are then applied on top.
		if(!scheme.hasAttribute("material")) {
			added = material->addPass(material->getPass(0), schemeName);
		} else if(isEmpty(scheme.attribute("material", ""))) {
			added = material->addPass(schemeName);
		} else {
			const char* other = scheme.attribute("material", "");
			Material* source = hub->materials.get(other);
			if(!source || !source->getPass(0)) {
				print("Could not locate material %s referenced by material %s\n", Name(other), Name(name));
				// Only this scheme is dropped; the material and its other schemes carry on.
				continue;
			}
			added = material->addPass(source->getPass(0), schemeName);
		}
		readMaterialPass(hub, scheme, added);
		compilePass(added, name);
	}
	return material;
}

}
