/*
 * Reads XML resource lists and registers the materials, shared variable sets, compositors and
 * graphs they describe with the hub. loadResourceFile parses one file and passes it to
 * readResourceList, which calls back into loadResourceFile for an include, so nested lists are
 * read in place, before the elements after them. The two share m_readingLists, a stack of the
 * lists now being read, to stop include cycles.
 */
#include <base/resources.h>
#include <base/material.h>
#include <base/compositor.h>
#include <base/compositorgraph.h>
#include <base/shadervars.h>
#include <base/path.h>
#include <base/print.h>
#include <base/xml.h>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

// Includes stay inside the data folder: no absolute paths and no way up
bool isContainedPath(const char* path) {
	if(path[0] == '/' || path[0] == '\\' || strchr(path, ':')) return false;
	for(const char* p = path; *p; ) {
		// Whole segments are compared, split at either slash: "a/../b" is refused, "a..b/c"
		// passes.
		size_t length = strcspn(p, "/\\");
		if(length == 2 && p[0] == '.' && p[1] == '.') return false;
		p += length;
		if(*p) ++p;
	}
	return true;
}

}

bool Resources::loadResourceFile(const char* path) {
	char normal[1024];
	normalisePath(path ? path : "", normal, sizeof(normal));
	for(const String& reading : m_readingLists) {
		if(reading == normal) {
			print("Error: Resource file %s includes itself\n", Name(path));
			return false;
		}
	}
	XML document = XML::load(path);
	if(document.size() == 0) {
		print("Error: Failed to load resource file: %s\n", Name(path));
		return false;
	}
	// On the stack only while it is read, so a list may be included twice in a row but not from
	// within itself. Each push needs its pop, or later loads of the file would be refused.
	m_readingLists.push_back(String(normal));
	readResourceList(this, document, path);
	m_readingLists.pop_back();
	return true;
}

void Resources::readResourceList(Resources* hub, const XMLElement& list, const char* file) {
	for(const XMLElement& e : list) {
		if(e.type() != XMLElement::TAG) continue;
		const char* tag = e.name();
		const char* name = e.attribute("name", "");
		bool named = strcmp(tag, "include") != 0;
		if(named && !name[0]) print("Warning: Unnamed %s in %s\n", Name(tag), Name(file));

		if(e == "include") {
			const char* include = e.attribute("file", "");
			if(!isContainedPath(include)) {
				print("Error: Resource file outside the data folder: %s\n", Name(include));
				continue;
			}
			const char* slash = file ? strrchr(file, '/') : nullptr;
			bool loaded = false;
			// From "data/ui/list.xml", an include of "icons.xml" tries "data/ui/icons.xml" first
			// and plain "icons.xml" if that fails.
			if(slash) {
				String path = String::format("%.*s/%s", (int)(slash - file), file, include);
				if(path.length() <= 511) loaded = hub->loadResourceFile(path);
			}
			if(!loaded && !hub->loadResourceFile(include)) print("Failed to load resource file %s\n", Name(include));
		} else if(e == "material") {
			Material* material = readMaterial(hub, e, name[0] ? name : file);
			hub->materials.add(name, material, nullptr, 1);
		} else if(e == "shared") {
			ShaderVars* vars = nullptr;
			ResourceManager<ShaderVars>::Entry* entry = hub->shaderVars.getEntry(name);
			// A set that already exists is extended, not replaced, so materials holding its
			// pointer stay valid. A missing or failed entry gets a new set.
			if(entry && entry->count != ResourceManager<ShaderVars>::FAILED && entry->resource) {
				// From the entry: a lookup by name finds nothing for an unnamed set
				vars = entry->resource;
				++entry->count;
				if(e.size() == 0) continue;
			} else {
				vars = new ShaderVars();
				hub->shaderVars.add(name, vars, nullptr, 1);
			}
			for(const XMLElement& variable : e) {
				if(variable.type() == XMLElement::TAG) readShaderVariable(vars, variable);
			}
			// Users of the set look its variables up again
			for(auto i = hub->materials.begin(); i != hub->materials.end(); ++i) {
				// Materials read earlier are recompiled too, since variables may have been added
				// to a set they already use.
				Material* material = (*i).second;
				for(int p = 0; material && p < material->getPassCount(); ++p) {
					Pass* pass = material->getPass(p);
					if(pass->hasSharedVariables(vars)) compilePass(pass, (*i).first);
				}
			}
		} else if(e == "compositor") {
			hub->compositors.add(name, readCompositor(hub, e), nullptr, 1);
		} else if(e == "graph") {
			hub->graphs.add(name, readCompositorGraph(hub, e), nullptr, 1);
		} else {
			print("Warning: Unknown resource type %s\n", Name(tag));
		}
	}
}

}
