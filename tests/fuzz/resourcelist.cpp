// Resource lists: materials, shared variable sets, compositors and graphs registered with a hub
#include "fuzzsupport.h"
#include <base/resources.h>
#include <base/xml.h>
#include <unistd.h>

static std::string dataFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	fuzz::openGL();
	// An empty data folder: includes and files named by the list resolve to nothing
	char pattern[] = "/tmp/sailfuzz-dataXXXXXX";
	if(mkdtemp(pattern)) dataFolder = pattern;
	atexit([] { rmdir(dataFolder.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	base::Resources hub;
	hub.addPath(dataFolder.c_str());
	std::string text = fuzz::text(data, size);
	base::XML list;
	list.parseBuffer(&text[0], "fuzz.xml");
	base::Resources::readResourceList(&hub, list, nullptr);
	return 0;
}
