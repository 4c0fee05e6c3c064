// Script text: statement lists as definition files use them, and single console lines
#include "fuzzsupport.h"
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
	// The value written out as text, as the console prints it: one level deep. Deeper, an array of
	// millions of elements each holding another such array prints terabytes, which nothing here does.
	root.toString(1, false, true);
	if(script::Expression* line = script::compileExpression(text.c_str(), true)) {
		script::Context context(root);
		line->evaluate(context);
		delete line;
	}
	fuzz::releaseScriptValues(root);
	return 0;
}
