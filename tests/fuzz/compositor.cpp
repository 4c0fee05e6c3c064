// Compositors and compositor graphs in XML
#include "fuzzsupport.h"
#include <base/compositor.h>
#include <base/compositorgraph.h>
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
	// A graph's nodes name compositors of the hub: the ones the input defines first
	for(const base::XMLElement& e : element) {
		if(e == "compositor") hub->compositors.add(e.attribute("name", ""), base::Resources::readCompositor(hub, e), nullptr, 1);
		else if(e == "graph") delete base::Resources::readCompositorGraph(hub, e);
	}
	if(element == "graph") delete base::Resources::readCompositorGraph(hub, element);
	else delete base::Resources::readCompositor(hub, element);
	return 0;
}
