#include "particles.h"
#include "object.h"
#include <base/drawablemesh.h>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/print.h>
#include <base/resources.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <cmath>
#include <cstdio>

namespace {
/// Particles draw after the opaque world
const unsigned PARTICLE_QUEUE = 6;

particle::System* findSystem(const char* name) {
	base::Resources* hub = base::Resources::getInstance();
	return hub && name && name[0] ? hub->particles.get(name) : nullptr;
}

/// The default material of a renderer: instanced meshes need a shader that reads the
/// per-instance attributes, and trails a texture that is soft across them and repeats along them
const char* defaultMaterial(const particle::RenderData* renderer) {
	switch(renderer->getPrimitive()) {
	case particle::RenderData::INSTANCES: return "particleinst.mat";
	case particle::RenderData::TRIANGLE_STRIP: return "ribbon.mat";
	default: return "particle.mat";
	}
}
}

Particles::Particles(const char* system) : Instance(findSystem(system)), SceneNode(system) {
	getManager().add(this, true);
}

Particles::~Particles() {
	destroyDrawables();
	if(m_manager) m_manager->remove(this);
}

particle::Manager& Particles::getManager() {
	static particle::Manager manager;
	return manager;
}

Particles* Particles::create(const char* system, base::SceneNode* parent) {
	Particles* effect = new Particles(system);
	if(parent) parent->addChild(effect);
	return effect;
}

Matrix Particles::getTransform() const {
	return getDerivedTransform();
}

void Particles::setTransform(const vec3& position, const Quaternion& orientation, const vec3& velocity) {
	m_velocity = velocity;
	SceneNode::setTransform(position, orientation);
	// The burst reads the world matrix now, not at the scene's next update
	if(getParent()) updateDerivedTransform();
	else derive();
	burst();
}

void Particles::moveTo(const vec3& position, const vec3& velocity) {
	m_velocity = velocity;
	setPosition(position);
	// Rate emission reads the world matrix in the particle step, before the scene's next update
	if(getParent()) updateDerivedTransform();
	else derive();
}

void Particles::stopEmitting() {
	for(size_t i = 0; i < getEmitterCount(); ++i) getEmitterState((int)i).enabled = false;
}

Particles::RendererDrawable* Particles::getRendererDrawable(int buffer) {
	if(buffer < 0 || buffer >= (int)getBufferCount()) return nullptr;
	return static_cast<RendererDrawable*>(getBuffer(buffer).drawable);
}

void Particles::rebuild() {
	destroyDrawables();
	Instance::rebuild();
	for(size_t i = 0; i < getBufferCount(); ++i) {
		particle::RenderBuffer& buffer = getBuffer((int)i);
		buffer.drawable = createDrawable(buffer.renderer);
		updateRenderer(buffer.renderer);
	}
}

Particles::RendererDrawable* Particles::createDrawable(particle::RenderData* renderer) {
	// A renderer without a vertex layout writes nothing there is to draw
	if(!renderer || renderer->getVertexFormat().getStride() == 0) return nullptr;
	base::VertexBuffer* buffer = new base::VertexBuffer(base::HardwareBuffer::STATIC_DRAW);
	buffer->format = renderer->getVertexFormat();
	buffer->addReference();
	RendererDrawable* record = new RendererDrawable{nullptr, buffer, nullptr, (int)buffer->format.getStride(), false};

	if(renderer->getPrimitive() == particle::RenderData::INSTANCES) {
		record->instanced = true;
		base::Resources* hub = base::Resources::getInstance();
		const char* name = renderer->getMesh();
		base::Model* model = hub && name ? hub->models.get(name) : nullptr;
		if(model && model->getMeshCount() > 0) {
			record->mesh = model->getMesh(0);
			record->drawable = new base::DrawableMesh(record->mesh, nullptr, 0);
			// The per-instance attributes are found in the material's shader when bound
			record->drawable->setMaterial(Object::getMaterial(nullptr, 0, "particleinst.mat"));
			record->drawable->setInstanceBuffer(buffer);
			record->drawable->setInstanceCount(0);
		}
		else base::print("Failed to load mesh '%s'\n", base::Name(name));
	}
	else {
		static const int primitives[] = {base::Mesh::TRIANGLES, base::Mesh::QUADS, base::Mesh::TRIANGLE_STRIP, base::Mesh::POINTS};
		record->mesh = new base::Mesh();
		record->mesh->addReference();
		record->mesh->setVertexBuffer(buffer);
		record->mesh->setPrimitive(primitives[renderer->getPrimitive()]);
		record->drawable = new base::DrawableMesh(record->mesh, nullptr, PARTICLE_QUEUE);
	}

	if(!record->drawable) {
		if(record->mesh && !record->instanced) record->mesh->release();
		if(buffer->release() <= 0) delete buffer;
		delete record;
		return nullptr;
	}
	attach(record->drawable);
	// Particle positions are in world space already
	record->drawable->setTransform(nullptr);
	record->drawable->setVisible(false);
	return record;
}

void Particles::updateRenderer(particle::RenderData* renderer) {
	if(!renderer || renderer->getIndex() < 0) return;
	RendererDrawable* record = getRendererDrawable(renderer->getIndex());
	if(!record || !record->drawable) return;
	base::Material* material = Object::getMaterial(renderer->getMaterial(), 0, defaultMaterial(renderer));
	if(material == record->drawable->getMaterial()) return;
	record->drawable->setMaterial(material);
	// Custom attributes are bound by their location in the material's shader
	if(record->instanced) record->drawable->setMesh(record->mesh);
}

void Particles::upload() {
	for(size_t i = 0; i < getBufferCount(); ++i) {
		particle::RenderBuffer& buffer = getBuffer((int)i);
		RendererDrawable* record = static_cast<RendererDrawable*>(buffer.drawable);
		if(!record) continue;
		// Without a material (a missing default) the last bound shader would draw it
		record->drawable->setVisible(buffer.count != 0 && record->drawable->getMaterial());
		if(!buffer.count) continue;
		size_t vertices = buffer.count * buffer.renderer->getVerticesPerParticle();
		record->buffer->setData(buffer.data, vertices, record->vertexSize, false);
		if(record->instanced) record->drawable->setInstanceCount((unsigned)buffer.count);
	}
}

void Particles::destroyDrawables() {
	for(size_t i = 0; i < getBufferCount(); ++i) {
		particle::RenderBuffer& buffer = getBuffer((int)i);
		RendererDrawable* record = static_cast<RendererDrawable*>(buffer.drawable);
		if(!record) continue;
		buffer.drawable = nullptr;
		// Whoever deleted the node's drawables (as the program does at exit) took this one already
		if(hasDrawable(record->drawable)) {
			detach(record->drawable);
			delete record->drawable;
		}
		if(!record->instanced) record->mesh->release();
		if(record->buffer->release() <= 0) delete record->buffer;
		delete record;
	}
	// Drawables attached to the node by others go too, as with any node that is rebuilt
	deleteDrawables(false);
}
