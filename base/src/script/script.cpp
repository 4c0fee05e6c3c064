#include <base/script/script.h>
#include <base/script/expression.h>
#include <base/script/context.h>
#include "parserstate.h"
#include <base/clock.h>
#include <base/print.h>
#include <cstdio>

namespace script {

Script::~Script() {
	delete m_root;
}

bool Script::compile(const char* text) {
	delete m_root;
	m_root = nullptr;
	m_errorLine = -1;
	if(!text) return false;
	// The parse counts its nodes and names as a run counts what it makes: past the budget, or without
	// memory, it stops, saying so, and the text has no statements to run
	Context parse;
	Parser parser(text);
	const char* cursor = text;
	m_root = parser.guard([&] {
		Block* root = parser.parseBlock(cursor, true, false, false);
		return root ? root : new Block();
	});
	if(m_root) m_root->ownScope = false;
	m_errorLine = parser.errorLine();
	return !parser.failed();
}

bool Script::run(Variable& root, base::Clock* clock) const {
	if(!m_root) return false;
	if(&root == &Variable::nullValue() || !root.makeObject()) {
		printf("Script Error: Invalid context");
		return false;
	}
	bool whole;
	{
		Context context(root);
		// A definition or particle file that recurses without end would hold the program at its start
		base::Clock* time = clock ? clock : base::Clock::system();
		context.setDeadline(time, time->counter() + RUN_SECONDS * time->frequency());
		Context::guard([&] { m_root->evaluate(context); });
		whole = !context.getStop();
		if(context.getStop() == Context::STOPPED_LATE) base::print("Error: Script stopped after %d seconds\n", RUN_SECONDS);
	}
	// What the script left holding only itself goes now, while nothing points into it
	Variable::collectCycles();
	return whole;
}

}
