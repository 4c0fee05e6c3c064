#pragma once

#include <base/modelextension.h>
#include <vector>

namespace base {

class Animation;
class Bone;
class Mesh;
class Skeleton;
class XMLElement;

/// Skeleton bone index for each skin bone name of the mesh (bone 0, with an error line, for
/// names the skeleton lacks); null without skin bone names or skeleton. Free with delete[].
int* createSkinBoneMap(const Skeleton* skeleton, const Mesh* mesh);

/// Named meshes with material names, an optional skeleton, animations and extensions.
/// The model owns its skeleton, animations and extensions and holds one reference per mesh.
class Model {
public:
	struct MeshEntry {
		Mesh* mesh;
		char* name;
		char* material;
		/// Skeleton bone per skin bone of the mesh
		int* skinBoneMap;
	};

	Model();
	Model(const Model&) = delete;
	Model& operator=(const Model&) = delete;
	~Model();

	/// Returns the new entry's index (-1 for a null mesh); empty names and materials are stored as null.
	int addMesh(const char* name, Mesh* mesh, const char* material = nullptr);
	void removeMesh(int index);
	void removeMesh(const char* name);
	void removeMesh(Mesh* mesh);

	int getMeshCount() const { return (int)m_meshes.size(); }
	/// No range check.
	Mesh* getMesh(int index) const { return m_meshes[index].mesh; }
	/// No range check; may be null.
	const char* getMeshName(int index) const { return m_meshes[index].name; }
	const char* getMeshName(const Mesh* mesh) const;
	int findMeshIndex(const char* name) const;
	Mesh* findMesh(const char* name) const;
	/// Copy of the entry list, pointing at the same meshes and strings.
	std::vector<MeshEntry> getMeshes() const { return m_meshes; }
	const int* getSkinBoneMap(int index) const { return m_meshes[index].skinBoneMap; }

	void setMaterialName(int index, const char* name);
	/// Every entry.
	void setMaterialName(const char* name);
	/// Never null: "" when the entry has none or nothing matches.
	const char* getMaterialName(int index) const;
	const char* getMaterialName(const char* meshName) const;
	const char* getMaterialName(const Mesh* mesh) const;

	Skeleton* getSkeleton() const { return m_skeleton; }
	/// Takes ownership (deleting a different previous skeleton) and rebuilds every skin bone map.
	void setSkeleton(Skeleton* skeleton);

	void addAnimation(Animation* animation) { m_animations.push_back(animation); }
	int getAnimationCount() const { return (int)m_animations.size(); }
	/// Null outside the range.
	Animation* getAnimation(int index) const;
	Animation* findAnimation(const char* name) const;

	void addExtension(ModelExtension* extension) { m_extensions.push_back(extension); }
	const std::vector<ModelExtension*>& getExtensions() const { return m_extensions; }
	/// The n-th extension of kind T in the order added; null when there are fewer.
	template<class T> T* getExtension(int n = 0) const {
		for(ModelExtension* e : m_extensions) {
			if(T* t = e->cast<T>()) {
				if(n-- == 0) return t;
			}
		}
		return nullptr;
	}
	/// Adds a reader for model file elements of a tag; every reader of the tag runs, in the order
	/// registered, and each extension it returns is added. The name is not copied.
	static void registerExtension(const char* name, ModelExtension* (*reader)(const XMLElement& element));

	/// The model of a "model" element (the tag is not checked); never null. Messages name the
	/// file, "text" without one.
	static Model* read(const XMLElement& root, const char* file = nullptr);
	/// Null, with a message, when the file's root is not a "model" element.
	static Model* load(const char* path);
	static Model* parse(const char* text);

	void setSoftwareSkinning(bool on) { m_softwareSkinning = on; }
	bool getSoftwareSkinning() const { return m_softwareSkinning; }
	/// With software skinning on, skins the positions of every skinned mesh with the skeleton's
	/// current pose into its own output mesh, an entry named "skinned" added on first use.
	void updateSoftwareSkin();

private:
	/// Null, with a message, for a mesh whose indices or skin groups do not fit it.
	static Mesh* readMesh(const XMLElement& element, const char* file);
	static Skeleton* readSkeleton(const XMLElement& element, const char* file);
	static void readBone(const XMLElement& element, Skeleton* skeleton, Bone* parent, const char* file);
	static Animation* readAnimation(const XMLElement& element);

	struct SkinOutput {
		Mesh* source;
		Mesh* output;
	};
	void freeEntry(MeshEntry& entry);
	const MeshEntry* findEntry(const Mesh* mesh) const;

	std::vector<MeshEntry> m_meshes;
	Skeleton* m_skeleton;
	std::vector<Animation*> m_animations;
	bool m_softwareSkinning;
	std::vector<SkinOutput> m_skinOutputs;
	std::vector<ModelExtension*> m_extensions;
};

}
