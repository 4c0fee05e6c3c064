// Model files (.qmf): meshes, skins, skeletons, animations and the layout extension
#include "fuzzsupport.h"
#include <base/layoutextension.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/skeleton.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	base::Model::registerExtension("layout", LayoutExtension::create);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	base::Model* model = base::Model::parse(fuzz::text(data, size).c_str());
	if(!model) return 0;
	// What the loader does after reading: bounds of every mesh, then a pose of the skeleton; and
	// what picking does, reading the vertex each index names
	volatile float sink = 0;
	for(int i = 0; i < model->getMeshCount(); ++i) {
		base::Mesh* mesh = model->getMesh(i);
		mesh->calculateBounds();
		for(int k = 0; k < mesh->getIndexCount(); ++k) {
			if(const float* p = mesh->getIndexedPosition(k)) sink = sink + p[0] + p[1] + p[2];
			if(const float* n = mesh->getIndexedNormal(k)) sink = sink + n[0] + n[1] + n[2];
		}
	}
	if(base::Skeleton* skeleton = model->getSkeleton()) skeleton->updateSkinMatrices();
	delete model;
	return 0;
}
