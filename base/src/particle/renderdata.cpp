#include <base/particle/renderdata.h>
#include <base/particle/instance.h>
#include <base/particle/emitter.h>
#include <base/particle/system.h>
#include <base/string.h>
#include <cmath>
#include <cstring>

namespace particle {

namespace {
const int VERTICES[] = {6, 4, 2, 1, 1};

struct SpriteVertex {
	vec3 position;
	float u, v;
	unsigned colour;
};
static_assert(sizeof(SpriteVertex) == 24, "sprite vertices are 24 bytes");

void writeSprite(char* out, const vec3& p, const vec3& x, const vec3& y, float u, float v, unsigned colour) {
	SpriteVertex vertex{p + x + y, u, v, colour};
	memcpy(out, &vertex, sizeof(vertex));
}

/// Two triangles of the rectangle spanned by x and y around centre
void writeTriangles(char* out, const Particle& p, const vec3& x, const vec3& y) {
	const size_t s = sizeof(SpriteVertex);
	writeSprite(out, p.position, -x, -y, 0, 0, p.colour);
	writeSprite(out + s, p.position, x, -y, 1, 0, p.colour);
	writeSprite(out + 2 * s, p.position, -x, y, 0, 1, p.colour);
	writeSprite(out + 3 * s, p.position, -x, y, 0, 1, p.colour);
	writeSprite(out + 4 * s, p.position, x, -y, 1, 0, p.colour);
	writeSprite(out + 5 * s, p.position, x, y, 1, 1, p.colour);
}

/// Camera-facing half extents, turned by the sprite angle
void spriteAxes(const Particle& p, const float* camera, vec3& x, vec3& y) {
	vec3 right(camera[0], camera[1], camera[2]), up(camera[4], camera[5], camera[6]);
	float angle = p.orientation.x;
	if(angle == 0) {
		x = right * p.scale.x;
		y = up * p.scale.y;
		return;
	}
	float c = cosf(angle), s = sinf(angle);
	x = (right * c + up * s) * p.scale.x;
	y = (up * c - right * s) * p.scale.y;
}
}

RenderData::RenderData(int primitive) : m_primitive(primitive), m_verticesPerParticle(VERTICES[primitive]) {}

RenderData::~RenderData() {}

void RenderData::setSpriteFormat() {
	m_format.add(base::VertexAttribute::VERTEX, base::VertexAttribute::FLOAT3);
	m_format.add(base::VertexAttribute::TEXCOORD, base::VertexAttribute::FLOAT2);
	m_format.add(base::VertexAttribute::COLOUR, base::VertexAttribute::UBYTE4N);
}

void RenderData::prepareBuffer(Instance* instance, size_t count, int) const {
	if(m_index < 0 || m_index >= (int)instance->getBufferCount()) return;
	RenderBuffer& buffer = instance->getBuffer(m_index);
	size_t block = getBlockSize();
	if(count * block > buffer.capacity) {
		delete[] buffer.data;
		buffer.capacity = count * block + 16 * block;
		buffer.data = new char[buffer.capacity];
	}
	buffer.count = count;
}

void RenderData::writeVertices(int first, int stride, Instance* instance, int emitterIndex, const float* camera) const {
	if(m_index < 0 || m_index >= (int)instance->getBufferCount() || stride < 1) return;
	RenderBuffer& buffer = instance->getBuffer(m_index);
	size_t block = getBlockSize();
	if(!block || !buffer.data) return;
	// Emitters sharing this renderer fill its buffer in system order
	size_t start = 0;
	for(int e = 0; e < emitterIndex; ++e) {
		const EmitterState& state = instance->getEmitterState(e);
		if(state.emitter->getRenderer() == this) start += state.live.size();
	}
	const std::vector<uint32_t>& live = instance->getEmitterState(emitterIndex).live;
	// List position i lands in block start + i whichever thread writes it
	size_t begin, end;
	sliceOf(live.size(), first, stride, begin, end);
	if(start + end > buffer.count) end = buffer.count > start ? buffer.count - start : 0;
	char* out = buffer.data + (start + begin) * block;
	for(size_t i = begin; i < end; ++i, out += block) writeParticle(out, instance->getParticle(live[i]), camera);
}

SpriteRenderer::SpriteRenderer() : RenderData(TRIANGLES) { setSpriteFormat(); }

void SpriteRenderer::writeParticle(char* out, const Particle& p, const float* camera) const {
	vec3 x, y;
	spriteAxes(p, camera, x, y);
	writeTriangles(out, p, x, y);
}

SpriteRendererQuads::SpriteRendererQuads() : RenderData(QUADS) { setSpriteFormat(); }

void SpriteRendererQuads::writeParticle(char* out, const Particle& p, const float* camera) const {
	vec3 x, y;
	spriteAxes(p, camera, x, y);
	const size_t s = sizeof(SpriteVertex);
	writeSprite(out, p.position, -x, -y, 0, 0, p.colour);
	writeSprite(out + s, p.position, x, -y, 1, 0, p.colour);
	writeSprite(out + 2 * s, p.position, x, y, 1, 1, p.colour);
	writeSprite(out + 3 * s, p.position, -x, y, 0, 1, p.colour);
}

QuadRenderer::QuadRenderer() : RenderData(TRIANGLES) { setSpriteFormat(); }

void QuadRenderer::writeParticle(char* out, const Particle& p, const float*) const {
	writeTriangles(out, p, p.orientation * vec3(1, 0, 0) * p.scale.x, p.orientation * vec3(0, 1, 0) * p.scale.y);
}

InstanceRenderer::InstanceRenderer() : RenderData(INSTANCES) {
	m_format.add(base::VertexAttribute::CUSTOM, base::VertexAttribute::FLOAT3, "loc", 1);
	m_format.add(base::VertexAttribute::CUSTOM, base::VertexAttribute::FLOAT3, "scale", 1);
	m_format.add(base::VertexAttribute::CUSTOM, base::VertexAttribute::FLOAT4, "rot", 1);
	m_format.add(base::VertexAttribute::CUSTOM, base::VertexAttribute::UBYTE4N, "col", 1);
}


void InstanceRenderer::writeParticle(char* out, const Particle& p, const float*) const {
	float record[10] = {p.position.x, p.position.y, p.position.z, p.scale.x, p.scale.y, p.scale.z,
	                    p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z};
	memcpy(out, record, sizeof(record));
	memcpy(out + sizeof(record), &p.colour, 4);
}

}
