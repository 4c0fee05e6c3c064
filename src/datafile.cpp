#include "datafile.h"
#include <base/file.h>
#include <base/script/script.h>
#include <base/script/variable.h>
#include <cstdio>

bool loadDataFile(script::Variable& data, const char* path) {
	base::File file(path, base::File::READ_ALL);
	if(!file.data()) {
		printf("Error: Failed to read %s\n", path);
		return false;
	}
	script::Script script;
	bool compiled = script.compile(file.data());
	// The parser's message gives the line; this one gives the file
	if(!compiled) printf("Error: %s: read only up to its first error\n", path);
	return script.run(data) && compiled;
}
