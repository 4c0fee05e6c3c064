#include <base/opengl.h>
#include <base/print.h>
#include "platform/platform.h"
#include <cstdio>
#include <cstring>

#define BASE_GL_DEFINE(type, call, name) type base_##call = nullptr;
BASE_GL_ENTRY_POINTS(BASE_GL_DEFINE)
#undef BASE_GL_DEFINE

namespace base {

static unsigned contextCount = 0;
static bool contextLive = false;

unsigned getGLContextCount() { return contextCount; }

void countGLContext() {
	++contextCount;
	contextLive = true;
}

void endGLContext() { contextLive = false; }

bool isGLContextLive(unsigned count) { return contextLive && count == contextCount; }

// Whether the context lists an extension (the classic space-separated string of a compatibility context)
static bool hasExtension(const char* extensions, const char* name) {
	size_t len = strlen(name);
	for(const char* s = extensions; (s = strstr(s, name)); s += len) {
		bool start = s == extensions || s[-1] == ' ';
		bool end = s[len] == ' ' || s[len] == 0;
		if(start && end) return true;
	}
	return false;
}

// A lookup on this platform answers for any name, so the context itself must show that it has what we use
static bool checkContext() {
	const char* version = (const char*)glGetString(GL_VERSION);
	const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
	if(!version || !extensions) {
		printf("Fatal: No OpenGL version or extension string\n");
		return false;
	}
	int major = 0, minor = 0;
	sscanf(version, "%d.%d", &major, &minor);
	bool ok = true;
	if(major < 3) {
		print("Fatal: OpenGL 3.0 or later required, context is %s\n", Name(version));
		ok = false;
	}
	// Each extension with an alternative name and the version whose core has it (0: none)
	struct Required { const char* name; const char* alternative; int core; };
	static const Required required[] = {
		{ "GL_EXT_texture_compression_s3tc", nullptr, 0 },
		{ "GL_EXT_texture_filter_anisotropic", "GL_ARB_texture_filter_anisotropic", 0 },
		{ "GL_ARB_instanced_arrays", nullptr, 33 },
	};
	for(const Required& r : required) {
		if(hasExtension(extensions, r.name) || (r.alternative && hasExtension(extensions, r.alternative))) continue;
		if(r.core && major * 10 + minor >= r.core) continue;
		print("Fatal: OpenGL extension %s is missing\n", Plain(r.name));
		ok = false;
	}
	return ok;
}

bool loadGLExtensions() {
	if(base_glCreateShader) return true;
	printf("SETUP OPENGL EXTENSIONS\n");
	#define BASE_GL_FETCH(type, call, name) base_##call = (type)platform::getGLProcAddress(name);
	BASE_GL_ENTRY_POINTS(BASE_GL_FETCH)
	#undef BASE_GL_FETCH
	if(base_glCreateShader && !checkContext()) base_glCreateShader = nullptr; // so a later call tries again
	return base_glCreateShader != nullptr;
}

const char* getGLErrorString(unsigned error) {
	switch(error) {
	case 0: return "No Error";
	case 0x500: return "Invalid Enum";
	case 0x501: return "Invalid Value";
	case 0x502: return "Invalid Operation";
	case 0x503: return "Stack Overflow";
	case 0x504: return "Stack Underflow";
	case 0x505: return "Out Of Memory";
	default: return "Unknown error";
	}
}

// Engine source path of the caller: the part from "base/" or "src/" on
static const char* sourcePath(const char* file) {
	const char* found = nullptr;
	for(const char* s = file; (s = strstr(s, "/base/src/")); ++s) found = s + 6;
	if(found) return found;
	for(const char* s = file; (s = strstr(s, "/src/")); ++s) found = s + 1;
	return found ? found : file;
}

int drainGLErrors(const char* file, int line) {
	int count = 0;
	for(GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
		print("OpenGL Error %s: %s:%d\n", Plain(getGLErrorString(e)), Plain(sourcePath(file)), line);
		if(++count > 64) break; // a lost context can report errors forever
	}
	fflush(stdout);
	return count;
}

}
