#pragma once

#include "printed.h"

#include <base/script/variable.h>
#include <base/script/script.h>
#include <base/script/expression.h>
#include <base/script/context.h>
#include <base/script/parser.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// Runs script text into a fresh root and returns the root
inline script::Variable runScript(const char* text, bool* compiled = nullptr) {
	script::Script s;
	bool ok = s.compile(text);
	if(compiled) *compiled = ok;
	script::Variable root;
	s.run(root);
	return root;
}

// Evaluates one expression against a root and returns its value
inline script::Variable evaluate(const char* text, script::Variable& root) {
	script::Expression* e = script::compileExpression(text, true);
	if(!e) return script::Variable();
	script::Context context(root);
	script::Variable result = e->evaluate(context);
	delete e;
	return result;
}

inline script::Variable evaluate(const char* text) {
	script::Variable root;
	root.makeObject();
	return evaluate(text, root);
}

// A value on one line, members three deep, strings quoted
inline std::string show(const script::Variable& v) { return v.toString(3, true, false).str(); }

// Structural equality: objects by members (any order), arrays by elements
inline bool sameValue(const script::Variable& a, const script::Variable& b) {
	if(a.getType() != b.getType()) return false;
	if(a.isNull()) return true;
	if(a.isObject()) {
		if(a.size() != b.size()) return false;
		for(const script::Variable::Entry& e: a) {
			if(!b.has(e.id) || !sameValue(*e.value, b.get(e.id))) return false;
		}
		return true;
	}
	if(a.isArray()) {
		if(a.size() != b.size()) return false;
		for(unsigned i = 0; i < a.size(); ++i) if(!sameValue(a.get(i), b.get(i))) return false;
		return true;
	}
	return a == b;
}

// A stop flag set while its object lives, as the game sets the signal handler's
struct StopFlag {
	volatile sig_atomic_t raised = 0;
	StopFlag() { script::Context::setStopFlag(&raised); }
	~StopFlag() { script::Context::setStopFlag(nullptr); }
};

// The budget of runs begun while it lives
struct RunBudget {
	explicit RunBudget(size_t bytes) { script::Context::setBudget(bytes); }
	~RunBudget() { script::Context::setBudget(0); }
};

// Script texts allocated while it lives are counted, and fail once more than limit bytes would have been given
struct TextAllocations {
	static inline size_t given = 0, limit = SIZE_MAX;
	static inline int failures = 0;
	explicit TextAllocations(size_t most = SIZE_MAX) {
		given = 0;
		limit = most;
		failures = 0;
		script::Variable::setTextAllocator(allocate);
	}
	~TextAllocations() { script::Variable::setTextAllocator(nullptr); }
	static void* allocate(size_t bytes) {
		if(bytes > limit - given) {
			++failures;
			return nullptr;
		}
		given += bytes;
		return malloc(bytes);
	}
};
