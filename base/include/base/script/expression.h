#pragma once

#include <base/script/variable.h>
#include <base/script/nodeallocator.h>
#include <base/string.h>
#include <vector>
#include <utility>

namespace script {

class Context;
class ArgumentList;
class Expression;

/// Statements of a block, elements of an array literal, arguments of a call
typedef std::vector<Expression*, NodeAllocator<Expression*>> ExpressionList;

/// Node of a script syntax tree: an operator over a left and a right operand.
/// Nodes, and the paths and texts of their operands, come from nodeAllocate.
class Expression {
public:
	/// SCALAR holds a number or bool literal in place; STRING and VECTOR hold the parser's
	/// literals without a value of their own, which a heap value would need several allocations for
	enum OperandKind { NONE, NAME, PATH, LITERAL, NODE, ARGUMENTS, SCALAR, STRING, VECTOR };
	enum Operator {
		HOLD, ASSIGN, APPEND, OR, AND, EQUAL, NOT_EQUAL, GREATER, GREATER_EQUAL, LESS, LESS_EQUAL,
		NOT, ADD, SUBTRACT, NEGATE, MULTIPLY, DIVIDE, INDEX, MEMBER, CALL
	};

	/// A vector literal: TYPE_VEC2, TYPE_VEC3 or TYPE_VEC4 and its components
	struct Vector {
		unsigned type;
		float v[4];
	};

	/// One side of a node; owns what it holds
	struct Operand {
		int kind = NONE;
		union {
			unsigned id;			// NAME
			unsigned* path;			// PATH: ids ended by VariableName::INVALID, from nodeAllocate
			Variable* literal;		// LITERAL: from new
			Expression* node;		// NODE
			ArgumentList* arguments;// ARGUMENTS
			struct { unsigned type, bits; } scalar;	// SCALAR: bool, unsigned or float
			char* text;				// STRING: from nodeAllocate
			Vector* vector;			// VECTOR: from nodeAllocate
			unsigned long long raw;
		};
		Operand() : raw(0) {}
		Operand(const Operand&) = delete;
		Operand& operator=(const Operand&) = delete;
		~Operand() { if(owns()) release(); }
		void clear() {
			if(owns()) release();
			kind = NONE;
			raw = 0;
		}
		/// Moves the content of another operand here, leaving it empty
		void take(Operand& o) {
			if(owns()) release();
			kind = o.kind;
			raw = o.raw;
			o.kind = NONE;
			o.raw = 0;
		}
		/// True when the operand holds something it must free
		bool owns() const { return (1u << kind) & (1u << PATH | 1u << LITERAL | 1u << NODE | 1u << ARGUMENTS | 1u << STRING | 1u << VECTOR); }
		/// Stores a literal, in place when it is a scalar
		void setLiteral(Variable* value);
		/// Value of a LITERAL, SCALAR, STRING or VECTOR operand
		Variable literalValue() const;
		Variable evaluate(Context& context) const;
		/// Assignable place, or the read-only null when there is none
		Variable& getLValue(Context& context) const;
		base::String toString() const;
	private:
		void release();
	};

	explicit Expression(int op = HOLD) : op(op) {}
	virtual ~Expression() {}
	static void* operator new(size_t size) { return nodeAllocate(size); }
	static void operator delete(void* p) { nodeRelease(p); }
	virtual Variable evaluate(Context& context);
	virtual base::String toString() const;
	/// Evaluates for the effect only
	virtual void execute(Context& context);
	/// True when no node along the operands assigns or appends
	bool isPure() const;

	Operand left;
	Operand right;
	int op;
};

/// condition ? right : third
class Conditional : public Expression {
public:
	Variable evaluate(Context& context) override;
	base::String toString() const override;
	Operand third;
};

/// A list of statements, optionally run in an object scope of its own.
class Block : public Expression {
public:
	enum Exit { EXIT_NONE, EXIT_RETURN, EXIT_BREAK, EXIT_CONTINUE, EXIT_HALT };
	~Block() override;
	Variable evaluate(Context& context) override;
	base::String toString() const override;

	ExpressionList statements;
	bool ownScope = false;
	bool isolated = false;
	int exitCode = EXIT_NONE;
};

/// Array literal: each statement is an element.
class ArrayBlock : public Block {
public:
	Variable evaluate(Context& context) override;
	base::String toString() const override;
};

/// Call arguments; at most eight.
class ArgumentList {
public:
	static constexpr int MAX_ARGUMENTS = 8;
	~ArgumentList();
	static void* operator new(size_t size) { return nodeAllocate(size); }
	static void operator delete(void* p) { nodeRelease(p); }
	ExpressionList arguments;
};

/// A script function: parameters and a body. Shared by values through a reference count.
class Function : protected Block {
public:
	static constexpr int MAX_PARAMETERS = 19;
	Function() {}
	/// Function returning the value of one expression (taken over)
	Function(Expression* body, const std::vector<const char*>& parameters);
	/// Function from a statement list without braces; returns its last statement's value
	Function(const char* source, const std::vector<const char*>& parameters);

	Variable evaluate(Context& context) override;
	base::String toString() const override { return toString(true); }
	/// The header "function(a, b)", with the body when asked
	virtual base::String toString(bool withBody) const;

	/// Evaluates the arguments (as many as there are parameters) and runs the function
	static Variable call(const ArgumentList* arguments, Function* function, Context& context);
	/// Runs the function with evaluated arguments
	virtual Variable invoke(Variable* arguments, int count, Context& context);

	void addReference() { ++m_references; }
	void removeReference() { if(--m_references <= 0) delete this; }
	int references() const { return m_references; }
	bool isEmpty() const { return statements.empty(); }

	std::vector<unsigned> parameters;

	using Block::statements;
	using Block::exitCode;
	using Block::operator new;
	using Block::operator delete;
	friend class Parser;

protected:
	int m_references = 0;
};

/// Native function of N parameters; the callable takes N values and returns a value.
template<int N, class F> class CFunction : public Function {
public:
	CFunction(const F& callable) : m_callable(callable) {
		static const char* names[] = { "x", "y", "z", "w", "u", "v", "s", "t" };
		static_assert(N >= 0 && N <= 8, "native functions take up to eight arguments");
		for(int i = 0; i < N; ++i) parameters.push_back(VariableName::intern(names[i]));
	}
	Variable evaluate(Context& context) override;
	Variable invoke(Variable* arguments, int count, Context&) override {
		for(int i = count; i < N; ++i) arguments[i] = Variable();
		return apply(arguments, std::make_index_sequence<N>());
	}
	base::String toString(bool) const override { return Function::toString(false); }
private:
	template<size_t... I> Variable apply(Variable* a, std::index_sequence<I...>) {
		return m_callable(a[I]...);
	}
	F m_callable;
};

/// Wraps a callable of N values as a script function
template<int N, class F> Function* makeFunction(const F& callable) { return new CFunction<N, F>(callable); }

/// A console command: one parameter "x" whose text (or null) goes to the delegate.
Function* makeCommand(const Delegate<void(const char*)>& command);

}

#include <base/script/context.h>

namespace script {
template<int N, class F> Variable CFunction<N, F>::evaluate(Context& context) {
	Variable arguments[N > 0 ? N : 1];
	for(int i = 0; i < N; ++i) arguments[i] = context.lookup(parameters[i]);
	return apply(arguments, std::make_index_sequence<N>());
}
}
