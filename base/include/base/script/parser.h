#pragma once

#include <cstddef>

namespace script {

class Block;
class Expression;
class Function;
class Variable;

/// Skips whitespace, "//" line comments and "/*" block comments
const char* skipSpace(const char* text);
/// The length of the comment block a text starts with: its lines that hold only comments and
/// whitespace, before the line of the first statement, or the whole text when it holds nothing else.
/// 0 when they hold no comment. A block comment left open ends the block before its line, as it
/// would take in anything written after it.
size_t leadingComments(const char* text);
/// Matches a whole word at the cursor and moves past it
bool matchKeyword(const char*& cursor, const char* word);
/// A literal value at the cursor (new), or null with the cursor unchanged
Variable* parseLiteral(const char*& cursor);

// Parsers over a text that starts at source; the cursor moves past what was read.
Block* parseBlock(const char* source, const char*& cursor, bool statement, bool keywords, bool braces);
Expression* parseExpression(const char* source, const char*& cursor, bool statement, bool arrays);
Function* parseFunction(const char* source, const char*& cursor);

/// One expression (a console line); null when nothing was read
Expression* compileExpression(const char* text, bool statement);
/// A function literal at the start of a text
Function* compileFunction(const char* text);

}
