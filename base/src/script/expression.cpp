/*
 * Evaluates script expression trees and turns them back into text. An expression node holds
 * operands, each a name, a path, a constant or a child node, and evaluation recurses through them
 * with one Context that carries the scopes, the pending exit and the run's limits. Reading goes
 * through evaluate and creates nothing by itself, while writing goes through getLValue, which
 * finds or makes the place. Blocks push a scope and run statements until an exit is pending, and
 * functions build on them to bind arguments and hand back a value. Failures come back as null
 * values, and a stopped run is noted in the Context, so code that stores results asks getStop
 * first.
 */
#include <base/script/expression.h>
#include <base/print.h>
#include <base/script/context.h>
#include "textbuffer.h"
#include <cstdio>
#include <climits>
#include <type_traits>
#include <cstring>

namespace script {

namespace {
Variable& null() { return Variable::nullValue(); }

// Compares the address, not the value: true for the shared null that stands for "no such place". A
// variable that exists and holds null gives false here, though its own isNull() is true.
bool isNull(const Variable& v) { return &v == &Variable::nullValue(); }

// The ids must end with VariableName::INVALID, as there is no separate length.
base::String pathText(const unsigned* ids) {
	TextBuffer text;
	for(const unsigned* id = ids; *id != VariableName::INVALID; ++id) {
		if(id != ids) text.add('.');
		text.add(VariableName::getName(*id));
	}
	return text.take();
}

// Integer arithmetic wraps rather than overflowing
int wrap(long long v) { return (int)(unsigned)(unsigned long long)v; }

// Integer sums wrap; integer division by zero is reported and gives null
template<class T> Variable numeric(int op, T x, T y) {
	switch(op) {
	case Expression::ADD: return Variable(T(x + y));
	case Expression::SUBTRACT: return Variable(T(x - y));
	case Expression::MULTIPLY: return Variable(T(x * y));
	default:
		// Only integer types are caught here; a float or double divided by zero goes on to the
		// plain division below.
		if(std::is_integral<T>::value && y == 0) {
			printf("Error: Division by zero\n");
			return Variable();
		}
		return Variable(T(x / y));
	}
}

// Texts are copied into an array whole, so a few elements of long text repeated many times could ask for
// terabytes in one step: the bytes an array's texts copy are bounded as a text is
size_t textBytes(const Variable& array) {
	size_t bytes = 0;
	for(const Variable::Entry& e: array) {
		// Elements without text of their own, such as numbers, add nothing to the count.
		const char* text = e.value->getString();
		if(text) bytes += strlen(text);
	}
	return bytes;
}

// Said, and the run stops there: a line past a bound does not go on
Variable tooLarge(const char* what, Context& context) {
	base::print("Error: %s too large\n", base::Plain(what));
	context.stop(Context::STOPPED_TOO_LARGE);
	return Variable();
}

Variable arithmetic(int op, const Variable& a, const Variable& b, Context& context) {
	// The higher type code of the two decides the type worked in, so the order of the type
	// constants is part of how mixed operands behave.
	unsigned type = a.getType() > b.getType() ? a.getType() : b.getType();
	switch(type) {
	case Variable::TYPE_INT: {
		int x = a.toInt(), y = b.toInt();
		// Dividing the lowest int by -1 would overflow. Negated as long long, -2147483648 becomes
		// 2147483648, which wrap turns back into -2147483648.
		if(op == Expression::DIVIDE && y == -1) return Variable(wrap(-(long long)x));
		// Signed division has to be done before the switch to unsigned: -6 / 2 is -3 here, but as
		// unsigned it would be 4294967290 / 2 = 2147483645.
		if(op == Expression::DIVIDE && y != 0) return Variable(x / y);
		// What is left is addition, subtraction, multiplication and division by zero. Unsigned
		// operands make the first three wrap without signed overflow, and the last is reported and
		// comes back null.
		Variable r = numeric(op, (unsigned)x, (unsigned)y);
		// The null of a division by zero is passed on as it is, since toInt would turn it into a
		// number.
		return r.isNull() ? r : Variable(r.toInt());
	}
	case Variable::TYPE_UNSIGNED: return numeric(op, a.toUnsigned(), b.toUnsigned());
	case Variable::TYPE_FLOAT: return numeric(op, a.toFloat(), b.toFloat());
	case Variable::TYPE_DOUBLE: return numeric(op, a.toDouble(), b.toDouble());
	case Variable::TYPE_VEC2: case Variable::TYPE_VEC3: case Variable::TYPE_VEC4: {
		// Four components are worked out whatever the vector's size, and the result below takes as
		// many as its type has.
		float x[4], y[4], r[4];
		a.getComponents(x);
		b.getComponents(y);
		for(int i = 0; i < 4; ++i) {
			switch(op) {
			case Expression::ADD: r[i] = x[i] + y[i]; break;
			case Expression::SUBTRACT: r[i] = x[i] - y[i]; break;
			case Expression::MULTIPLY: r[i] = x[i] * y[i]; break;
			default: r[i] = x[i] / y[i]; break;
			}
		}
		Variable result;
		if(type == Variable::TYPE_VEC2) result = vec2(r[0], r[1]);
		else if(type == Variable::TYPE_VEC3) result = vec3(r[0], r[1], r[2]);
		else result = vec4(r[0], r[1], r[2], r[3]);
		return result;
	}
	// Two arrays can be added and an array can be multiplied by a number; other combinations that
	// end up here leave the result null.
	case Variable::TYPE_ARRAY: {
		Variable result;
		if(op == Expression::ADD && a.isArray() && b.isArray()) {
			// The cast makes the sum of the sizes a size_t, so two large counts can't wrap round
			// to a small one and pass the check.
			if((size_t)a.size() + b.size() > Variable::MAX_ELEMENTS || textBytes(a) + textBytes(b) > Variable::MAX_ARRAY_TEXT) {
				return tooLarge("Array", context);
			}
			// Each copy counts to the run: past its budget the run stops, and so does the sum
			result.makeArray();
			for(const Variable::Entry& e: a) if(!context.getStop()) result[result.size()] = *e.value;
			for(const Variable::Entry& e: b) if(!context.getStop()) result[result.size()] = *e.value;
		}
		else if(op == Expression::MULTIPLY && (a.isNumber() || b.isNumber())) {
			const Variable& array = a.isArray() ? a : b;
			// The number may be on either side: [1,2] * 3 and 3 * [1,2] both give [1,2,1,2,1,2]. A
			// count of zero or less skips the size check and gives an empty array; being tested
			// first, it also keeps the check from dividing by zero.
			int count = (a.isArray() ? b : a).toInt();
			// The count alone may ask for more repetitions than any array holds, even of nothing
			if(count > 0 && ((unsigned)count > Variable::MAX_ELEMENTS || (size_t)array.size() * count > Variable::MAX_ELEMENTS
				|| textBytes(array) > Variable::MAX_ARRAY_TEXT / (size_t)count)) {
				return tooLarge("Array", context);
			}
			result.makeArray();
			for(int i = 0; i < count && !context.getStop(); ++i) {
				for(const Variable::Entry& e: array) result[result.size()] = *e.value;
			}
		}
		return result;
	}
	case Variable::TYPE_STRING: {
		if(op != Expression::ADD) return Variable();
		// A string's own text is read where it is; the sum is the one copy made
		ValueText x(a);
		if(!x.text()) return Variable();
		ValueText y(b);
		if(!y.text()) return Variable();
		if(x.length() + y.length() > Variable::MAX_LENGTH) return tooLarge("String", context);
		char* sum = Variable::allocateText(x.length() + y.length());
		if(!sum) return Variable();
		memcpy(sum, x.text(), x.length());
		// The extra byte brings the terminator along. For "ab" + "cd" two bytes are copied, then
		// three, so allocateText has to leave room beyond the length it is given.
		memcpy(sum + x.length(), y.text(), y.length() + 1);
		return Variable::adoptText(sum);
	}
	default:
		return Variable();
	}
}

// Print strength of each operator code; a weaker side gets parentheses
const int printStrength[] = { 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 99 };
// Indexed by operator code like printStrength above, so a new operator needs its entry at the same
// position in both tables.
const char* operatorText[] = { "", "=", "[] =", "||", "&&", "==", "!=", ">", ">=", "<", "<=", "!", "+", "-", "-", "*", "/", "", ".", "" };

// Guards native recursion of nested nodes
struct Nesting {
	Context& context;
	bool ok;
	Nesting(Context& c) : context(c), ok(c.enter()) {}
	// A refused enter leaves the nesting count as it was, so calling leave after one would take
	// away a level that belongs to an enclosing node.
	~Nesting() { if(ok) context.leave(); }
};
}

// ---- Operands --------------------------------------------------------------

void Expression::Operand::release() {
	// Paths, texts and vectors are node memory and go back through nodeRelease; the kinds below
	// them are deleted. Names and scalars are held in the operand itself and own nothing. The kind
	// is not reset here, so a second call without changing it would free the same memory twice.
	switch(kind) {
	case PATH: nodeRelease(path); break;
	case STRING: nodeRelease(text); break;
	case VECTOR: nodeRelease(vector); break;
	case LITERAL: delete literal; break;
	case NODE: delete node; break;
	case ARGUMENTS: delete arguments; break;
	default: break;
	}
}

// Takes ownership of the value: it is either kept as the literal or deleted once its content is
// packed into the operand. Ints are not packed and stay literals.
void Expression::Operand::setLiteral(Variable* value) {
	clear();
	unsigned type = value->getType();
	if(type == Variable::TYPE_BOOL || type == Variable::TYPE_UNSIGNED || type == Variable::TYPE_FLOAT) {
		kind = SCALAR;
		scalar.type = type;
		if(type == Variable::TYPE_FLOAT) {
			// The bits are copied rather than the number converted: 1.5f must come back as 1.5,
			// where toUnsigned would lose the fraction.
			float f = value->toFloat();
			memcpy(&scalar.bits, &f, sizeof(f));
		}
		else scalar.bits = value->toUnsigned();
		delete value;
		return;
	}
	kind = LITERAL;
	literal = value;
}

namespace {
// The reverse of the packing in setLiteral; the type decides how the same 32 bits are read.
Variable scalarValue(unsigned type, unsigned bits) {
	if(type == Variable::TYPE_FLOAT) {
		float f;
		memcpy(&f, &bits, sizeof(f));
		return Variable(f);
	}
	if(type == Variable::TYPE_BOOL) return Variable(bits != 0);
	return Variable(bits);
}

Variable vectorValue(const Expression::Vector& v) {
	Variable result;
	if(v.type == Variable::TYPE_VEC2) result = vec2(v.v[0], v.v[1]);
	else if(v.type == Variable::TYPE_VEC3) result = vec3(v.v[0], v.v[1], v.v[2]);
	else result = vec4(v.v[0], v.v[1], v.v[2], v.v[3]);
	return result;
}
}

// Needs no Context, so operands that depend on a run, such as names and nodes, give null.
Variable Expression::Operand::literalValue() const {
	switch(kind) {
	case SCALAR: return scalarValue(scalar.type, scalar.bits);
	case STRING: return Variable(text);
	case VECTOR: return vectorValue(*vector);
	case LITERAL: return *literal;
	default: return Variable();
	}
}

Variable Expression::Operand::evaluate(Context& context) const {
	switch(kind) {
	// Reading uses lookup, which searches outward through isolated scopes too; writing in
	// getLValue uses lookupLocal, which stops at the nearest one.
	case NAME: return context.lookup(id);
	case PATH: return context.lookupPath(path);
	case LITERAL: return *literal;
	case SCALAR: return scalarValue(scalar.type, scalar.bits);
	case STRING: return Variable(text);
	case VECTOR: return vectorValue(*vector);
	case NODE: {
		// Names and constants don't recurse, so the depth is counted only where one node evaluates
		// another.
		Nesting guard(context);
		if(!guard.ok) return Variable();
		return node->evaluate(context);
	}
	default: return Variable();
	}
}

// Finds the place to write to and creates it if missing. When no place can be had it returns the
// shared null, which callers tell apart with isNull. The reference points into a container, so it
// should be used before anything else is evaluated.
Variable& Expression::Operand::getLValue(Context& context) const {
	switch(kind) {
	case NAME: {
		Variable& v = context.lookupLocal(id);
		return isNull(v) ? context.createLocal(id) : v;
	}
	case PATH: {
		Variable* v = &context.lookupLocal(path[0]);
		// With even the first name unknown, assignPath builds the whole path in the current scope
		// and returns its last member.
		if(isNull(*v)) return context.assignPath(path, Variable());
		for(const unsigned* id = path + 1; *id != VariableName::INVALID; ++id) {
			// A container with this flag doesn't create members on the way, though the last one
			// may still be made. For a.b.c with the flag on a, b must exist already: its following
			// id is c, so it is only looked up. At c the following id is INVALID, so c is created
			// if needed.
			if(v->getNoImplicitCreate() && id[1] != VariableName::INVALID) {
				v = &v->get(*id);
				if(isNull(*v)) {
					base::print("Error: Cannot implicitly create variable: %s\n", base::Name(pathText(path)));
					return null();
				}
			}
			else v = &(*v)[*id];
			if(isNull(*v)) return null();
		}
		return *v;
	}
	case NODE:
		if(node->op == INDEX) {
			// The index is evaluated before any place is taken: evaluating it may grow the containers
			Variable index = node->right.evaluate(context);
			Variable& place = node->left.getLValue(context);
			if(isNull(place)) return null();
			// A place that holds null becomes an array on its first numeric index; other values
			// keep their type and are indexed by name below.
			if(place.isNull() && index.isNumber()) place.setType(Variable::TYPE_ARRAY);
			if(place.isArray() && index.isNumber()) return place[(unsigned)index.toInt()];
			// A new name is kept for good, and the run counts it
			ValueText name(index);
			if(!name.text()) return null();
			return place[name.text()];
		}
		if(node->op == MEMBER) {
			Variable* v = &node->left.getLValue(context);
			const unsigned* ids = node->right.kind == PATH ? node->right.path : &node->right.id;
			// A single name is handled as a path of one. It has no INVALID after it, so the loop
			// has to go by the count and not look for an end mark.
			int count = 1;
			if(node->right.kind == PATH) { count = 0; while(ids[count] != VariableName::INVALID) ++count; }
			for(int i = 0; i < count && !isNull(*v); ++i) {
				if(v->getNoImplicitCreate() && i + 1 < count) v = &v->get(ids[i]);
				else v = &(*v)[ids[i]];
			}
			return *v;
		}
		// Other nodes, such as sums or calls, yield a value but have no place to write to.
		return null();
	default:
		return null();
	}
}

base::String Expression::Operand::toString() const {
	switch(kind) {
	case NAME: return base::String(VariableName::getName(id));
	case PATH: return pathText(path);
	case LITERAL: {
		TextBuffer text;
		if(literal->isString()) text.addQuoted(literal->getString());
		else text.addValue(*literal, 1, false, true, 0);
		return text.take();
	}
	case SCALAR: return scalarValue(scalar.type, scalar.bits).toString();
	case STRING: {
		TextBuffer quoted;
		quoted.addQuoted(text);
		return quoted.take();
	}
	case VECTOR: return vectorValue(*vector).toString();
	case NODE: return node->toString();
	case ARGUMENTS: {
		base::String text("(");
		for(size_t i = 0; i < arguments->arguments.size(); ++i) {
			if(i) text += ",";
			text += arguments->arguments[i]->toString();
		}
		return text + ")";
	}
	default: return base::String();
	}
}

// ---- Expressions -----------------------------------------------------------

Variable Expression::evaluate(Context& context) {
	switch(op) {
	case HOLD: return left.evaluate(context);
	case NOT: return Variable(!right.evaluate(context).toBool());
	case NEGATE: {
		Variable v = right.evaluate(context);
		switch(v.getType()) {
		case Variable::TYPE_BOOL: case Variable::TYPE_INT: case Variable::TYPE_UNSIGNED:
			// Subtracting as unsigned lets the lowest int stay itself instead of overflowing.
			// Bools and unsigned values come out as int, so true gives -1.
			return Variable((int)(0u - (unsigned)v.toInt()));
		case Variable::TYPE_FLOAT: return Variable(-v.toFloat());
		case Variable::TYPE_DOUBLE: return Variable(-v.toDouble());
		default: return Variable();
		}
	}
	case ASSIGN: {
		// The value first: evaluating it may add members and move the place. A stopped run leaves
		// the place as it was
		Variable value = right.evaluate(context);
		if(context.getStop()) return Variable();
		Variable& place = left.getLValue(context);
		place.assignFrom(std::move(value));
		return place;
	}
	case APPEND: {
		Variable value = right.evaluate(context);
		if(context.getStop()) return Variable();
		Variable& place = left.getLValue(context);
		// Appending to an array adds one element, an object is left alone, and any other value
		// becomes the first element of a new array: 5 with 7 appended gives [5,7], while null
		// gives just [7].
		if(place.isArray()) place[place.size()] = value;
		else if(place.isObject()) {}
		else {
			// Kept aside because setType replaces the content of the place.
			Variable old = place;
			bool wasNull = old.isNull();
			if(place.setType(Variable::TYPE_ARRAY)) {
				if(!wasNull) place[place.size()] = old;
				place[place.size()] = value;
			}
		}
		// The result is the appended value, not the array, and an object on the left gives it back
		// as well.
		return value;
	}
	case INDEX: {
		Variable a = left.evaluate(context);
		Variable b = right.evaluate(context);
		if(context.getStop()) return Variable();
		if(a.isArray() && b.isNumber()) return a.get((unsigned)b.toInt());
		ValueText name(b);
		if(!name.text()) return Variable();
		return a.find(name.text());
	}
	case MEMBER: {
		Variable a = left.evaluate(context);
		if(right.kind == NAME) return a.get(right.id);
		if(right.kind != PATH) return Variable();
		// The pointer walks inside the local a, which must therefore stay alive until the member
		// found is copied out by the return.
		const Variable* v = &a;
		for(const unsigned* id = right.path; *id != VariableName::INVALID && !isNull(*v); ++id) v = &v->get(*id);
		return *v;
	}
	case CALL: {
		Variable callee = left.evaluate(context);
		if(!callee.isFunction()) {
			base::print("Error: %s is not a function\n", base::Name(left.toString()));
			return Variable();
		}
		return Function::call(right.kind == ARGUMENTS ? right.arguments : nullptr, callee.getFunction(), context);
	}
	default: break;
	}

	// Both sides are evaluated before the operator is chosen, so || and && don't short-circuit: an
	// assignment or call on the right runs even when the left side already decides the result.
	Variable a = left.evaluate(context);
	Variable b = right.evaluate(context);
	// Stopped on the way, the operands are cut short: nothing is made of them
	if(context.getStop()) return Variable();
	switch(op) {
	case OR: return Variable(a.toBool() || b.toBool());
	case AND: return Variable(a.toBool() && b.toBool());
	// Null equals only null, and this is settled before compare is asked, so null == 0 is false
	// and null != 0 is true.
	case EQUAL: if(a.isNull() != b.isNull()) return Variable(false); return Variable(Variable::compare(a, b) == 0);
	case NOT_EQUAL: if(a.isNull() != b.isNull()) return Variable(true); return Variable(Variable::compare(a, b) != 0);
	case GREATER: return Variable(Variable::compare(a, b) == 1);
	case GREATER_EQUAL: return Variable(Variable::compare(a, b) >= 0);
	case LESS: return Variable(Variable::compare(a, b) < 0);
	case LESS_EQUAL: return Variable(Variable::compare(a, b) < 1);
	case ADD: case SUBTRACT: case MULTIPLY: case DIVIDE: return arithmetic(op, a, b, context);
	default: return Variable();
	}
}

bool Expression::isPure() const {
	if(op == ASSIGN || op == APPEND) return false;
	if(left.kind == NODE && left.node && !left.node->isPure()) return false;
	return right.kind != NODE || !right.node || right.node->isPure();
}

void Expression::execute(Context& context) {
	if(op == ASSIGN) {
		// Follows the ASSIGN case of evaluate, value first and then place, but without returning a
		// copy of the place that a statement would throw away.
		Variable value = right.evaluate(context);
		if(!context.getStop()) left.getLValue(context).assignFrom(std::move(value));
	}
	else evaluate(context);
}

namespace {
base::String sideText(const Expression::Operand& side, int strength) {
	base::String text = side.toString();
	// Calls and held operands need no parentheses of their own. As the left side of *, a+b has
	// strength 11 against 14 and prints as (a+b)*c; in a*b+c the product's 14 is not below 11, so
	// it stays bare.
	if(side.kind == Expression::NODE && side.node->op != Expression::HOLD && side.node->op != Expression::CALL
		&& printStrength[side.node->op] < strength) {
		return base::String("(") + text + ")";
	}
	return text;
}
}

base::String Expression::toString() const {
	int strength = op >= 0 && op <= CALL ? printStrength[op] : 0;
	switch(op) {
	case HOLD: return left.toString();
	case NOT: return base::String("!") + sideText(right, strength);
	case INDEX: return sideText(left, strength) + "[" + right.toString() + "]";
	case CALL: return sideText(left, strength) + right.toString();
	default:
		return sideText(left, strength) + operatorText[op] + sideText(right, strength);
	}
}

// ---- Conditional -----------------------------------------------------------

Variable Conditional::evaluate(Context& context) {
	// Only the chosen branch is evaluated, so the other one has no side effects.
	return left.evaluate(context).toBool() ? right.evaluate(context) : third.evaluate(context);
}

base::String Conditional::toString() const {
	return base::String("(") + left.toString() + " ? " + right.toString() + " : " + third.toString() + ")";
}

// ---- Blocks ----------------------------------------------------------------

Block::~Block() {
	for(Expression* e: statements) delete e;
}

Variable Block::evaluate(Context& context) {
	Variable result;
	// The object pushed as the scope is also the block's value; a block without its own scope
	// returns null and runs in the scope around it. A refused push adds no scope, so that path
	// must leave without a pop.
	if(ownScope) {
		result.setType(Variable::TYPE_OBJECT);
		if(!context.push(result, isolated)) return Variable();
	}
	Variable last;
	for(Expression* statement: statements) {
		// A pending exit, set by a nested block, ends this list as well, which is how a return or
		// a halt travels outward.
		if(context.getExit() || !context.step()) break;
		// Only a block that returns needs the value of its statements
		if(exitCode) last = statement->evaluate(context);
		else statement->execute(context);
	}
	if(ownScope) context.pop();
	// An exit that is already pending is kept: an explicit return isn't replaced by the last
	// statement's value, and a halt isn't turned into a return.
	if(exitCode && !context.getExit()) context.setExit(exitCode, last);
	return result;
}

base::String Block::toString() const {
	base::String text("{\n");
	for(Expression* statement: statements) text += statement->toString() + "\n";
	return text + "}";
}

Variable ArrayBlock::evaluate(Context& context) {
	Variable result;
	result.makeArray((unsigned)statements.size());
	// Each step is checked before its element, so a stopped run evaluates no further ones. The
	// array is still returned as far as it got; it is for the receiver to check getStop before
	// storing it.
	for(size_t i = 0; i < statements.size() && context.step(); ++i) result[(unsigned)i].assignFrom(statements[i]->evaluate(context));
	return result;
}

base::String ArrayBlock::toString() const {
	base::String text("[");
	for(size_t i = 0; i < statements.size(); ++i) {
		if(i) text += ", ";
		text += statements[i]->toString();
	}
	return text + "]";
}

ArgumentList::~ArgumentList() {
	for(Expression* e: arguments) delete e;
}

// ---- Functions -------------------------------------------------------------

Function::Function(Expression* body, const std::vector<const char*>& names) {
	if(body) statements.push_back(body);
	// Makes Block::evaluate keep the last statement's value and return it, so a function body
	// needs no explicit return. With no body the returned value is null.
	exitCode = EXIT_RETURN;
	for(const char* name: names) parameters.push_back(VariableName::intern(name));
}

Variable Function::evaluate(Context& context) {
	// The block's own result is ignored; the function's value arrives through the context's exit
	// state.
	Block::evaluate(context);
	Variable result;
	if(context.getExit() == EXIT_RETURN) result = context.returnValue();
	// Exits end at the function they occur in, so the caller carries on after the call. A halt is
	// left pending, as it has to end the callers too.
	if(context.getExit() != EXIT_HALT) context.clearExit();
	return result;
}

base::String Function::toString(bool withBody) const {
	base::String text("function(");
	for(size_t i = 0; i < parameters.size(); ++i) {
		if(i) text += ", ";
		text += VariableName::getName(parameters[i]);
	}
	text += ")";
	if(withBody) text += Block::toString();
	return text;
}

Variable Function::call(const ArgumentList* arguments, Function* function, Context& context) {
	if(!function) return Variable();
	Variable values[ArgumentList::MAX_ARGUMENTS];
	int count = arguments ? (int)arguments->arguments.size() : 0;
	// Arguments beyond the parameters are dropped without being evaluated: with two parameters and
	// three arguments, the third never runs. The second cap keeps the count within the fixed
	// array.
	if(count > (int)function->parameters.size()) count = (int)function->parameters.size();
	if(count > ArgumentList::MAX_ARGUMENTS) count = ArgumentList::MAX_ARGUMENTS;
	// Evaluated before the function's scope is pushed, so the names in them are looked up in the
	// caller's scopes.
	for(int i = 0; i < count; ++i) values[i] = arguments->arguments[i]->evaluate(context);
	// Checked as the function is entered, native or not: an argument may have stopped the run
	if(!context.step()) return Variable();
	return function->invoke(values, count, context);
}

Variable Function::invoke(Variable* arguments, int count, Context& context) {
	size_t before = context.made();
	Variable scope;
	scope.setType(Variable::TYPE_OBJECT);
	// The values are moved out, so the caller's array is spent afterwards. A parameter without an
	// argument gets no member here, and reading it searches the outer scopes like any other name.
	for(int i = 0; i < count; ++i) scope[parameters[i]].assignFrom(std::move(arguments[i]));
	// What the call's scope itself cost (its container and the parameters' places), not the values
	size_t frame = context.made() - before;
	if(!context.push(scope, false)) return Variable();
	Variable result = evaluate(context);
	// Has to come before the use count is read, because the context holds the scope too until
	// then. A count of 1 afterwards means nothing else kept the scope, and only then is its cost
	// given back.
	context.pop();
	// The scope is the run's working memory, as the native stack is, and goes with the call: a line
	// of many calls is bounded by its time, as it always was, not by frames it no longer holds
	if(scope.useCount() == 1) context.unmake(frame);
	return result;
}

namespace {
struct Command {
	Delegate<void(const char*)> command;
	Variable operator()(const Variable& x) const {
		// An argument that isn't a string reaches the command as a null pointer, so commands must
		// be ready for one. An unset delegate is skipped, and the script gets null either way.
		if(command) command(x.isString() ? x.getString() : nullptr);
		return Variable();
	}
};
}

Function* makeCommand(const Delegate<void(const char*)>& command) {
	return makeFunction<1>(Command { command });
}

}
