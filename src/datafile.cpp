#include "datafile.h"
#include <base/file.h>
#include <base/script/script.h>
#include <base/script/variable.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// A number key of a definition and the values the game's rules work with
struct Range {
	const char* key;
	double minimum, maximum;
	double fallback;	// used for values that are not numbers at all, or below the minimum when set
	bool fallbackBelow;
};

// Ships: a hull at or below 0 starts sunk; sailors (crew + bonus) scale speed, reload and turning by
// 1 + 0.1 x sailors, so a negative bonus sails backwards and a huge one overflows
const Range shipRanges[] = {
	{ "health", 0, 10000, 10, true },
	{ "bonus", 0, 100, 0, false },
};
// Items: negative prices would pay the buyer
const Range itemRanges[] = {
	{ "cost", 0, 1e9, 0, false },
	{ "sell", 0, 1e9, 0, false },
};

void checkMembers(script::Variable& group, const char* groupName, const Range* ranges, size_t count, const char* path) {
	if(!group.isObject()) return;
	for(script::Variable::iterator i = group.begin(); i != group.end(); ++i) {
		script::Variable& definition = *i->value;
		if(!i->name || !definition.isObject()) continue;
		for(size_t r = 0; r < count; ++r) {
			const Range& range = ranges[r];
			script::Variable& value = definition.get(range.key);
			if(value.isNull()) continue;
			double v = value.toDouble();
			double used = v;
			if(!value.isNumber() || !std::isfinite(v)) used = range.fallback;
			else if(v < range.minimum) used = range.fallbackBelow ? range.fallback : range.minimum;
			else if(v > range.maximum) used = range.maximum;
			else continue;
			if(value.isNumber()) {
				// Whole numbers as written; others as short as they go
				char text[32];
				if(v == floor(v) && fabs(v) < 1e15) snprintf(text, sizeof(text), "%.0f", v);
				else snprintf(text, sizeof(text), "%g", v);
				printf("Warning: %s: %s.%s.%s = %s is outside %g to %g; %g used\n", path, groupName, i->name, range.key, text,
				       range.minimum, range.maximum, used);
			} else {
				base::String text = value.toString(1, true, false);
				printf("Warning: %s: %s.%s.%s = %s is not a number; %g used\n", path, groupName, i->name, range.key, text.str(), used);
			}
			value = (float)used;
		}
	}
}

bool isBlank(const char* text) {
	for(; *text; ++text) {
		if(!strchr(" \t\r\n", *text)) return false;
	}
	return true;
}

}

void checkDefinitions(script::Variable& data, const char* path) {
	checkMembers(data.get("ships"), "ships", shipRanges, sizeof(shipRanges) / sizeof(*shipRanges), path);
	checkMembers(data.get("items"), "items", itemRanges, sizeof(itemRanges) / sizeof(*itemRanges), path);
}

bool loadDataFile(script::Variable& data, const char* path) {
	base::File file(path, base::File::READ_ALL);
	if(!file.data()) {
		printf("Error: Failed to read %s\n", path);
		return false;
	}
	if(isBlank(file.data())) {
		printf("Warning: %s is empty: it defines nothing\n", path);
		return false;
	}
	script::Script script;
	bool compiled = script.compile(file.data());
	// The parser's message gives the line; this one gives the file
	if(!compiled) printf("Error: %s: read only up to its first error\n", path);
	bool ran = script.run(data);
	checkDefinitions(data, path);
	return ran && compiled;
}
