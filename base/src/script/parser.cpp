#include <base/script/parser.h>
#include "parserstate.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifier(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char* skipWhitespace(const char* c) {
	while(isSpace(*c)) ++c;
	return c;
}

// A decimal number as strtod reads it
bool parseNumber(const char*& cursor, float& value) {
	if(*cursor != '-' && !(*cursor >= '0' && *cursor <= '9')) return false;
	char* end;
	double v = strtod(cursor, &end);
	if(end == cursor) return false;
	value = (float)v;
	cursor = end;
	return true;
}

// Ids of a dotted path, ended by INVALID; null when no identifier is at the cursor
unsigned* parsePath(const char*& cursor) {
	if(!isIdentifierStart(*cursor)) return nullptr;
	std::vector<unsigned> ids;
	const char* c = cursor;
	while(true) {
		const char* s = c;
		while(isIdentifier(*c)) ++c;
		ids.push_back(VariableName::intern(s, c - s));
		if(c[0] != '.' || !isIdentifierStart(c[1])) break;
		++c;
	}
	cursor = c;
	unsigned* path = new unsigned[ids.size() + 1];
	memcpy(path, ids.data(), ids.size() * sizeof(unsigned));
	path[ids.size()] = VariableName::INVALID;
	return path;
}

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

int parseOperator(const char*& c) {
	struct { const char* text; int op; } operators[] = {
		{ "!=", Expression::NOT_EQUAL }, { "&&", Expression::AND }, { "*", Expression::MULTIPLY },
		{ "+", Expression::ADD }, { "-", Expression::SUBTRACT }, { "/", Expression::DIVIDE },
		{ "<=", Expression::LESS_EQUAL }, { "<", Expression::LESS }, { "==", Expression::EQUAL },
		{ "=", Expression::ASSIGN }, { ">=", Expression::GREATER_EQUAL }, { ">", Expression::GREATER },
		{ "||", Expression::OR }
	};
	for(auto& o: operators) {
		size_t n = strlen(o.text);
		if(strncmp(c, o.text, n) == 0) {
			c += n;
			return o.op;
		}
	}
	return 0;
}

// Places a node of the given strength on the expression stack
void reduce(Expression** stack, int& top, Expression* node, int strength) {
	if(top >= 0 && stack[top]->op == Expression::HOLD) {
		node->left.take(stack[top]->left);
		delete stack[top];
		stack[top] = node;
		return;
	}
	while(top >= 0 && stack[top]->op >= strength) --top;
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

bool matchKeyword(const char*& cursor, const char* word) {
	size_t n = strlen(word);
	if(strncmp(cursor, word, n) != 0 || isIdentifier(cursor[n])) return false;
	cursor += n;
	return true;
}

Variable* parseLiteral(const char*& cursor) {
	const char* c = cursor;
	if(*c == '"' || *c == '\'') {
		char quote = *c++;
		std::vector<char> text;
		for(; *c && *c != quote; ++c) {
			if(*c == '\\') {
				// Escaped quotes let any printed string read back whole
				char next = c[1];
				if(next == 'n') { text.push_back('\n'); ++c; continue; }
				if(next == 't') { text.push_back('\t'); ++c; continue; }
				if(next == '\\' || next == quote) { text.push_back(next); ++c; continue; }
			}
			text.push_back(*c);
		}
		if(*c != quote) return nullptr;
		text.push_back(0);
		cursor = c + 1;
		return new Variable(text.data());
	}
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
		if(n < 2 || *c != ')') return nullptr;
		cursor = c + 1;
		Variable* result = new Variable();
		if(n == 2) *result = vec2(v[0], v[1]);
		else if(n == 3) *result = vec3(v[0], v[1], v[2]);
		else *result = vec4(v[0], v[1], v[2], v[3]);
		return result;
	}
	if((c[0] == '0' && c[1] == 'x') || c[0] == '#') {
		const char* digits = c + (c[0] == '#' ? 1 : 2);
		if(isHex(*digits)) {
			char* end;
			unsigned long long v = strtoull(digits, &end, 16);
			cursor = end;
			return new Variable((unsigned)v);
		}
		if(c[0] == '#') return nullptr;
	}
	float number;
	if(parseNumber(c, number)) {
		cursor = c;
		return new Variable(number);
	}
	if(matchKeyword(c, "true") || matchKeyword(c, "True")) { cursor = c; return new Variable(true); }
	if(matchKeyword(c, "false") || matchKeyword(c, "False")) { cursor = c; return new Variable(false); }
	return nullptr;
}

// ---- Parser ----------------------------------------------------------------

void Parser::error(const char* message, const char* at) {
	if(m_failed) return;
	int line = 0;
	for(const char* c = m_source + 1; c < at; ++c) if(*c == '\n') ++line;
	printf("Error: %s on line %d\n", message, line);
	m_failed = true;
}

bool Parser::enter(const char* at) {
	++m_nesting;
	++m_height;
	if(m_nesting > MAX_NESTING || m_height > MAX_HEIGHT) {
		error("Script nested too deeply", at);
		return false;
	}
	return true;
}

Expression* Parser::parseExpression(const char*& cursor, bool statement, bool arrays) {
	if(m_failed || !*cursor) return nullptr;
	struct Guard {
		Parser& p; int nodes = 0;
		~Guard() { p.leave(); p.m_height -= nodes; }
	} guard { *this };
	if(!enter(cursor)) return nullptr;

	Expression* stack[STACK_SIZE];
	int top = -1;
	unsigned allowed = (statement ? 0x1e : 0x0e) | (arrays ? 0x80 : 0);
	const char* c = cursor;

	auto fail = [&](const char* message, const char* at) -> Expression* {
		error(message, at);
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
		if(!*c || strchr(")],:;}", *c)) break;
		if(c[0] == '/' && (c[1] == '/' || c[1] == '*')) break;
		const char* at = c;

		Expression::Operand operand;
		Variable* literal;
		if((allowed & 0x04) && (literal = parseLiteral(c))) {
			operand.kind = Expression::LITERAL;
			operand.literal = literal;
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
			unsigned* path = parsePath(c);
			if(path[1] == VariableName::INVALID) {
				operand.kind = Expression::NAME;
				operand.id = path[0];
				delete [] path;
			}
			else {
				operand.kind = Expression::PATH;
				operand.path = path;
			}
			allowed = 0x41 | (allowed & 0x90);
		}
		else if((allowed & 0x10) && parseAppend(c)) {
			if(!count()) return fail("Expression too complex", at);
			if(top + 1 >= STACK_SIZE) return fail("Expression too complex", at);
			if(top < 0) { stack[0] = new Expression(Expression::HOLD); top = 0; }
			reduce(stack, top, new Expression(Expression::APPEND), 2);
			allowed = 0xbe;
			continue;
		}
		else if((allowed & 0x40) && (*c == '.' || *c == '[' || *c == '(')) {
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", at);
			Expression* node;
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
				allowed &= ~0x10u;
			}
			reduce(stack, top, node, strength);
			continue;
		}
		else if((allowed & 0x08) && *c == '{') {
			Block* block = parseBlock(c, true, false, true);
			if(!block) {
				if(m_failed) return fail("", c);
				break;
			}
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
			reduce(stack, top, node, 1);
			allowed = 0;
			continue;
		}
		else if((allowed & 0x02) && (*c == '-' || (*c == '!' && c[1] != '='))) {
			if(!count()) return fail("Expression too complex", at);
			Expression* node = new Expression(*c == '-' ? Expression::NEGATE : Expression::NOT);
			++c;
			if(top < 0) stack[++top] = node;
			else {
				Expression::Operand& target = stack[top]->right;
				target.clear();
				target.kind = Expression::NODE;
				target.node = node;
				if(!push(node)) return fail("Expression too complex", at);
			}
			allowed = 0x04;
			continue;
		}
		else {
			int op = parseOperator(c);
			if(!op) break;
			if(op == Expression::ASSIGN && !(allowed & 0x10)) return fail("Unexpected '='", c);
			if(!(allowed & 0x01)) return fail("Unexpected operator", c);
			if(!count() || top + 1 >= STACK_SIZE) return fail("Expression too complex", c);
			reduce(stack, top, new Expression(op), op);
			if(op == Expression::ASSIGN) allowed = 0xae | (allowed & 0x10);
			else if(op == Expression::ADD || op == Expression::MULTIPLY) allowed = 0x86;
			else allowed = 0x06;
			continue;
		}

		// An operand: the right side of the top node, or held by a new root
		if(top >= 0) stack[top]->right.take(operand);
		else {
			if(!count()) return fail("Expression too complex", at);
			Expression* holder = new Expression(Expression::HOLD);
			holder->left.take(operand);
			stack[++top] = holder;
		}
	}
	cursor = c;
	return top >= 0 ? stack[0] : nullptr;
}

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

ArrayBlock* Parser::parseArray(const char*& c) {
	ArrayBlock* array = new ArrayBlock();
	array->ownScope = true;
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
	int exit = Block::EXIT_NONE;
	bool returning = false;
	while(true) {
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
				char message[40];
				snprintf(message, sizeof(message), "Unexpected character '%c'", *at);
				error(message, at);
			}
			break;
		}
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
	auto fail = [&](const char* message) -> Function* {
		if(!m_failed) printf("%s", message);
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
		parameters.push_back(VariableName::intern(s, c - s));
		c = skipWhitespace(c);
		if(*c == ',') { ++c; continue; }
		if(*c == ')') { ++c; break; }
		return fail("Error: Expected ')'\n");
	}
	c = skipWhitespace(c);
	Block* body = parseBlock(c, true, true, true);
	if(!body) return fail("Error: Expected block\n");
	Function* function = new Function();
	function->statements.swap(body->statements);
	function->exitCode = body->exitCode;
	function->parameters = parameters;
	delete body;
	cursor = c;
	return function;
}

// ---- Entry points ----------------------------------------------------------

Block* parseBlock(const char* source, const char*& cursor, bool statement, bool keywords, bool braces) {
	return Parser(source).parseBlock(cursor, statement, keywords, braces);
}

Expression* parseExpression(const char* source, const char*& cursor, bool statement, bool arrays) {
	return Parser(source).parseExpression(cursor, statement, arrays);
}

Function* parseFunction(const char* source, const char*& cursor) {
	return Parser(source).parseFunction(cursor);
}

Expression* compileExpression(const char* text, bool statement) {
	if(!text) return nullptr;
	const char* cursor = text;
	return parseExpression(text, cursor, statement, false);
}

Function* compileFunction(const char* text) {
	if(!text) return nullptr;
	const char* cursor = skipSpace(text);
	return parseFunction(text, cursor);
}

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
