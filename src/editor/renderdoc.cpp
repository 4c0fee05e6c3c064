/*
 * Prints one line when initialised and sets up nothing else.
 */
#include "editor/renderdoc.h"
#include <cstdio>

namespace editor {

void RenderDoc::initialise() {
	printf("Not compiled with RENDERDOC defined\n");
}

}
