// INI documents: read, saved and read back
#include "fuzzsupport.h"
#include <base/inifile.h>
#include <cstdio>
#include <unistd.h>

static std::string savePath;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	// The process id keeps fuzzers running side by side from overwriting each other's file.
	savePath = "/tmp/sailfuzz-ini-" + std::to_string(getpid()) + ".ini";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	base::INIFile ini;
	ini.parse(fuzz::text(data, size).c_str());
	for(const auto& section : ini) {
		for(const auto& entry : *section.value) {
			// The results are dropped: the conversions run only to meet arbitrary text.
			entry.value.toFloat();
			entry.value.toInt();
			entry.value.toBool();
		}
	}
	// An input whose save fails ends here without the read back.
	if(ini.save(savePath.c_str())) {
		base::INIFile back;
		back.load(savePath.c_str());
		unlink(savePath.c_str());
	}
	return 0;
}
