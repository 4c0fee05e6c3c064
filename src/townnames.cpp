#include "townnames.h"
#include <base/file.h>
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
	// The file reader names a file that is there but cannot be read, with the reason
	base::File file(path, base::File::READ_ALL, false);
	if(!file.data()) {
		if(file.missing()) printf("Warning: No town names in '%s': %s; towns are named \"Town\"\n", path, file.reason());
		return;
	}
	// Lines longer than 511 characters are read in pieces of 511, each a name
	const char* text = file.data();
	const char* end = text + file.size();
	while(text < end) {
		const char* stop = (const char*)memchr(text, '\n', end - text);
		const char* lineEnd = stop ? stop : end;
		while(lineEnd - text > 511) {
			names.push_back(base::String(text, 511));
			text += 511;
		}
		size_t length = lineEnd - text;
		// Files written with CR LF line ends give the same names
		if(length && text[length - 1] == '\r') --length;
		if(length) names.push_back(base::String(text, length));
		text = stop ? stop + 1 : end;
	}
	if(names.empty()) printf("Warning: No town names in '%s': the file is empty; towns are named \"Town\"\n", path);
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
