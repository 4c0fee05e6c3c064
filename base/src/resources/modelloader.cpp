/*
 * Turns a named model file into a Model with its buffers created and bounds calculated. load
 * resolves the name through the manager, parses the XML once, registers the materials embedded in
 * it, then hands the same document to the installed reader. findMaterial looks for such embedded
 * materials before shared ones.
 */
#include <base/resourceloaders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/resources.h>
#include <base/material.h>
#include <base/model.h>
#include <base/mesh.h>
#include <base/hardwarebuffer.h>
#include <base/xml.h>
#include <cstdio>

namespace base {

namespace {
Model* readModelFormat(const XMLElement& root, const char* path) {
	// An empty or damaged file has no model root and is no model
	if(root != "model") {
		print("Invalid model file '%s'\n", Name(path));
		return nullptr;
	}
	return Model::read(root, path);
}
// The engine's own model format unless a program installs another
ModelLoader::Reader modelReader = readModelFormat;
}

// Null brings back the built-in reader. The setting is shared by all loaders.
void ModelLoader::setReader(Reader reader) {
	modelReader = reader ? reader : readModelFormat;
}

Material* ModelLoader::findMaterial(Resources* hub, const char* model, const char* material) {
	if(!material || !material[0]) return nullptr;
	// For model "tank" and material "steel" this tries "tank:steel", then "steel". The model
	// argument must be the name given to load, not the resolved path.
	String own = String::format("%s:%s", model ? model : "", material);
	if(Material* found = hub->materials.getExisting(own)) return found;
	return hub->materials.get(material);
}

Model* ModelLoader::load(const char* name, ResourceManager<Model>* manager) {
	char path[1024];
	if(!manager->findFile(name, path, sizeof(path))) {
		print("ModelLoader: File not found %s\n", Name(name));
		return nullptr;
	}
	XML document = XML::load(path);
	for(const XMLElement& e : document) {
		if(e != "material") continue;
		char materialName[128];
		snprintf(materialName, sizeof(materialName), "%s:%s", name, e.attribute("name", ""));
		// Registered before the model is read, so they stay in the hub even if the reader then
		// returns null.
		m_hub->materials.add(materialName, Resources::readMaterial(m_hub, e, materialName), nullptr, 1);
	}
	Model* model = modelReader ? modelReader(document, path) : nullptr;
	if(!model) {
		print("Failed to load %s\n", Name(path));
		return nullptr;
	}
	print("Loaded %s\n", Name(path));
	for(int i = 0; i < model->getMeshCount(); ++i) {
		Mesh* mesh = model->getMesh(i);
		if(mesh->getVertexBuffer()) mesh->getVertexBuffer()->create();
		if(mesh->getSkinBuffer()) mesh->getSkinBuffer()->create();
		if(mesh->getIndexBuffer()) mesh->getIndexBuffer()->create();
		mesh->calculateBounds();
	}
	return model;
}

void ModelLoader::destroy(Model* model) {
	delete model;
}

}
