#include "datafile.h"
#include <base/file.h>
#include <base/print.h>
#include <base/script/script.h>
#include <base/script/variable.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// data/items.def as the game ships it (made by src/CMakeLists.txt)
extern const char SHIPPED_ITEMS[];

namespace {

/// What a number key may hold: a number, or also a vector of them
enum Shape {
	NUMBER,
	STACKS,	// a count, or a (minimum, maximum) range of counts
	CURVE,	// a number, or (from, to, start, end): from and to are the value, start and end distances
};

/// A number key of a definition and the values the game's rules work with
struct Range {
	const char* key;	// a member of the definition, or "group.member"
	double minimum, maximum;
	double fallback;	// used for values that are not numbers at all, or below the minimum when set
	bool fallbackBelow;
	Shape shape;
};

// Stacks asked for at once: a shop has 36 slots and a hold 16, so more never fit
const double MOST_STACKS = 1000;
// A curve's start and end lie within the archipelago and the sea around it
const Range curveDistance = { "", -1e6, 1e6, 0, false, NUMBER };

// Ships: a hull at or below 0 starts sunk; sailors (crew + bonus) scale speed, reload and turning by
// 1 + 0.1 x sailors, so a negative bonus sails backwards and a huge one overflows. Teams, cannons
// and spawn limits are counts a ship's int holds; a chance beyond a million would swallow the others'
// in the float sum that picks a class.
const Range shipRanges[] = {
	{ "health", 0, 10000, 10, true, NUMBER },
	{ "bonus", 0, 100, 0, false, NUMBER },
	{ "team", 0, 1000, 0, false, NUMBER },
	{ "cannons", 0, 100, 0, false, NUMBER },
	{ "aggro", 0, 1000, 0, false, NUMBER },
	{ "spawn.limit", 0, 100, 0, false, CURVE },
	{ "spawn.chance", 0, 1e6, 0, false, CURVE },
};
// A ship's hold: item key to stacks. A count that is no number at all gives one stack: the player's
// provisions written as a word would otherwise end the voyage on its first day
const Range holdRange = { "", 0, MOST_STACKS, 1, false, STACKS };
// Items: negative prices would pay the buyer; a stack's units times a shop's 36 slots, and their
// prices, stay far within an int
const Range itemRanges[] = {
	{ "capacity", 0, 1e6, 0, false, NUMBER },
	{ "cost", 0, 1e9, 0, false, NUMBER },
	{ "sell", 0, 1e9, 0, false, NUMBER },
	{ "quantity", 0, MOST_STACKS, 0, false, STACKS },
};
// Items the HUD and the day's rules count in units: a stack of 0 units counts as 1 whatever it holds,
// so the crew would eat nothing and a hold of gold show 1. A capacity that is no number at all takes
// the one the game ships with: a stack of one ration would starve the crew in a day or two.
struct Counted { const char* name; double capacity; };
const std::vector<Counted>& countedItems() {
	// The shipped capacities are read from data/items.def as it was built in, their one owner
	static const std::vector<Counted> counted = [] {
		script::Variable shipped;
		shipped.makeObject();
		script::Script script;
		if(script.compile(SHIPPED_ITEMS)) script.run(shipped);
		std::vector<Counted> items;
		for(const char* name : { "treasure", "food", "crew", "ammo", "cannon" }) {
			const script::Variable& capacity = shipped.find(base::String::format("items.%s.capacity", name));
			items.push_back(Counted{ name, capacity.isNumber() && capacity.toDouble() >= 1 ? capacity.toDouble() : 1 });
		}
		return items;
	}();
	return counted;
}

/// Whole numbers as written; others as short as they go
base::String numberText(double v) {
	if(v == floor(v) && fabs(v) < 1e15) return base::String::format("%.0f", v);
	return base::String::format("%g", v);
}

/// The number to use for v; false when v is in range and used as it is
bool bringIntoRange(double v, const Range& range, double& used) {
	used = v;
	if(!std::isfinite(v)) used = range.fallback;
	else if(v < range.minimum) used = range.fallbackBelow ? range.fallback : range.minimum;
	else if(v > range.maximum) used = range.maximum;
	else return false;
	return true;
}

/// Checks one value against its range and replaces it, with a warning, when the rules cannot use it.
/// A key that is absent is left to the rules; one set to a word the script does not know (nan, inf,
/// "plenty") holds null, which the rules would read as 0.
void checkValue(script::Variable* member, const Range& range, const char* path, const base::String& key) {
	if(!member) return;
	script::Variable& value = *member;
	if(value.isNumber()) {
		double v = value.toDouble(), used;
		if(!bringIntoRange(v, range, used)) return;
		if(std::isnan(v)) base::print("Warning: %s: %s = nan is not a number; %g used\n", base::Name(path), base::Name(key), used);
		else base::print("Warning: %s: %s = %s is outside %g to %g; %g used\n", base::Name(path), base::Name(key), base::Plain(numberText(v)),
		                 range.minimum, range.maximum, used);
		value = (float)used;
		return;
	}
	if(value.isVector() && range.shape != NUMBER) {
		int count = value.getType() == script::Variable::TYPE_VEC2 ? 2 : value.getType() == script::Variable::TYPE_VEC3 ? 3 : 4;
		vec4 v = value.toVec4();
		float* c = &v.x;
		float used[4] = { c[0], c[1], c[2], c[3] };
		const Range* outside = nullptr;
		for(int i = 0; i < count; ++i) {
			// Of a range only the minimum and maximum are read; of a curve, its value's two and two distances
			const Range& r = i < 2 ? range : range.shape == CURVE ? curveDistance : range;
			if(i >= 2 && range.shape == STACKS) break;
			double u;
			if(bringIntoRange(c[i], r, u)) {
				used[i] = (float)u;
				if(!outside) outside = &r;
			}
		}
		if(!outside) return;
		base::String was = "(", now = "(";
		for(int i = 0; i < count; ++i) {
			was += numberText(c[i]) + (i + 1 < count ? ", " : ")");
			now += numberText(used[i]) + (i + 1 < count ? ", " : ")");
		}
		base::print("Warning: %s: %s = %s is outside %g to %g; %s used\n", base::Name(path), base::Name(key), base::Plain(was), outside->minimum,
		            outside->maximum, base::Plain(now));
		if(count == 2) value = vec2(used[0], used[1]);
		else if(count == 3) value = vec3(used[0], used[1], used[2]);
		else value = vec4(used[0], used[1], used[2], used[3]);
		return;
	}
	base::String text = value.isNull() ? base::String("null (a name without a value)") : value.toString(1, true, false);
	base::print("Warning: %s: %s = %s is not a number; %g used\n", base::Name(path), base::Name(key), base::Name(text), range.fallback);
	value = (float)range.fallback;
}

/// The value of a "member" or "group.member" key; none when absent
script::Variable* memberOf(script::Variable& definition, const char* key) {
	const char* dot = strchr(key, '.');
	if(!dot) return definition.has(key) ? &definition.get(key) : nullptr;
	script::Variable& group = definition.get(base::String(key, dot - key).str());
	if(!group.isObject() || !group.has(dot + 1)) return nullptr;
	return &group.get(dot + 1);
}

void checkMembers(script::Variable& group, const char* groupName, const Range* ranges, size_t count, const char* path) {
	if(!group.isObject()) return;
	for(script::Variable::iterator i = group.begin(); i != group.end(); ++i) {
		script::Variable& definition = *i->value;
		if(!i->name || !definition.isObject()) continue;
		const Counted* counted = nullptr;
		if(!strcmp(groupName, "items")) {
			for(const Counted& c : countedItems()) counted = !strcmp(c.name, i->name) ? &c : counted;
		}
		const Range countedCapacity = { "capacity", 1, 1e6, counted ? counted->capacity : 1, false, NUMBER };
		for(size_t r = 0; r < count; ++r) {
			const Range& range = counted && !strcmp(ranges[r].key, "capacity") ? countedCapacity : ranges[r];
			checkValue(memberOf(definition, range.key), range, path, base::String::format("%s.%s.%s", groupName, i->name, range.key));
		}
		if(!strcmp(groupName, "ships")) {
			script::Variable& hold = definition.get("hold");
			if(!hold.isObject()) continue;
			for(script::Variable::iterator s = hold.begin(); s != hold.end(); ++s) {
				if(s->name) checkValue(s->value, holdRange, path, base::String::format("ships.%s.hold.%s", i->name, s->name));
			}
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

namespace fileFault {
base::String unreadable(const char* why) { return base::String::format("cannot be read (%s)", why); }
base::String empty() { return "is empty"; }
base::String notText(int line) { return base::String::format("is damaged: it is not text (a 0 byte on line %d)", line); }
base::String stopsAt(int line) { return base::String::format("is damaged: it stops at an error on line %d", line); }
base::String runStopped() { return "was not read whole: its run stopped"; }
base::String tooLarge(int64_t most) { return base::String::format("is larger than %s: it was not read", base::File::sizeText(most).str()); }
}

void checkDefinitions(script::Variable& data, const char* path) {
	checkMembers(data.get("ships"), "ships", shipRanges, sizeof(shipRanges) / sizeof(*shipRanges), path);
	checkMembers(data.get("items"), "items", itemRanges, sizeof(itemRanges) / sizeof(*itemRanges), path);
}

bool loadDataFile(script::Variable& data, const char* path, base::String* reason) {
	base::String problem;
	bool loaded = false;
	// Past the bound of data files it is not read at all: the file says so, naming it and the bound
	base::File file(path, base::File::READ_ALL, true, base::File::DATA_BYTES);
	const char* text = file.data();
	// The script text ends at a 0 byte, which text never holds: what follows it would go unread unseen
	const char* zero = text ? (const char*)memchr(text, 0, file.size()) : nullptr;
	if(file.tooLarge()) problem = fileFault::tooLarge(base::File::DATA_BYTES);
	else if(!text) {
		base::print("Error: Failed to read %s\n", base::Name(path));
		problem = fileFault::unreadable(file.reason());
	}
	else if(!zero && isBlank(text)) {
		base::print("Warning: %s is empty: it defines nothing\n", base::Name(path));
		problem = fileFault::empty();
	}
	else {
		script::Script script;
		bool compiled = script.compile(text);
		// The parser's message gives the line; this one gives the file
		if(!compiled) {
			base::print("Error: %s: read only up to its first error\n", base::Name(path));
			problem = fileFault::stopsAt(script.getErrorLine());
		}
		else if(zero) {
			int line = base::File::sayZeroByte(path, text, (size_t)file.size());
			problem = fileFault::notText(line);
		}
		bool ran = script.run(data);
		// The line that stopped it says why, not which file: this one does
		if(!ran && problem.empty()) {
			problem = fileFault::runStopped();
			base::print("Error: %s %s\n", base::Name(path), base::Plain(problem));
		}
		checkDefinitions(data, path);
		loaded = ran && problem.empty();
	}
	if(reason) *reason = problem;
	return loaded;
}
