/*
 * Turns names into small integers and back. Indices are handed out in order from 0 and no name is
 * removed, so an index keeps its meaning while the program runs.
 */
#include <base/animationid.h>
#include <base/hashmap.h>
#include <base/string.h>
#include <vector>

using namespace base;

namespace {
struct Registry {
	HashMap<int> indices;
	std::vector<String> names;
};

// Made on first use so that static constructors elsewhere may intern names too
Registry& registry() {
	static Registry r;
	return r;
}
}

int AnimationID::intern(const char* name) {
	// A null or empty name gets -1, for which getName returns null.
	if(!name || !name[0]) return -1;
	Registry& r = registry();
	int found = r.indices.get(name, -1);
	if(found >= 0) return found;
	int index = (int)r.names.size();
	r.indices[name] = index;
	r.names.push_back(name);
	return index;
}

const char* AnimationID::getName(int index) {
	Registry& r = registry();
	if(index < 0 || index >= (int)r.names.size()) return nullptr;
	return r.names[index].str();
}
