/*
 * Keeps the meshes of a model together with their names, materials, skeleton, animations and
 * extensions, and can skin the meshes on the CPU. Meshes are shared by reference count, while the
 * other objects are deleted with the model. Each mesh entry has a bone map that ties the mesh's
 * skin bones to the skeleton, so the maps are rebuilt whenever a skeleton is set. Software
 * skinning adds a clone for each skinned mesh and writes the posed vertices there, leaving the
 * source mesh as its input.
 */
#include <base/model.h>
#include "ownedtext.h"
#include <base/animation.h>
#include <base/mesh.h>
#include <base/print.h>
#include <base/modelextension.h>
#include <base/skeleton.h>
#include <cstdio>
#include <cstring>

using namespace base;

// Entry i of the result is the skeleton bone for the mesh's skin bone i. The caller must free the
// array with delete[]; null means there is nothing to map.
int* base::createSkinBoneMap(const Skeleton* skeleton, const Mesh* mesh) {
	if(!skeleton || !mesh || mesh->getSkinBoneCount() <= 0) return nullptr;
	int count = mesh->getSkinBoneCount();
	int* map = new int[count];
	for(int i = 0; i < count; ++i) {
		const char* name = mesh->getSkinBoneName(i);
		int bone = skeleton->getBoneIndex(name);
		if(bone < 0) print("Error: No bone for skin %s\n", Name(name));
		// An unknown bone falls back to bone 0, so the map holds no negative index.
		map[i] = bone < 0 ? 0 : bone;
	}
	return map;
}

Model::Model() : m_skeleton(nullptr), m_softwareSkinning(false) {}

Model::~Model() {
	for(MeshEntry& e : m_meshes) freeEntry(e);
	// These references were taken apart from those of the mesh entries, so they are released
	// separately.
	for(SkinOutput& s : m_skinOutputs) {
		s.source->release();
		s.output->release();
	}
	for(Animation* a : m_animations) delete a;
	for(ModelExtension* e : m_extensions) delete e;
	delete m_skeleton;
}

// Leaves the entry's pointers dangling, so the caller has to drop the entry straight afterwards.
void Model::freeEntry(MeshEntry& entry) {
	delete[] entry.skinBoneMap;
	delete[] entry.material;
	delete[] entry.name;
	entry.mesh->release();
}

int Model::addMesh(const char* name, Mesh* mesh, const char* material) {
	if(!mesh) return -1;
	mesh->addReference();
	MeshEntry e = { mesh, copyText(name), copyText(material), createSkinBoneMap(m_skeleton, mesh) };
	m_meshes.push_back(e);
	return (int)m_meshes.size() - 1;
}

void Model::removeMesh(int index) {
	// Also catches the -1 that findMeshIndex gives for an unknown name. A successful removal moves
	// later meshes down by one index.
	if(index < 0 || index >= (int)m_meshes.size()) return;
	freeEntry(m_meshes[index]);
	m_meshes.erase(m_meshes.begin() + index);
}

void Model::removeMesh(const char* name) { removeMesh(findMeshIndex(name)); }

void Model::removeMesh(Mesh* mesh) {
	for(size_t i = 0; i < m_meshes.size(); ++i)
		if(m_meshes[i].mesh == mesh) return removeMesh((int)i);
}

int Model::findMeshIndex(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_meshes.size(); ++i)
		if(m_meshes[i].name && strcmp(m_meshes[i].name, name) == 0) return (int)i;
	return -1;
}

Mesh* Model::findMesh(const char* name) const {
	int index = findMeshIndex(name);
	return index < 0 ? nullptr : m_meshes[index].mesh;
}

const Model::MeshEntry* Model::findEntry(const Mesh* mesh) const {
	for(const MeshEntry& e : m_meshes)
		if(e.mesh == mesh) return &e;
	return nullptr;
}

const char* Model::getMeshName(const Mesh* mesh) const {
	const MeshEntry* e = findEntry(mesh);
	return e ? e->name : nullptr;
}

// The index is not checked here and must be a valid one.
void Model::setMaterialName(int index, const char* name) {
	delete[] m_meshes[index].material;
	m_meshes[index].material = copyText(name);
}

void Model::setMaterialName(const char* name) {
	for(size_t i = 0; i < m_meshes.size(); ++i) setMaterialName((int)i, name);
}

const char* Model::getMaterialName(int index) const {
	const char* m = m_meshes[index].material;
	return m ? m : "";
}

const char* Model::getMaterialName(const char* meshName) const {
	int index = findMeshIndex(meshName);
	return index < 0 ? "" : getMaterialName(index);
}

const char* Model::getMaterialName(const Mesh* mesh) const {
	const MeshEntry* e = findEntry(mesh);
	return e && e->material ? e->material : "";
}

void Model::setSkeleton(Skeleton* skeleton) {
	if(m_skeleton != skeleton) delete m_skeleton;
	m_skeleton = skeleton;
	// The old maps hold indices into the previous skeleton, so none of them can be kept.
	for(MeshEntry& e : m_meshes) {
		delete[] e.skinBoneMap;
		e.skinBoneMap = createSkinBoneMap(m_skeleton, e.mesh);
	}
}

Animation* Model::getAnimation(int index) const {
	if(index < 0 || index >= (int)m_animations.size()) return nullptr;
	return m_animations[index];
}

Animation* Model::findAnimation(const char* name) const {
	if(!name) return nullptr;
	for(Animation* a : m_animations)
		if(strcmp(a->getName(), name) == 0) return a;
	return nullptr;
}

void Model::updateSoftwareSkin() {
	if(!m_softwareSkinning || !m_skeleton) return;
	// Every skinned mesh gets its own output, made on first use
	for(size_t i = 0; i < m_meshes.size(); ++i) {
		Mesh* mesh = m_meshes[i].mesh;
		if(mesh->getWeightsPerVertex() <= 0 || !mesh->getSkinBuffer()) continue;
		bool known = false;
		// A clone must not be cloned in turn: it joins m_meshes, and this loop reaches it because
		// the size is read anew each round.
		for(const SkinOutput& s : m_skinOutputs) known |= s.source == mesh || s.output == mesh;
		if(known) continue;
		Mesh* output = mesh->clone();
		// Holds its own references, so both meshes outlive a removeMesh.
		m_skinOutputs.push_back(SkinOutput{mesh->addReference(), output->addReference()});
		addMesh("skinned", output);
	}
	for(const SkinOutput& s : m_skinOutputs) {
		const MeshEntry* e = findEntry(s.source);
		// A source removed from the model has no entry, hence no bone map, and is passed over.
		if(e) s.source->applySkin(m_skeleton, e->skinBoneMap, s.output);
	}
}
