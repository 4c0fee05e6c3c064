// PNG images through libpng, from a file as the engine reads them
#include "fuzzsupport.h"
#include <base/image.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	base::Image image = base::Image::loadPNG(fuzz::file(data, size, ".png"));
	// Every pixel the image claims is there to be read
	if(!image.empty()) {
		volatile unsigned sum = 0;
		size_t bytes = (size_t)image.width * image.height * (image.bitsPerPixel / 8);
		for(size_t i = 0; i < bytes; i += 61) sum = sum + image.pixels[i];
		if(bytes) sum = sum + image.pixels[bytes - 1];
	}
	return 0;
}
