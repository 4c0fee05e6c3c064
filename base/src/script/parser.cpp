/*
 * Turns script text into the trees of nodes that stand for expressions, blocks, arrays and
 * functions, by recursive descent over a zero-terminated text. Blocks read their statements
 * through parseExpression, which calls back into the block, array, argument and function parsers
 * for nested parts, all of them moving a cursor passed by reference. The entry points near the end
 * each make one Parser and run it inside its guard, so that running out of memory also ends as
 * null. The first failure sets m_failed; from then on the methods give up, and each deletes the
 * pieces it holds as the recursion unwinds.
 */
#include <base/script/parser.h>
#include <base/print.h>
#include "parserstate.h"
#include <base/string.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifier(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Passes whitespace but not comments, which are left to skipSpace. The closing zero is no space,
// so the loop can't run past the text.
const char* skipWhitespace(const char* c) {
	while(isSpace(*c)) ++c;
	return c;
}

// Plain decimals of up to 15 digits are exact in a double and so is their division by a power
// of ten up to 1e22, which gives the same correctly rounded result as strtod without its cost
bool parseSimpleNumber(const char*& cursor, float& value) {
	static const double powers[] = { 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
	const char* c = cursor;
	bool negative = *c == '-';
	if(negative) ++c;
	if(!(*c >= '0' && *c <= '9')) return false;
	// The digits on both sides of the point gather in one whole number, and fraction counts those
	// after it: -1.25 gives 125 with fraction 2, so 125 / 100, negated last. Negating the double
	// instead of the mantissa also keeps the sign of -0.
	unsigned long long mantissa = 0;
	int digits = 0, fraction = 0;
	for(; *c >= '0' && *c <= '9'; ++c, ++digits) mantissa = mantissa * 10 + (*c - '0');
	if(*c == '.') {
		for(++c; *c >= '0' && *c <= '9'; ++c, ++digits, ++fraction) mantissa = mantissa * 10 + (*c - '0');
	}
	// A long run of digits may have wrapped the mantissa by now, but it is thrown away here. With
	// at most 15 digits left, fraction stays inside powers. The cursor hasn't moved yet, so strtod
	// starts over from the same place.
	if(digits > 15 || *c == 'e' || *c == 'E' || *c == 'x' || *c == 'X') return false;
	double v = (double)mantissa / powers[fraction];
	value = (float)(negative ? -v : v);
	cursor = c;
	return true;
}

// A decimal number as strtod reads it
bool parseNumber(const char*& cursor, float& value) {
	if(*cursor != '-' && !(*cursor >= '0' && *cursor <= '9')) return false;
	if(parseSimpleNumber(cursor, value)) return true;
	char* end;
	double v = strtod(cursor, &end);
	// A '-' that starts no number, as in -x, ends here with the cursor unmoved, and
	// parseExpression then reads the sign as an operator.
	if(end == cursor) return false;
	value = (float)v;
	cursor = end;
	return true;
}

// The id of a name the parse meets. One that could not be kept (no memory, or past the budget of the
// run the parse is part of) has been said, and ends the parse as a node that could not be made does
unsigned nameId(const char* text, size_t length) {
	unsigned id = VariableName::intern(text, length);
	if(id == VariableName::INVALID) throw NodeShortage();
	return id;
}

// Ids of a dotted path, ended by INVALID; null when no identifier is at the cursor
unsigned* parsePath(const char*& cursor) {
	if(!isIdentifierStart(*cursor)) return nullptr;
	std::vector<unsigned> ids;
	const char* c = cursor;
	while(true) {
		const char* s = c;
		while(isIdentifier(*c)) ++c;
		ids.push_back(nameId(s, c - s));
		// A dot belongs to the path only if a name starts right after it, so "a.b." ends before
		// its last dot.
		if(c[0] != '.' || !isIdentifierStart(c[1])) break;
		++c;
	}
	cursor = c;
	// The ids gather in a vector because their count isn't known beforehand, then go into one
	// piece with a place for the end mark: a.b takes three places.
	unsigned* path = (unsigned*)nodeAllocate((ids.size() + 1) * sizeof(unsigned));
	memcpy(path, ids.data(), ids.size() * sizeof(unsigned));
	path[ids.size()] = VariableName::INVALID;
	return path;
}

// A name or a dotted path as an operand; most are single names, read without allocating
void parseNameOperand(const char*& cursor, Expression::Operand& operand) {
	const char* c = cursor;
	while(isIdentifier(*c)) ++c;
	if(c[0] == '.' && isIdentifierStart(c[1])) {
		operand.kind = Expression::PATH;
		operand.path = parsePath(cursor);
		return;
	}
	operand.kind = Expression::NAME;
	operand.id = nameId(cursor, c - cursor);
	cursor = c;
}

// Recognises "[] =" and moves the cursor past the '='. For "[] ==" or "[x]" it leaves the cursor
// at the '[', so that parseExpression can try an index there.
bool parseAppend(const char*& cursor) {
	const char* c = cursor;
	if(*c != '[') return false;
	++c;
	while(*c == ' ' || *c == '\t') ++c;
	if(*c != ']') return false;
	c = skipWhitespace(c + 1);
	if(*c != '=' || c[1] == '=') return false;
	cursor = c + 1;
	return true;
}

// Gives 0 and leaves the cursor where it is when no operator is there; a lone '!', '&' or '|'
// counts as none. The value returned serves both as the op of the node and as the strength that
// reduce compares.
int parseOperator(const char*& c) {
	int op = 0, length = 1;
	switch(c[0]) {
	case '!': if(c[1] == '=') { op = Expression::NOT_EQUAL; length = 2; } break;
	case '&': if(c[1] == '&') { op = Expression::AND; length = 2; } break;
	case '|': if(c[1] == '|') { op = Expression::OR; length = 2; } break;
	case '*': op = Expression::MULTIPLY; break;
	case '+': op = Expression::ADD; break;
	case '-': op = Expression::SUBTRACT; break;
	case '/': op = Expression::DIVIDE; break;
	case '<': if(c[1] == '=') { op = Expression::LESS_EQUAL; length = 2; } else op = Expression::LESS; break;
	case '>': if(c[1] == '=') { op = Expression::GREATER_EQUAL; length = 2; } else op = Expression::GREATER; break;
	case '=': if(c[1] == '=') { op = Expression::EQUAL; length = 2; } else op = Expression::ASSIGN; break;
	}
	if(op) c += length;
	return op;
}

// Places a node of the given strength on the expression stack. An operand read before any
// node waits in the holder operand and becomes the node's left side.
void reduce(Expression** stack, int& top, Expression::Operand& holder, Expression* node, int strength) {
	// stack[0] is the root of the whole tree, and each later entry hangs on the right side of the
	// one before it, so a node dropped from the stack stays reachable. Callers must check for a
	// free place first, as nothing here does.
	if(top < 0) {
		node->left.take(holder);
		stack[++top] = node;
		return;
	}
	while(top >= 0 && stack[top]->op >= strength) --top;
	// Nodes at least as strong have been dropped as finished, which groups equal operators from
	// the left: in a - b - c the second '-' finds the stack emptied and becomes the root, with a -
	// b on its left. If a weaker node remains, the new one takes over its right operand and then
	// its right side.
	if(top >= 0) {
		node->left.take(stack[top]->right);
		stack[top]->right.kind = Expression::NODE;
		stack[top]->right.node = node;
		stack[++top] = node;
	}
	else {
		node->left.kind = Expression::NODE;
		node->left.node = stack[0];
		stack[0] = node;
		top = 0;
	}
}
}

// Passes whitespace and both kinds of comment in whatever order they come. A block comment without
// its end runs to the end of the text, so the caller then meets the closing zero.
const char* skipSpace(const char* c) {
	while(true) {
		c = skipWhitespace(c);
		if(c[0] == '/' && c[1] == '/') {
			while(*c && *c != '\n') ++c;
		}
		else if(c[0] == '/' && c[1] == '*') {
			const char* end = strstr(c + 2, "*/");
			c = end ? end + 2 : c + strlen(c);
		}
		else return c;
	}
}

// Measures the comments that head a text, up to the last line break before the code. "// a", a
// blank line and an indented "x = 1" give 6: four characters and two line feeds, with the indent
// left to the code. Blank lines alone give 0, and so does a lone comment on the same line as the
// code.
size_t leadingComments(const char* text) {
	const char* c = text;
	// Just past the last line break of the block, and whether a comment came before it
	const char* end = text;
	bool comment = false, kept = false;
	while(*c) {
		if(*c == '\n') {
			end = ++c;
			kept = comment;
		}
		else if(isSpace(*c)) ++c;
		else if(c[0] == '/' && c[1] == '/') {
			comment = true;
			while(*c && *c != '\n') ++c;
		}
		else if(c[0] == '/' && c[1] == '*') {
			const char* close = strstr(c + 2, "*/");
			if(!close) break;
			comment = true;
			c = close + 2;
		}
		else break;
	}
	// Text that holds nothing but comments and space counts to its very end, even without a last
	// line feed.
	if(!*c) {
		end = c;
		kept = comment;
	}
	return kept ? (size_t)(end - text) : 0;
}

// A word that goes on is refused, so "returned" isn't taken for "return". The cursor moves only on
// a match.
bool matchKeyword(const char*& cursor, const char* word) {
	size_t n = strlen(word);
	if(strncmp(cursor, word, n) != 0 || isIdentifier(cursor[n])) return false;
	cursor += n;
	return true;
}

namespace {
void setScalar(Expression::Operand& out, unsigned type, unsigned bits) {
	out.clear();
	out.kind = Expression::SCALAR;
	out.scalar.type = type;
	out.scalar.bits = bits;
}

// A literal at the cursor into an operand; numbers and bools are stored in place
bool readLiteral(const char*& cursor, Expression::Operand& out) {
	const char* c = cursor;
	if(*c == '"' || *c == '\'') {
		char quote = *c++;
		// Finds the closing quote before anything is allocated, stepping over an escaped quote or
		// backslash as a pair so that it can't end the text early.
		const char* end = c;
		while(*end && *end != quote) end += end[0] == '\\' && (end[1] == quote || end[1] == '\\') ? 2 : 1;
		if(*end != quote) return false;
		// Escapes only shorten the text
		char* text = (char*)nodeAllocate(end - c + 1);
		char* o = text;
		// An escape that isn't known here keeps its backslash, so \d stays two characters.
		for(; c < end; ++c) {
			if(*c == '\\') {
				// Escaped quotes let any printed string read back whole
				char next = c[1];
				if(next == 'n') { *o++ = '\n'; ++c; continue; }
				if(next == 't') { *o++ = '\t'; ++c; continue; }
				if(next == '\\' || next == quote) { *o++ = next; ++c; continue; }
			}
			*o++ = *c;
		}
		*o = 0;
		cursor = end + 1;
		out.clear();
		out.kind = Expression::STRING;
		out.text = text;
		return true;
	}
	// Two to four numbers in brackets make a vector. Anything else, such as (5) or (a + b), gives
	// false with the cursor still at the '(', and parseExpression goes on to read a bracketed
	// expression.
	if(*c == '(') {
		float v[4];
		int n = 0;
		++c;
		while(true) {
			c = skipWhitespace(c);
			if(n == 4 || !parseNumber(c, v[n])) break;
			++n;
			c = skipWhitespace(c);
			if(*c != ',') break;
			++c;
		}
		c = skipWhitespace(c);
		if(n < 2 || *c != ')') return false;
		cursor = c + 1;
		Expression::Vector* vector = (Expression::Vector*)nodeAllocate(sizeof(Expression::Vector));
		// Relies on the vector types being numbered in a row: (1, 2, 3) has n = 3 and gets
		// TYPE_VEC2 + 1. The places past n are set to 0.
		vector->type = Variable::TYPE_VEC2 + (n - 2);
		for(int i = 0; i < 4; ++i) vector->v[i] = i < n ? v[i] : 0.f;
		out.clear();
		out.kind = Expression::VECTOR;
		out.vector = vector;
		return true;
	}
	if((c[0] == '0' && c[1] == 'x') || c[0] == '#') {
		const char* digits = c + (c[0] == '#' ? 1 : 2);
		if(isHex(*digits)) {
			char* end;
			unsigned long long v = strtoull(digits, &end, 16);
			cursor = end;
			setScalar(out, Variable::TYPE_UNSIGNED, (unsigned)v);
			return true;
		}
		if(c[0] == '#') return false;
	}
	float number;
	if(parseNumber(c, number)) {
		cursor = c;
		unsigned bits;
		// A scalar operand holds a type and plain bits, so the float is stored as its bit pattern.
		// Copying the bytes avoids reading a float through a pointer to another type.
		memcpy(&bits, &number, sizeof(bits));
		setScalar(out, Variable::TYPE_FLOAT, bits);
		return true;
	}
	if(*c != 't' && *c != 'T' && *c != 'f' && *c != 'F') return false;
	if(matchKeyword(c, "true") || matchKeyword(c, "True")) { cursor = c; setScalar(out, Variable::TYPE_BOOL, 1); return true; }
	if(matchKeyword(c, "false") || matchKeyword(c, "False")) { cursor = c; setScalar(out, Variable::TYPE_BOOL, 0); return true; }
	return false;
}

}

// Reads one literal, without a Parser, into a new Variable that the caller owns. Null means that
// no literal starts at the cursor, which then hasn't moved, and nothing is printed.
Variable* parseLiteral(const char*& cursor) {
	Expression::Operand operand;
	if(!readLiteral(cursor, operand)) return nullptr;
	if(operand.kind == Expression::LITERAL) {
		Variable* v = operand.literal;
		operand.kind = Expression::NONE;
		operand.literal = nullptr;
		return v;
	}
	return new Variable(operand.literalValue());
}

// ---- Parser ----------------------------------------------------------------

void Parser::error(const char* message, const char* at) {
	// Only the first error is printed and kept. Callers further up report again as they unwind,
	// some with an empty text or "-", and those calls end here.
	if(m_failed) return;
	// Lines as an editor counts them, from 1. An error met where the text ends (a file cut short) is
	// said on the last line that holds anything, not on the empty one after its last line feed.
	const char* end = at;
	if(!*at) while(end > m_source && isSpace(end[-1])) --end;
	int line = 1;
	for(const char* c = m_source; c < end; ++c) line += *c == '\n';
	base::print("Error: %s on line %d\n", base::Plain(message), line);
	m_failed = true;
	m_errorLine = line;
}

// Raises both counters before testing them, so leave has to run even when this gives false; that
// is why callers set up their Guard first. Nesting counts the recursion alone, while height also
// takes in the nodes that parseExpression counts.
bool Parser::enter(const char* at) {
	++m_nesting;
	++m_height;
	if(m_nesting > MAX_NESTING || m_height > MAX_HEIGHT) {
		error("Script nested too deeply", at);
		return false;
	}
	return true;
}

// Reads one expression by operator strength: operands fill the right side of the top node,
// operators and suffixes go through reduce, and nested parts recurse. It stops at the first text
// that can't go on with the expression, so "a = 1 b = 2" ends before the b without needing a ';'.
// Null while m_failed is unset means that no expression was there.
Expression* Parser::parseExpression(const char*& cursor, bool statement, bool arrays) {
	if(m_failed || !*cursor) return nullptr;
	struct Guard {
		Parser& p; int nodes = 0;
		// Takes back the nodes counted here, so that height follows one branch and not the sum of
		// all: in (a + b) * (c + d) the first '+' no longer counts when the second bracket is
		// read.
		~Guard() { p.leave(); p.m_height -= nodes; }
	} guard { *this };
	if(!enter(cursor)) return nullptr;

	Expression* stack[STACK_SIZE];
	int top = -1;
	Expression::Operand holder;
	// What may come next, as bits: 0x01 a binary operator or '?', 0x02 a sign or '!', 0x04 a value
	// or name, 0x08 a block, 0x10 '=' or "[] =", 0x20 a function, 0x40 a suffix ('.', '[' or '('),
	// 0x80 an array. The branches below test a bit and then set those for the next round.
	unsigned allowed = (statement ? 0x1e : 0x0e) | (arrays ? 0x80 : 0);
	const char* c = cursor;

	auto fail = [&](const char* message, const char* at) -> Expression* {
		error(message, at);
		// Nodes on the stack all hang from stack[0], so one delete frees them. A node not linked
		// yet has to be deleted by the branch that holds it.
		if(top >= 0) delete stack[0];
		return nullptr;
	};
	// Counts a new node against the height budget
	auto count = [&]() {
		++guard.nodes;
		return ++m_height <= MAX_HEIGHT;
	};
	auto push = [&](Expression* node) {
		if(top + 1 >= STACK_SIZE) return false;
		stack[++top] = node;
		return true;
	};

	while(true) {
		c = skipWhitespace(c);
		if(!*c || *c == ')' || *c == ']' || *c == ',' || *c == ':' || *c == ';' || *c == '}') break;
		// A comment ends the expression, and the caller passes it with skipSpace.
		if(c[0] == '/' && (c[1] == '/' || c[1] == '*')) break;
		const char* at = c;

		Expression::Operand operand;
		// Literals are tried before signs and brackets, so -5 is one number and (1, 2) a vector.
		// After a name 0x04 is off, which makes "a -5" a subtraction.
		if((allowed & 0x04) && readLiteral(c, operand)) {
			allowed = 0x01;
		}
		else if((allowed & 0x20) && strncmp(c, "function", 8) == 0 && !isIdentifier(c[8])) {
			Function* f = parseFunction(c);
			if(!f) return fail("Invalid function", c);
			operand.kind = Expression::LITERAL;
			operand.literal = new Variable();
			*operand.literal = f;
			allowed = 0;
		}
		else if((allowed & 0x04) && isIdentifierStart(*c)) {
			parseNameOperand(c, operand);
			// 0x10 outlives a name only if it was set before it: a = 1 passes, but in a + b = c
			// the '+' has cleared it and the '=' is refused.
			allowed = 0x41 | (allowed & 0x90);
		}
		else if((allowed & 0x10) && parseAppend(c)) {
			// Comes before the suffix branch, which would take the same '[' for an index and fail
			// on finding nothing inside.
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", at);
			reduce(stack, top, holder, new Expression(Expression::APPEND), 2);
			allowed = 0xbe;
			continue;
		}
		else if((allowed & 0x40) && (*c == '.' || *c == '[' || *c == '(')) {
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", at);
			Expression* node;
			// '.' and '[' leave allowed as it is, so suffixes chain as in a[0].b[1] and the result
			// can still be assigned to. A dotted name without gaps was already read whole by
			// parseNameOperand.
			int strength = 17;
			if(*c == '.') {
				++c;
				unsigned* path = parsePath(c);
				if(!path) return fail("Expected variable name", c);
				node = new Expression(Expression::MEMBER);
				node->right.kind = Expression::PATH;
				node->right.path = path;
			}
			else if(*c == '[') {
				++c;
				Expression* inner = parseExpression(c, false, false);
				if(!inner) return fail("Invalid subtext", c);
				c = skipSpace(c);
				if(*c != ']') { delete inner; return fail("Expected ']'", c); }
				++c;
				node = new Expression(Expression::INDEX);
				node->right.kind = Expression::NODE;
				node->right.node = inner;
			}
			else {
				++c;
				ArgumentList* arguments = new ArgumentList();
				if(!parseArguments(c, arguments)) { delete arguments; return fail("-", c); }
				node = new Expression(Expression::CALL);
				node->right.kind = Expression::ARGUMENTS;
				node->right.arguments = arguments;
				strength = Expression::CALL;
				// The result of a call can't be assigned to: f(x) = 1 is refused, and so is f(x).y
				// = 1, as no suffix sets the bit again.
				allowed &= ~0x10u;
			}
			reduce(stack, top, holder, node, strength);
			continue;
		}
		else if((allowed & 0x08) && *c == '{') {
			Block* block = parseBlock(c, true, false, true);
			if(!block) {
				if(m_failed) return fail("", c);
				break;
			}
			// Marks just a block directly to the right of '='. One inside a conditional's branch
			// or an argument is read by a nested call with its own stack, and isn't marked by this
			// assignment.
			if(top >= 0 && stack[top]->op == Expression::ASSIGN) block->isolated = true;
			operand.kind = Expression::NODE;
			operand.node = block;
			allowed = 0;
		}
		else if((allowed & 0x80) && *c == '[') {
			ArrayBlock* array = parseArray(c);
			if(!array) return fail("", c);
			operand.kind = Expression::NODE;
			operand.node = array;
			allowed = 0x01;
		}
		else if(*c == '(') {
			++c;
			Expression* inner = parseExpression(c, statement, false);
			if(!inner) return fail("-", c);
			c = skipSpace(c);
			if(*c != ')') { delete inner; return fail("Missing ')'", c); }
			++c;
			operand.kind = Expression::NODE;
			operand.node = inner;
			allowed = 0x01;
		}
		else if((allowed & 0x01) && *c == '?') {
			++c;
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", at);
			// Both branches are parses of their own. The first stops at the ':' and the second
			// takes the rest, so a ? b : c ? d : e nests to the right. Neither belongs to the tree
			// until the node exists, hence the deletes on failure.
			Expression* first = parseExpression(c, false, true);
			if(!first) return fail("Unexpected ?", c);
			c = skipSpace(c);
			if(*c != ':') { delete first; return fail("Expected a ':'", c); }
			++c;
			Expression* second = parseExpression(c, false, true);
			if(!second) { delete first; return fail("Expected expression", c); }
			Conditional* node = new Conditional();
			node->right.kind = Expression::NODE;
			node->right.node = first;
			node->third.kind = Expression::NODE;
			node->third.node = second;
			reduce(stack, top, holder, node, 1);
			allowed = 0;
			continue;
		}
		else if((allowed & 0x02) && (*c == '-' || (*c == '!' && c[1] != '='))) {
			if(!count()) return fail("Expression too complex", at);
			Expression* node = new Expression(*c == '-' ? Expression::NEGATE : Expression::NOT);
			++c;
			if(top < 0) stack[++top] = node;
			else {
				// The node is linked before it is pushed, so that if the push fails, the tree
				// deleted by fail includes it.
				Expression::Operand& target = stack[top]->right;
				target.clear();
				target.kind = Expression::NODE;
				target.node = node;
				if(!push(node)) return fail("Expression too complex", at);
			}
			// A second sign can't follow the first: "- -a" ends in "Unexpected operator".
			allowed = 0x04;
			continue;
		}
		else {
			int op = parseOperator(c);
			if(!op) break;
			if(op == Expression::ASSIGN && !(allowed & 0x10)) return fail("Unexpected '='", c);
			if(!(allowed & 0x01)) return fail("Unexpected operator", c);
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", c);
			reduce(stack, top, holder, new Expression(op), op);
			// One assignment per statement: "a = b = c" would store into a temporary and change nothing
			if(op == Expression::ASSIGN) allowed = 0xae;
			else if(op == Expression::ADD || op == Expression::MULTIPLY) allowed = 0x86;
			else allowed = 0x06;
			continue;
		}

		// An operand: the right side of the top node, or held until a node takes it
		if(top >= 0) stack[top]->right.take(operand);
		else if(holder.kind == Expression::NONE) holder.take(operand);
	}
	cursor = c;
	if(top >= 0) return stack[0];
	if(holder.kind == Expression::NONE) return nullptr;
	// A lone node needs no holder around it
	if(holder.kind == Expression::NODE) {
		Expression* node = holder.node;
		holder.kind = Expression::NONE;
		holder.node = nullptr;
		return node;
	}
	// A lone value or name is no node by itself, so HOLD wraps it to give the caller an
	// Expression.
	Expression* root = new Expression(Expression::HOLD);
	root->left.take(holder);
	return root;
}

// Reads up to and past the ')'. Commas are optional, so f(a b) passes two arguments, and one may
// trail. Once MAX_ARGUMENTS are read, anything but ')' is an error. On failure the list is still
// the caller's to delete.
bool Parser::parseArguments(const char*& c, ArgumentList* list) {
	while(true) {
		c = skipSpace(c);
		if(*c == ')' || (int)list->arguments.size() == ArgumentList::MAX_ARGUMENTS) break;
		Expression* argument = parseExpression(c, false, true);
		if(!argument) return false;
		list->arguments.push_back(argument);
		c = skipSpace(c);
		if(*c == ',') ++c;
	}
	c = skipSpace(c);
	if(*c != ')') {
		error("Missing ')'", c);
		return false;
	}
	++c;
	return true;
}

// Starts on the '[' and ends past the ']'. Unlike arguments, elements need a comma between them
// and an element after each comma: [] and [1, 2] are read, [1 2] and [1, ] are errors. Null comes
// with m_failed set.
ArrayBlock* Parser::parseArray(const char*& c) {
	ArrayBlock* array = new ArrayBlock();
	array->ownScope = true;
	array->statements.reserve(4);
	++c;
	c = skipSpace(c);
	if(*c == ']') {
		++c;
		return array;
	}
	while(true) {
		Expression* element = parseExpression(c, false, true);
		if(!element) {
			error("Expected expression", c);
			delete array;
			return nullptr;
		}
		array->statements.push_back(element);
		c = skipSpace(c);
		if(*c == ']') { ++c; return array; }
		if(*c != ',') {
			error("Expected ]", c);
			delete array;
			return nullptr;
		}
		c = skipSpace(c + 1);
	}
}

// Reads statements until the text or a '}' ends them. With braces, null while m_failed is unset
// means that there was no '{'. Without braces, an error met among the statements still gives a
// block holding those read before it, so a block alone is no proof of success.
Block* Parser::parseBlock(const char*& cursor, bool statement, bool keywords, bool braces) {
	if(m_failed) return nullptr;
	struct Guard { Parser& p; ~Guard() { p.leave(); } } guard { *this };
	if(!enter(cursor)) return nullptr;
	const char* c = skipSpace(cursor);
	if(braces) {
		if(*c != '{') return nullptr;
		++c;
	}
	Block* block = new Block();
	block->ownScope = true;
	block->statements.reserve(8);
	int exit = Block::EXIT_NONE;
	bool returning = false;
	while(true) {
		// Semicolons are skipped like space, so they are optional between statements and a run of
		// them does no harm.
		do c = skipSpace(c); while(*c == ';' && ++c);
		if(!*c || *c == '}') break;
		if(keywords && exit == Block::EXIT_NONE) {
			if(matchKeyword(c, "continue")) { exit = Block::EXIT_CONTINUE; continue; }
			if(matchKeyword(c, "return")) { exit = Block::EXIT_RETURN; returning = true; continue; }
			if(matchKeyword(c, "break")) { exit = Block::EXIT_BREAK; continue; }
			if(matchKeyword(c, "halt")) { exit = Block::EXIT_HALT; continue; }
		}
		const char* at = c;
		Expression* e = parseExpression(c, statement, false);
		if(!e) {
			// Text that starts no statement must not silently end the list
			if(!m_failed && !braces) {
				// A damaged file's byte is shown escaped, never raw
				error(base::String::format("Unexpected character '%s'", base::String::excerpt(at, 1).str()).str(), at);
			}
			break;
		}
		// After an exit word the rest is still parsed, to find its errors and its end, but then
		// dropped: in "break; x = 1" the assignment is deleted. Only return keeps the one
		// expression that follows it.
		if(exit == Block::EXIT_NONE || returning) {
			block->statements.push_back(e);
			returning = false;
		}
		else delete e;
	}
	if(braces) {
		c = skipSpace(c);
		if(m_failed || *c != '}') {
			error("Missing '}'", c);
			delete block;
			return nullptr;
		}
		++c;
	}
	else if(!m_failed && *c == '}') {
		error("Unexpected character '}'", c);
	}
	block->exitCode = exit;
	cursor = c;
	return block;
}

Function* Parser::parseFunction(const char*& cursor) {
	if(m_failed) return nullptr;
	const char* c = cursor;
	if(!matchKeyword(c, "function")) return nullptr;
	// Stays quiet if something deeper has already failed, and sets m_failed itself because it
	// doesn't go through error.
	auto fail = [&](const char* message) -> Function* {
		if(!m_failed) base::print("%s", base::Plain(message));
		m_failed = true;
		return nullptr;
	};
	while(*c == ' ' || *c == '\t') ++c;
	if(*c != '(') return fail("Error: Function expects parameter list\n");
	++c;
	std::vector<unsigned> parameters;
	while(true) {
		c = skipWhitespace(c);
		if(*c == ')') { ++c; break; }
		if(!isIdentifierStart(*c)) return fail("Error: Expected parameter name\n");
		if(parameters.size() == Function::MAX_PARAMETERS) return fail("Error: unction has too many arguments");
		const char* s = c;
		while(isIdentifier(*c)) ++c;
		parameters.push_back(nameId(s, c - s));
		c = skipWhitespace(c);
		if(*c == ',') { ++c; continue; }
		if(*c == ')') { ++c; break; }
		return fail("Error: Expected ')'\n");
	}
	c = skipWhitespace(c);
	// Exit words are matched in a function's own braces. Blocks met inside expressions are read
	// with keywords off.
	Block* body = parseBlock(c, true, true, true);
	if(!body) return fail("Error: Expected block\n");
	Function* function = new Function();
	// The swap hands the statements to the function, so deleting body frees just the emptied
	// block.
	function->statements.swap(body->statements);
	function->exitCode = body->exitCode;
	function->parameters = parameters;
	delete body;
	cursor = c;
	return function;
}

// ---- Entry points ----------------------------------------------------------

Block* parseBlock(const char* source, const char*& cursor, bool statement, bool keywords, bool braces) {
	Parser parser(source);
	return parser.guard([&] { return parser.parseBlock(cursor, statement, keywords, braces); });
}

Expression* parseExpression(const char* source, const char*& cursor, bool statement, bool arrays) {
	Parser parser(source);
	return parser.guard([&] { return parser.parseExpression(cursor, statement, arrays); });
}

Function* parseFunction(const char* source, const char*& cursor) {
	Parser parser(source);
	return parser.guard([&] { return parser.parseFunction(cursor); });
}

// Reads one expression from the start of the text; what follows it isn't looked at.
Expression* compileExpression(const char* text, bool statement) {
	if(!text) return nullptr;
	const char* cursor = text;
	return parseExpression(text, cursor, statement, false);
}

Function* compileFunction(const char* text) {
	if(!text) return nullptr;
	// parseFunction wants its keyword right at the cursor, so leading space and comments are
	// passed here.
	const char* cursor = skipSpace(text);
	return parseFunction(text, cursor);
}

// Makes a function from a body without braces. Exit words aren't matched in it, and exitCode is
// fixed here instead of taken from the body. A null source gives a function with parameters and no
// statements.
Function::Function(const char* source, const std::vector<const char*>& names) {
	exitCode = EXIT_RETURN;
	for(const char* name: names) parameters.push_back(VariableName::intern(name));
	if(!source) return;
	const char* cursor = source;
	Block* body = script::parseBlock(source, cursor, true, false, false);
	if(!body) return;
	statements.swap(body->statements);
	delete body;
}

}
