#include "townnames.h"
#include <base/random.h>
#include <cstdio>
#include <cstring>

std::vector<base::String>& getTownNames() {
	static std::vector<base::String> names;
	return names;
}

void loadTownNames(const char* path) {
	std::vector<base::String>& names = getTownNames();
	names.clear();
	FILE* file = fopen(path, "r");
	if(!file) return;
	char line[512];
	while(fgets(line, sizeof(line), file)) {
		size_t length = strlen(line);
		if(length && line[length - 1] == '\n') line[--length] = 0;
		// Files written with CR LF line ends give the same names
		if(length && line[length - 1] == '\r') line[--length] = 0;
		if(length) names.push_back(base::String(line));
	}
	fclose(file);
}

base::String takeTownName() {
	std::vector<base::String>& names = getTownNames();
	if(names.empty()) return base::String("Town");
	size_t index = base::random() % names.size();
	base::String name = names[index];
	names[index] = names.back();
	names.pop_back();
	return name;
}
