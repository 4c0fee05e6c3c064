// Script text: statement lists as definition files use them, and single console lines
#include "fuzzsupport.h"
#include <cstdlib>
#include <base/script/context.h>
#include <base/script/expression.h>
#include <base/script/parser.h>
#include <base/script/script.h>
#include <base/script/variable.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text = fuzz::text(data, size);
	script::Variable root;
	{
		script::Script s;
		s.compile(text.c_str());
		s.run(root);
	}
	// The value written out as text at every depth, as the console prints it and as a writer quotes
	// it on one line. Whole, an array of millions of elements each holding another such array runs
	// to terabytes: the printer stops at a size, walking no further than the text it keeps.
	const size_t limit = 1 << 16;
	for(bool oneLine : { false, true }) {
		base::String printed = root.toString(script::Variable::MAX_DEPTH, oneLine, !oneLine, 0, limit);
		if(printed.length() > limit) abort();
	}
	if(script::Expression* line = script::compileExpression(text.c_str(), true)) {
		script::Context context(root);
		line->evaluate(context);
		delete line;
	}
	fuzz::releaseScriptValues(root);

	// The comment block a writer keeps above a file's new text holds nothing but comments, and a
	// statement on the line after it is read
	if(size_t kept = script::leadingComments(text.c_str())) {
		std::string header = text.substr(0, kept);
		if(kept > text.size() || *script::skipSpace(header.c_str())) abort();
		script::Variable after;
		script::Script s;
		s.compile((header + "\nkept_ = 7").c_str());
		s.run(after);
		if(after.get("kept_").toFloat() != 7) abort();
	}
	return 0;
}
