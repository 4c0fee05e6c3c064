// DDS images: read, flipped and decompressed as the texture loader does
#include "fuzzsupport.h"
#include <base/ddsimage.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	base::DDSImage image = base::DDSImage::load(fuzz::file(data, size, ".dds"));
	if(image.format != base::DDSImage::NONE) {
		image.flip();
		image.decompress();
	}
	return 0;
}
