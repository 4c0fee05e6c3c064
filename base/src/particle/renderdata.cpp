#include <base/particle/renderdata.h>
#include <base/particle/instance.h>
#include <base/particle/emitter.h>
#include <base/particle/system.h>
#include <base/string.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace particle {

namespace {
const int VERTICES[] = {6, 4, 2, 1, 1};

struct SpriteVertex {
	vec3 position;
	float u, v;
	unsigned colour;
};
static_assert(sizeof(SpriteVertex) == 24, "sprite vertices are 24 bytes");

void writeSprite(SpriteVertex* out, const vec3& p, const vec3& x, const vec3& y, float u, float v, unsigned colour) {
	out->position = p + x + y;
	out->u = u;
	out->v = v;
	out->colour = colour;
}

/// Copies whole vertex blocks to the buffer. Vertex memory is written once a frame and read only
/// by the upload, so aligned blocks are streamed past the cache rather than read in first.
template<size_t Bytes> void store(char* out, const void* block) {
#ifdef __SSE2__
	if(Bytes % 16 == 0 && ((uintptr_t)out & 15) == 0) {
		const __m128i* from = (const __m128i*)block;
		for(size_t i = 0; i < Bytes / 16; ++i) _mm_stream_si128((__m128i*)out + i, _mm_loadu_si128(from + i));
		return;
	}
#endif
	memcpy(out, block, Bytes);
}

/// Two triangles of the rectangle spanned by x and y around centre
void writeTriangles(char* out, const Particle& p, const vec3& x, const vec3& y) {
#ifdef __SSE2__
	// The six vertices are nine 16-byte rows, put together in registers: assembled in memory from
	// small stores, each row would be read back through a stalled store forward
	if(((uintptr_t)out & 15) == 0) {
		const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), w1 = _mm_setr_ps(0, 0, 0, 1);
		const __m128 colour = _mm_castsi128_ps(_mm_set1_epi32((int)p.colour));
		__m128 centre = _mm_setr_ps(p.position.x, p.position.y, p.position.z, 0);
		__m128 across = _mm_setr_ps(x.x, x.y, x.z, 0), along = _mm_setr_ps(y.x, y.y, y.z, 0);
		// The sums in the order of the plain path, so both give the same bits
		__m128 left = _mm_sub_ps(centre, across), right = _mm_add_ps(centre, across);
		__m128 a = _mm_sub_ps(left, along);	// (0, 0)
		__m128 b = _mm_sub_ps(right, along);	// (1, 0)
		__m128 c = _mm_add_ps(left, along);	// (0, 1)
		__m128 d = _mm_add_ps(right, along);	// (1, 1)
		__m128 zeroColour = _mm_unpacklo_ps(zero, colour), oneColour = _mm_unpacklo_ps(one, colour);
		__m128i* to = (__m128i*)out;
		_mm_stream_si128(to, _mm_castps_si128(a));
		_mm_stream_si128(to + 1, _mm_castps_si128(_mm_movelh_ps(zeroColour, b)));
		_mm_stream_si128(to + 2, _mm_castps_si128(_mm_movelh_ps(_mm_unpackhi_ps(b, one), zeroColour)));
		_mm_stream_si128(to + 3, _mm_castps_si128(c));
		_mm_stream_si128(to + 4, _mm_castps_si128(_mm_movelh_ps(oneColour, c)));
		_mm_stream_si128(to + 5, _mm_castps_si128(_mm_movelh_ps(_mm_unpackhi_ps(c, zero), oneColour)));
		_mm_stream_si128(to + 6, _mm_castps_si128(_mm_add_ps(b, w1)));
		_mm_stream_si128(to + 7, _mm_castps_si128(_mm_movelh_ps(zeroColour, d)));
		_mm_stream_si128(to + 8, _mm_castps_si128(_mm_movelh_ps(_mm_unpackhi_ps(d, one), oneColour)));
		return;
	}
#endif
	SpriteVertex v[6];
	writeSprite(v, p.position, -x, -y, 0, 0, p.colour);
	writeSprite(v + 1, p.position, x, -y, 1, 0, p.colour);
	writeSprite(v + 2, p.position, -x, y, 0, 1, p.colour);
	v[3] = v[2];
	v[4] = v[1];
	writeSprite(v + 5, p.position, x, y, 1, 1, p.colour);
	store<sizeof(v)>(out, v);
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
		// Grown by half again each time, up to the pool: a count that creeps up one burst at a
		// time would otherwise take a new buffer, and fault in its pages, nearly every frame
		size_t most = std::max(instance->getPoolSize(), count) * block;
		size_t capacity = std::min(std::max(count * block + 16 * block, buffer.capacity + buffer.capacity / 2), most);
		delete[] buffer.data;
		buffer.capacity = capacity;
		buffer.data = new char[buffer.capacity];
	}
	if(buffer.count != count) buffer.count = count;
}

char* RenderData::getBlock(Instance* instance, int emitterIndex, size_t position, size_t& room) const {
	room = 0;
	if(m_index < 0 || m_index >= (int)instance->getBufferCount()) return nullptr;
	RenderBuffer& buffer = instance->getBuffer(m_index);
	size_t block = getBlockSize();
	if(!block || !buffer.data) return nullptr;
	// Emitters sharing this renderer fill its buffer in system order
	size_t start = position;
	for(int e = 0; e < emitterIndex; ++e) {
		const EmitterState& state = instance->getEmitterState(e);
		if(state.emitter->getRenderer() == this) start += state.live.size();
	}
	if(start >= buffer.count) return nullptr;
	room = buffer.count - start;
	return buffer.data + start * block;
}

void RenderData::writeVertices(int first, int stride, Instance* instance, int emitterIndex, const float* camera) const {
	if(stride < 1) return;
	const std::vector<uint32_t>& live = instance->getEmitterState(emitterIndex).live;
	// List position i lands in block start + i whichever thread writes it
	size_t begin, end, room;
	sliceOf(live.size(), first, stride, begin, end);
	char* out = getBlock(instance, emitterIndex, begin, room);
	if(!out) return;
	if(end - begin > room) end = begin + room;
	size_t block = getBlockSize();
	for(size_t i = begin; i < end; ++i, out += block) {
		if(i + 8 < end) __builtin_prefetch(&instance->getParticle(live[i + 8]));
		writeParticle(out, instance->getParticle(live[i]), camera);
	}
}

void RenderData::finishWriting() {
#ifdef __SSE2__
	_mm_sfence();
#endif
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
	SpriteVertex v[4];
	writeSprite(v, p.position, -x, -y, 0, 0, p.colour);
	writeSprite(v + 1, p.position, x, -y, 1, 0, p.colour);
	writeSprite(v + 2, p.position, x, y, 1, 1, p.colour);
	writeSprite(v + 3, p.position, -x, y, 0, 1, p.colour);
	store<sizeof(v)>(out, v);
}

QuadRenderer::QuadRenderer() : RenderData(TRIANGLES) { setSpriteFormat(); }

void QuadRenderer::writeParticle(char* out, const Particle& p, const float*) const {
	writeTriangles(out, p, p.orientation * vec3(1, 0, 0) * p.scale.x, p.orientation * vec3(0, 1, 0) * p.scale.y);
}

RibbonRenderer::RibbonRenderer() : RenderData(TRIANGLE_STRIP) { setSpriteFormat(); }

namespace {
/// The two vertices of a trail point: half a width either side along side
void writeRibbonPair(char* out, const Particle& p, const vec3& side, float u) {
	SpriteVertex v[2];
	writeSprite(v, p.position, -side, vec3(), u, 0, p.colour);
	writeSprite(v + 1, p.position, side, vec3(), u, 1, p.colour);
	store<sizeof(v)>(out, v);
}
}

void RibbonRenderer::writeParticle(char* out, const Particle& p, const float*) const {
	writeRibbonPair(out, p, vec3(), 0);
}

void RibbonRenderer::writeVertices(int first, int stride, Instance* instance, int emitterIndex, const float* camera) const {
	if(stride < 1 || first != ownerOf(emitterIndex, stride)) return;
	const std::vector<uint32_t>& live = instance->getEmitterState(emitterIndex).live;
	size_t room;
	char* out = getBlock(instance, emitterIndex, 0, room);
	if(!out) return;
	size_t count = live.size() < room ? live.size() : room;
	if(!count) return;
	vec3 right(camera[0], camera[1], camera[2]), up(camera[4], camera[5], camera[6]);
	vec3 view = right.cross(up);
	// Whole seconds off the oldest birth keep the coordinates small; a whole shift of a repeating
	// texture does not show
	float start = floorf(instance->getParticle(live[0]).birth);
	// Where the trail runs along the view (or not at all) its last direction across holds
	vec3 across = right.isZero() ? vec3(1, 0, 0) : right.normalised();
	size_t block = getBlockSize();
	for(size_t i = 0; i < count; ++i, out += block) {
		const Particle& p = instance->getParticle(live[i]);
		const vec3& before = instance->getParticle(live[i ? i - 1 : i]).position;
		const vec3& after = instance->getParticle(live[i + 1 < count ? i + 1 : i]).position;
		vec3 side = (after - before).cross(view);
		float length = side.length();
		if(length > 1e-6f) across = side / length;
		float width = i == 0 || i + 1 == count ? 0 : p.scale.x;
		writeRibbonPair(out, p, across * width, p.birth - start);
	}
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
