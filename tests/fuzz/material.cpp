// One material element in XML: passes, textures, shaders, variables and states
#include "fuzzsupport.h"
#include <base/material.h>
#include <base/resources.h>
#include <base/xml.h>

static base::Resources* hub;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	fuzz::openGL();
	hub = new base::Resources();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text = fuzz::text(data, size);
	base::XML element;
	element.parseBuffer(&text[0], "fuzz.xml");
	delete base::Resources::readMaterial(hub, element, "fuzz");
	return 0;
}
