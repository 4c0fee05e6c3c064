/*
 * Evaluates the numbers and colours of a particle effect at a position, and converts them to and
 * from script variables. Graph and Gradient blend linearly between two keys that segment() picks.
 * A Value holds either two floats or a Graph it owns; m_mode tells which, so mode and storage have
 * to change together. The toVariable functions choose their forms by what toValue and toGradient
 * tell apart.
 */
#include <base/particle/value.h>
#include <base/script/variable.h>
#include <base/random.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace particle {

float Graph::getValue(float x) const {
	if(m_keys.empty()) return 0;
	int lo;
	float f;
	// With no pair to blend, lo still names the key whose value holds.
	if(!segment(x, lo, f)) return m_keys[lo].value;
	return (1 - f) * m_keys[lo].value + f * m_keys[lo + 1].value;
}

unsigned Gradient::getColour(float x) const {
	if(m_keys.empty()) return 0xffffffff;
	int lo;
	float f;
	if(!segment(x, lo, f)) return m_keys[lo].value;
	unsigned a = m_keys[lo].value, b = m_keys[lo + 1].value, result = 0;
#ifdef __SSE2__
	// The four channels at once, with the same float steps as one at a time: the same bits
	const __m128i zero = _mm_setzero_si128();
	__m128 c0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a), zero), zero));
	__m128 c1 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)b), zero), zero));
	__m128 mixed = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(1 - f)), _mm_mul_ps(c1, _mm_set1_ps(f)));
	// Truncates as the cast in the scalar branch does: halfway from 0 to 255 is 127.5 and gives
	// 127.
	__m128i channels = _mm_cvttps_epi32(mixed);
	channels = _mm_packs_epi32(channels, channels);
	result = (unsigned)_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels));
#else
	for(int shift = 0; shift < 32; shift += 8) {
		float c0 = (float)((a >> shift) & 0xff), c1 = (float)((b >> shift) & 0xff);
		result |= (unsigned)(c0 * (1 - f) + c1 * f) << shift;
	}
#endif
	return result;
}

// Two floats cannot make a graph, so GRAPH becomes CONSTANT here; otherwise the destructor would
// delete a pointer that was never set.
Value::Value(Mode mode, float a, float b) : m_mode(mode == GRAPH ? CONSTANT : mode) {
	m_range[0] = a;
	m_range[1] = b;
}

Value::Value(const Graph& graph) : m_mode(GRAPH) {
	m_graph = new Graph(graph);
}

// The graph itself is copied, as each Value deletes its own; a shared pointer would be freed
// twice.
Value::Value(const Value& v) : m_mode(v.m_mode) {
	if(m_mode == GRAPH) m_graph = new Graph(*v.m_graph);
	else m_range[0] = v.m_range[0], m_range[1] = v.m_range[1];
}

Value& Value::operator=(const Value& v) {
	if(&v == this) return *this;
	if(v.m_mode == GRAPH) setGraph(*v.m_graph);
	else set((Mode)v.m_mode, v.m_range[0], v.m_range[1]);
	return *this;
}

Value::~Value() {
	if(m_mode == GRAPH) delete m_graph;
}

void Value::set(Mode mode, float a, float b) {
	if(m_mode == GRAPH) delete m_graph;
	m_mode = mode;
	m_range[0] = a;
	m_range[1] = b;
}

void Value::setGraph(const Graph& graph) {
	Graph* copy = new Graph(graph);	// before releasing ours, which may be the source
	if(m_mode == GRAPH) delete m_graph;
	m_mode = GRAPH;
	m_graph = copy;
}

// The reference lasts until the next set or setGraph, which deletes the graph behind it.
const Graph& Value::getGraph() const {
	static const Graph empty;
	return m_mode == GRAPH ? *m_graph : empty;
}

// RANDOM ignores t and draws again on each call. MAPPED runs from the first float to the second: 2
// and 6 at t 0.25 give 3.
float Value::evaluateVarying(float t) const {
	switch(m_mode) {
	case RANDOM: return m_range[0] + base::randomFloat() * (m_range[1] - m_range[0]);
	case MAPPED: return m_range[0] + (m_range[1] - m_range[0]) * t;
	case GRAPH: return m_graph->getValue(t);
	default: return m_range[1];
	}
}

Value toValue(const script::Variable& v) {
	if(v.isNumber()) return Value(v.toFloat());
	if(v.isVector()) return Value(Value::RANDOM, v.get("x").toFloat(), v.get("y").toFloat());
	if(v.isArray()) {
		// Two plain numbers mean MAPPED, and other arrays become graph keys of time and value. Two
		// vectors are thus a graph, and an empty array is a graph that evaluates to 0.
		if(v.size() == 2 && v.get(0u).isNumber() && v.get(1u).isNumber())
			return Value(Value::MAPPED, v.get(0u).toFloat(), v.get(1u).toFloat());
		Graph graph;
		for(unsigned i = 0; i < v.size(); ++i) {
			vec2 key = v.get(i).toVec2();
			graph.add(key.x, key.y);
		}
		return Value(graph);
	}
	return Value();
}

Gradient toGradient(const script::Variable& v) {
	Gradient gradient;
	if(v.isNumber()) gradient.add(0, v.toUnsigned());
	else if(v.isArray()) {
		unsigned n = v.size();
		// Bare numbers are spaced by their index among all elements: three of them land at 0, 0.5
		// and 1.
		for(unsigned i = 0; i < n; ++i) {
			const script::Variable& e = v.get(i);
			if(e.isVector()) gradient.add(e.get("x").toFloat(), e.get("y").toUnsigned());
			else if(e.isArray()) gradient.add(e.get(0u).toFloat(), e.get(1u).toUnsigned());
			// A lone number has no spread to take; it sits at 0
			else if(e.isNumber()) gradient.add(n > 1 ? (float)i / (n - 1) : 0.f, e.toUnsigned());
		}
	}
	return gradient;
}

script::Variable toVariable(const Value& v) {
	script::Variable result;
	switch(v.getMode()) {
	case Value::RANDOM: result = vec2(v.getA(), v.getB()); break;
	case Value::MAPPED:
		result.makeArray();
		result[0u] = v.getA();
		result[1u] = v.getB();
		break;
	case Value::GRAPH: {
		const Graph& graph = v.getGraph();
		result.makeArray();
		// Keys go out as vectors, so a graph of two keys is not read back as MAPPED.
		for(int i = 0; i < graph.size(); ++i) result[(unsigned)i] = vec2(graph[i].time, graph[i].value);
		break;
	}
	default: result = v.getA();
	}
	return result;
}

script::Variable toVariable(const Gradient& g) {
	script::Variable result;
	// A lone key away from 0 is written with its time, which a bare colour would lose
	if(g.size() < 2 && (g.empty() || g[0].time == 0)) result = g.getColour(0);
	else if(g.size() == 2 && g[0].time == 0 && g[1].time == 1) {
		// The times can be left out, since toGradient puts two bare colours at 0 and 1 again.
		result.makeArray();
		result[0u] = g[0].value;
		result[1u] = g[1].value;
	}
	else {
		result.makeArray();
		for(int i = 0; i < g.size(); ++i) {
			script::Variable& key = result[(unsigned)i];
			key.makeArray();
			key[0u] = g[i].time;
			key[1u] = g[i].value;
		}
	}
	return result;
}

}
