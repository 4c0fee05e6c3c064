#pragma once

#include <base/particle/object.h>
#include <base/hardwarebuffer.h>
#include <base/string.h>

namespace particle {

struct RenderBuffer;

/// How particles become vertices: primitive kind, vertex layout and material name.
class RenderData : public Object {
public:
	enum Primitive : int { TRIANGLES, QUADS, TRIANGLE_STRIP, POINTS, INSTANCES };

	~RenderData() override;

	/// Null when none is set
	virtual const char* getMaterial() const { return m_material.empty() ? nullptr : m_material.str(); }
	virtual const char* getMesh() const { return nullptr; }
	/// Writes the vertices of one particle at out
	virtual void writeParticle(char* out, const Particle& p, const float* camera) const = 0;
	/// True when a particle's vertices depend on its neighbours in birth order (trails): the
	/// instance keeps such emitters' live lists in birth order, and one thread simulates and
	/// writes each of them whole, after its particles have moved
	virtual bool joinsParticles() const { return false; }
	/// The thread of stride that takes an emitter whose particles are joined
	static int ownerOf(int emitterIndex, int stride) { return stride > 0 && emitterIndex >= 0 ? emitterIndex % stride : 0; }

	void setMaterial(const char* name) { m_material = name; }
	int getPrimitive() const { return m_primitive; }
	const base::VertexFormat& getVertexFormat() const { return m_format; }
	int getVerticesPerParticle() const { return m_verticesPerParticle; }
	/// Bytes one particle takes in the buffer
	size_t getBlockSize() const { return (size_t)m_format.getStride() * m_verticesPerParticle; }

	/// Makes room for count particles, keeping memory that is large enough
	void prepareBuffer(Instance* instance, size_t count, int threads) const;
	/// Thread first of stride writes its slice of one emitter's particles
	virtual void writeVertices(int first, int stride, Instance* instance, int emitterIndex, const float* camera) const;
	/// The block of list position `position` of an emitter's particles in this renderer's buffer,
	/// with the number of blocks from there on below the buffer's count; null when there are none
	char* getBlock(Instance* instance, int emitterIndex, size_t position, size_t& room) const;
	/// Makes the vertices this thread has written so far visible to other threads: streamed writes
	/// bypass the cache and are not ordered with later ones. Once per thread and frame, before the
	/// vertices are handed on (the manager does it); a fence per instance would stall small ones.
	static void finishWriting();

protected:
	explicit RenderData(int primitive);
	/// Position, texture coordinates and colour: 24 bytes a vertex
	void setSpriteFormat();

	base::VertexFormat m_format;
	int m_primitive;
	int m_verticesPerParticle;
	base::String m_material;
};

/// Camera-facing sprites as two triangles, turned by the sprite angle.
class SpriteRenderer : public RenderData {
public:
	SpriteRenderer();
	void writeParticle(char* out, const Particle& p, const float* camera) const override;
};

/// Camera-facing sprites as one quad.
class SpriteRendererQuads : public RenderData {
public:
	SpriteRendererQuads();
	void writeParticle(char* out, const Particle& p, const float* camera) const override;
};

/// Quads facing along each particle's own orientation.
class QuadRenderer : public RenderData {
public:
	QuadRenderer();
	void writeParticle(char* out, const Particle& p, const float* camera) const override;
};

/// A trail through each emitter's particles from the oldest to the newest, as one triangle strip:
/// two vertices a particle, its scale either side of it, across the trail and square to the view,
/// so the strip faces the camera wherever the trail bends. Texture coordinates run along the trail
/// by birth time (one repeat a second, so the texture travels with the particles) and across it
/// from 0 to 1. Both ends of every trail close to a point, which also keeps the trails of emitters
/// sharing the strip apart.
class RibbonRenderer : public RenderData {
public:
	RibbonRenderer();
	bool joinsParticles() const override { return true; }
	/// A particle on its own is a trail of one: both vertices at its position
	void writeParticle(char* out, const Particle& p, const float* camera) const override;
	/// Only the emitter's owning thread writes, the whole trail
	void writeVertices(int first, int stride, Instance* instance, int emitterIndex, const float* camera) const override;
};

/// One instance record of a mesh a particle: location, scale, rotation and colour.
class InstanceRenderer : public RenderData {
public:
	InstanceRenderer();
	const char* getMesh() const override { return m_mesh.empty() ? nullptr : m_mesh.str(); }
	void setMesh(const char* name) { m_mesh = name; }
	void writeParticle(char* out, const Particle& p, const float* camera) const override;

private:
	base::String m_mesh;
};

}
