/*
 * Loads materials by name from XML files, and creates and deletes shader variable sets. A file
 * holds either one material, read directly, or a resource list, whose first material is returned
 * after the whole list is read.
 */
#include <base/resourceloaders.h>
#include <base/print.h>
#include <base/resources.h>
#include <base/material.h>
#include <base/shadervars.h>
#include <base/xml.h>
#include <cstdio>
#include <cstring>

namespace base {

Material* MaterialLoader::load(const char* name, ResourceManager<Material>* manager) {
	char path[1024];
	if(!manager->findFile(name, path, sizeof(path))) {
		print("MaterialLoader: File not found %s\n", Name(name));
		return nullptr;
	}
	// A material that extends itself, directly or through others, would load forever
	for(const String& loading : m_loading) {
		if(loading == name) {
			print("Error: Material '%s' extends itself\n", Name(name));
			return nullptr;
		}
	}
	XML document = XML::load(path);
	// Pushed before reading, because a base material comes back through this method; popped below
	// on either path.
	m_loading.push_back(String(name));
	Material* material = nullptr;
	if(document == "material") {
		material = Resources::readMaterial(m_hub, document, name);
	} else {
		Resources::readResourceList(m_hub, document, nullptr);
		const char* first = document.child("material").attribute("name", "");
		// The list was read for its side effect on the manager, where the material is now looked
		// up.
		material = manager->getExisting(first);
		// An empty or foreign file has already been named by the XML reader
		if(!material && document.name() && !document.child("material").name()) print("Error: '%s' defines no material\n", Name(path));
	}
	m_loading.pop_back();
	return material;
}

void MaterialLoader::destroy(Material* material) {
	delete material;
}

ShaderVars* ShaderVarsLoader::load(const char*, ResourceManager<ShaderVars>*) {
	return new ShaderVars();
}

void ShaderVarsLoader::destroy(ShaderVars* vars) {
	delete vars;
}

}
