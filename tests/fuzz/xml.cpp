// XML documents: read, copied, written and read back
#include "fuzzsupport.h"
#include <base/xml.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text = fuzz::text(data, size);
	base::XML document;
	document.parseBuffer(&text[0], "fuzz.xml");
	base::XML copy;
	copy = document;
	// The caller owns this buffer, which comes from new [], so it is released with delete [] once
	// the second parse has read it.
	char* written = copy.toString();
	base::XML again = base::XML::parse(written);
	delete [] written;
	return 0;
}
