#pragma once

#include <base/particle/graph.h>

namespace script { class Variable; }

namespace particle {

/// A number that shapes particles: a constant, a random range, a linear mapping of the
/// parameter, or a graph over it.
class Value {
public:
	enum Mode : int { CONSTANT, RANDOM, MAPPED, GRAPH };

	Value() : m_mode(CONSTANT) { m_range[0] = m_range[1] = 0; }
	Value(float v) : m_mode(CONSTANT) { m_range[0] = m_range[1] = v; }
	Value(Mode mode, float a, float b);
	explicit Value(const Graph& graph);
	Value(const Value& v);
	Value& operator=(const Value& v);
	~Value();

	/// Constants, by far the most common, are read in place
	float evaluate(float t) const { return m_mode == CONSTANT ? m_range[1] : evaluateVarying(t); }

	int getMode() const { return m_mode; }
	float getA() const { return m_mode == GRAPH ? 0 : m_range[0]; }
	float getB() const { return m_mode == GRAPH ? 0 : m_range[1]; }
	/// The graph of a graph value; a shared empty graph otherwise
	const Graph& getGraph() const;

	void setConstant(float v) { set(CONSTANT, v, v); }
	void setRandom(float a, float b) { set(RANDOM, a, b); }
	void setMapped(float a, float b) { set(MAPPED, a, b); }
	void setGraph(const Graph& graph);

private:
	float evaluateVarying(float t) const;
	void set(Mode mode, float a, float b);

	int m_mode;
	union {
		float m_range[2];
		Graph* m_graph;
	};
};

/// Script form: a number is a constant, a vector a random range, a pair of numbers a mapping,
/// any other array a graph of (time, value) keys.
Value toValue(const script::Variable& v);
/// Script form: a number is one key at 0; an array gives keys by element (vectors and pairs as
/// (time, colour), numbers spread evenly over 0..1).
Gradient toGradient(const script::Variable& v);
script::Variable toVariable(const Value& v);
script::Variable toVariable(const Gradient& g);

}
