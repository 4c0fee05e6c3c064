/*
 * Gives a game object its data record, drawables and materials. loadModel turns a model's meshes
 * into drawables on the node, asks getMaterial for a material for each, and at the first skinned
 * mesh creates the animation controller whose skeleton getAttachment reads. Materials are kept in
 * the resource hub and animation banks on the model, so objects share both. A change of the active
 * flag goes through the world when the object has one.
 */
#include "object.h"
#include "world.h"
#include <base/animation.h>
#include <base/animationbank.h>
#include <base/animationbankextension.h>
#include <base/animationcontroller.h>
#include <base/animationid.h>
#include <base/drawablemesh.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/print.h>
#include <base/resources.h>
#include <base/skeleton.h>
#include <base/string.h>
#include <base/texture.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

Object::Object(script::Variable& definition, const char* name)
    : m_animation(nullptr), m_world(nullptr), m_active(false), m_wantActive(false), m_slot(std::make_shared<Object*>(this)) {
	m_data.makeObject();
	m_data["data"] = definition;
	m_data.link("position", &m_position.x);
	setName(name ? name : definition.get("name").getString());
}

// The slot is nulled first, so an ObjectRef still held elsewhere reads null from here on.
// Drawables go before the controller because skinned ones use its skeleton.
Object::~Object() {
	*m_slot = nullptr;
	deleteDrawables(false);
	delete m_animation;
	// Copies of the record may outlive the node: they keep the last position, not a dangling link
	m_data.get("position").unlink();
}

void Object::update(float) {}

// Takes the largest sum of a part's offset and its longer box corner times scale, ignoring
// rotation. A child 5 away with a corner length of 2 and a largest scale of 3 reaches 5 + 2 * 3 =
// 11. Only direct children are visited; without meshes the result is 0.
float Object::measureReach() const {
	float reach = 0;
	auto add = [&reach](const base::SceneNode* node, const vec3& offset, float scale) {
		for(base::Drawable* drawable : node->getDrawables()) {
			const base::DrawableMesh* part = dynamic_cast<base::DrawableMesh*>(drawable);
			if(!part || !part->getMesh()) continue;
			const BoundingBox& box = part->getMesh()->getBounds();
			reach = std::max(reach, offset.length() + std::max(box.min.length(), box.max.length()) * scale);
		}
	};
	add(this, vec3(), 1);
	for(size_t i = 0; i < getChildCount(); ++i) {
		const base::SceneNode* child = getChild(i);
		const vec3& scale = child->getScale();
		add(child, child->getPosition(), std::max(fabsf(scale.x), std::max(fabsf(scale.y), fabsf(scale.z))));
	}
	return reach;
}

void Object::setInView(bool seen) {
	if(seen == m_inView) return;
	m_inView = seen;
	setVisible(seen);
}

const Matrix& Object::getAttachment(const char* name) const {
	// Static because a reference is returned, which has to outlive the call.
	static const Matrix identity;
	base::Skeleton* skeleton = m_animation ? m_animation->getSkeleton() : nullptr;
	base::Bone* bone = skeleton && name ? skeleton->getBone(name) : nullptr;
	return bone ? bone->getMatrix() : identity;
}

void Object::setActive(bool on) {
	// Compared with the flag as it will be, so on then off in one step ends off
	if(m_wantActive == on) return;
	// With a world, only the request is recorded here and m_active is left alone; without one
	// there is no queue, so the flag changes at once.
	m_wantActive = on;
	if(m_world) m_world->setActive(this, on);
	else m_active = on;
}

namespace {

// Built once per model and kept on it, so every object of the model shares it
base::AnimationBank* getAnimationBank(base::Model* model) {
	if(AnimationBankExtension* extension = model->getExtension<AnimationBankExtension>()) return extension->getBank();
	if(model->getAnimationCount() == 0) return nullptr;
	base::AnimationBank* bank = new base::AnimationBank("root", vec3(0, 0, 1));
	for(int i = 0; i < model->getAnimationCount(); ++i) {
		base::Animation* animation = model->getAnimation(i);
		bool flagged = false;
		for(int n = 0; AnimationInfoExtension* info = model->getExtension<AnimationInfoExtension>(n); ++n) {
			// The flag needs a mode 2 entry whose name matches the animation's exactly, including
			// case.
			if(info->getMode() == 2 && strcmp(info->getName(), animation->getName()) == 0) flagged = true;
		}
		bank->add(base::AnimationID(animation->getName()), animation, ~0u, 1.0f, flagged);
	}
	model->addExtension(new AnimationBankExtension(bank));
	return bank;
}

// Takes the first mode 1 entry, or -1 when there is none; loadModel hands either result straight
// to play.
int getFirstAnimation(const base::Model* model) {
	for(int n = 0; AnimationInfoExtension* info = model->getExtension<AnimationInfoExtension>(n); ++n) {
		if(info->getMode() == 1) return base::AnimationID(info->getName());
	}
	return -1;
}

}

base::Model* Object::loadModel(const char* name, unsigned flags, int animationSet, const char* onlyMesh) {
	base::Resources* hub = base::Resources::getInstance();
	base::Model* model = hub ? hub->models.get(name) : nullptr;
	if(!model) return nullptr;
	const char* override = m_data.find("data.material").getString();
	for(int i = 0; i < model->getMeshCount(); ++i) {
		const char* meshName = model->getMeshName(i);
		if(onlyMesh && (!meshName || strcmp(meshName, onlyMesh) != 0)) continue;
		// Skipped even when onlyMesh names it, so collision meshes are never drawn.
		if(meshName && strncmp(meshName, "COLLISION", 9) == 0) continue;
		base::Mesh* mesh = model->getMesh(i);
		// Zero bones means a rigid mesh: it gets the unskinned default material and no skeleton.
		int bones = model->getSkeleton() && (flags & 1) ? mesh->getSkinBoneCount() : 0;
		base::DrawableMesh* drawable = new base::DrawableMesh(mesh, nullptr, 0);
		drawable->setMaterial(getMaterial(override ? override : model->getMaterialName(i), bones, nullptr));
		drawable->setUserData(&m_custom);
		if(bones > 0) {
			// Created once per object: later skinned meshes, also those of further loadModel
			// calls, share this skeleton.
			if(!m_animation) {
				m_animation = new base::AnimationController();
				m_animation->setModel(model, getAnimationBank(model), animationSet != 0);
				m_animation->play(getFirstAnimation(model));
			}
			drawable->setSkeleton(m_animation->getSkeleton());
		}
		attach(drawable);
	}
	return model;
}

namespace {
const char* standardMaterial(int bones) { return bones == 0 ? "object.mat" : bones == 4 ? "animated.mat" : "animated1.mat"; }

// A material that failed before has been reported: a damaged file is said once, not once for
// every object that asks for it
bool failedBefore(base::Resources* hub, const char* name) {
	base::ResourceManager<base::Material>::Entry* entry = name ? hub->materials.getEntry(name) : nullptr;
	return entry && entry->count == base::ResourceManager<base::Material>::FAILED;
}
}

base::Material* Object::getMaterial(const char* name, int bones, const char* fallback) {
	base::Resources* hub = base::Resources::getInstance();
	if(!hub) return nullptr;
	if(!name || !name[0]) {
		// The inner call gets no fallback of its own, so the recursion ends at the standard
		// material.
		if(fallback && fallback[0]) return getMaterial(fallback, bones, nullptr);
		const char* standard = standardMaterial(bones);
		// Asked before get, since a failure in that call would itself mark the entry and silence
		// the first report.
		bool known = failedBefore(hub, standard);
		base::Material* material = hub->materials.get(standard);
		if(!material && !known) base::print("Error: Missing default material %s\n", base::Plain(standard));
		return material;
	}

	// Only names containing ".mat" are loaded as material files; a texture or colour name is just
	// looked up among those already registered.
	base::Material* material = strstr(name, ".mat") ? hub->materials.get(name) : hub->materials.getExisting(name);
	if(material) return material;

	bool known = failedBefore(hub, fallback && fallback[0] ? fallback : standardMaterial(bones));
	base::Material* original = getMaterial(fallback, bones, nullptr);
	if(!original) {
		if(!known) base::print("Error: No material for '%s'\n", base::Name(name));
		return nullptr;
	}
	// Cloned so that the textures set below do not change the fallback for its other users.
	material = original->clone();
	hub->materials.add(name, material, nullptr, 1);
	base::Pass* pass = material->getPass(0);
	if(!pass) return material;

	if(name[0] == '#') {
		if(base::Texture* texture = hub->textures.get(name)) pass->setTexture("diffusemap", texture);
	}
	else {
		int length = (int)strlen(name);
		// Both "rock" and "rock.png" end up as "rock", giving rock.png for the diffuse map and
		// rock_n.png for the normal map. A texture that is not found leaves the clone's own in
		// place.
		if(length > 4 && strcmp(name + length - 4, ".png") == 0) length -= 4;
		if(base::Texture* texture = hub->textures.get(base::String::format("%.*s.png", length, name))) pass->setTexture("diffusemap", texture);
		if(base::Texture* texture = hub->textures.get(base::String::format("%.*s_n.png", length, name))) pass->setTexture("normalmap", texture);
	}
	pass->compile();
	return material;
}
