/*
 * Builds compositors and compositor graphs from XML elements. A compositor is filled child by
 * child in document order with buffers, textures, passes and connectors, while shaders, materials
 * and textures are fetched through the hub. A graph then links compositors the hub already holds,
 * so those must be registered before the graph is read. Most mistakes in the XML are printed and
 * reading carries on.
 */
#include <base/resources.h>
#include <base/compositor.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/compositortextureregistry.h>
#include <base/hashmap.h>
#include <base/material.h>
#include <base/print.h>
#include <base/shader.h>
#include <base/xml.h>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

// Index of a texture format name (the empty text is none), or -1 without a message
int findTextureFormat(const char* text) {
	for(int i = 0; i < Texture::FORMAT_COUNT; ++i) {
		if(strcmp(text, Texture::getFormatName((Texture::Format)i)) == 0) return i;
	}
	return -1;
}

// A failed lookup (-1) and the empty name both end as NONE, so a caller that must tell them apart
// checks the index first.
Texture::Format toFormat(int index) {
	return index < 0 ? Texture::NONE : (Texture::Format)index;
}

}

// Null counts as the empty text, which is a valid "none". An unknown name is printed and still
// returned as -1.
int Resources::parseTextureFormat(const char* text) {
	if(!text) text = "";
	int format = findTextureFormat(text);
	if(format < 0) print("Error: Invalid resource enum value '%s'\n", Name(text));
	return format;
}

namespace {

// A "slot" or "depth" value: a format name, or "connector[:attachment]" naming what an input supplies
void applySlot(Compositor::Slot& slot, const char* value) {
	// An empty value leaves the slot as the buffer was created.
	if(!value[0]) return;
	int format = findTextureFormat(value);
	slot.format = toFormat(format);
	slot.source = nullptr;
	if(format >= 0) return;
	const char* colon = strchr(value, ':');
	// "scene:2" gives source "scene" with attachment 2, "scene:d" its depth, and plain "scene"
	// attachment 0. For ":1" or "scene:7" the source stays null.
	if(colon == value) return;
	int attachment = 0;
	if(colon) {
		const char* sub = colon + 1;
		if(sub[0] >= '0' && sub[0] <= '3' && !sub[1]) attachment = sub[0] - '0';
		else if(strcmp(sub, "d") == 0 || strcmp(sub, "depth") == 0) attachment = Compositor::DEPTH_SOURCE;
		else return;
	}
	slot.source = colon ? String(value, (size_t)(colon - value)) : String(value);
	slot.sourceAttachment = (uint8_t)attachment;
}

void readBuffer(const XMLElement& e, Compositor* compositor) {
	const char* name = e.attribute("name", "");
	const char* size = e.attribute("size", "1.0");
	// The dot decides the unit: "0.5" is a factor of 0.5 both ways, "256 128" is pixels, and "1"
	// is a single pixel rather than full size.
	bool relative = strchr(size, '.') != nullptr;
	float factor[2] = { 0, 0 };
	int pixels[2] = { 0, 0 };
	int read = relative ? sscanf(size, "%g %g", &factor[0], &factor[1]) : sscanf(size, "%d %d", &pixels[0], &pixels[1]);
	// One number serves for both dimensions. The pair that was not read just copies its zero.
	if(read == 1) {
		factor[1] = factor[0];
		pixels[1] = pixels[0];
	}
	if(read < 1) print("Error: Invalid compositor buffer size for %s in %s\n", Name(name), Name(compositor->getName()));
	else if(relative ? factor[0] == 0 || factor[1] == 0 : pixels[0] == 0 || pixels[1] == 0)
		print("Error: Invalid resolution for buffer %s of %s\n", Name(name), Name(compositor->getName()));

	// "format1" wins over "format" when both are given.
	const char* first = e.hasAttribute("format1") ? e.attribute("format1", "") : e.attribute("format", "");
	int formats[4] = { Resources::parseTextureFormat(first), Resources::parseTextureFormat(e.attribute("format2", "")),
	                   Resources::parseTextureFormat(e.attribute("format3", "")),
	                   Resources::parseTextureFormat(e.attribute("format4", "")) };
	const char* depthText = e.attribute("depth", "");
	// Looked up without a message because the text may name a connector instead of a format. It is
	// NONE for now, and applySlot sorts it out once the buffer exists.
	Texture::Format depth = toFormat(findTextureFormat(depthText));
	if(formats[0] < 0 || (formats[0] == 0 && !depthText[0]))
		print("Error: Invalid format for buffer %s if %s\n", Name(name), Name(compositor->getName()));

	int unique = e.attribute("unique", 0) != 0;
	Compositor::Buffer* buffer = relative
		? compositor->addRelativeBuffer(name, factor[0], factor[1], toFormat(formats[0]), toFormat(formats[1]),
		                                toFormat(formats[2]), toFormat(formats[3]), depth, unique)
		: compositor->addBuffer(name, pixels[0], pixels[1], toFormat(formats[0]), toFormat(formats[1]),
		                        toFormat(formats[2]), toFormat(formats[3]), depth, unique);
	if(!buffer) return;
	// Applied after creation, so a "slot0" value replaces what "format1" set for the same colour
	// slot.
	applySlot(buffer->depth, depthText);
	static const char* const slots[] = { "slot0", "slot1", "slot2", "slot3" };
	for(int i = 0; i < 4; ++i) applySlot(buffer->colour[i], e.attribute(slots[i], ""));
}

// Null means the attribute is absent, which the callers keep distinct from one present but empty.
const char* optional(const XMLElement& e, const char* name) {
	return e.hasAttribute(name) ? e.attribute(name, "") : nullptr;
}

}

void Resources::readCompositorPass(Resources* hub, const XMLElement& e, Compositor* compositor) {
	const char* type = e.attribute("type", "");
	const char* target = e.attribute("target", "");
	if(strcmp(type, "scene") == 0) {
		int queue = e.attribute("queue", 0);
		// Both ends default to "queue", so queue="5" alone draws 5 to 5, and "first" or "last" can
		// widen it.
		uint8_t first = (uint8_t)e.attribute("first", queue);
		uint8_t last = (uint8_t)e.attribute("last", queue);
		const char* technique = optional(e, "technique");
		CompositorPassScene* pass;
		if(const char* materialName = optional(e, "material")) {
			Material* material = hub->materials.get(materialName);
			// If the hub has no such material, the pass is given the name instead of a pointer.
			pass = material ? new CompositorPassScene(first, last, material, technique)
			                : new CompositorPassScene(first, last, materialName, technique);
		} else {
			pass = new CompositorPassScene(first, last, technique);
		}
		if(const char* camera = optional(e, "camera")) pass->setCamera(camera);
		compositor->addPass(target, pass);
	} else if(strcmp(type, "quad") == 0) {
		CompositorPassQuad* pass = new CompositorPassQuad(e.attribute("material", ""), optional(e, "technique"));
		compositor->addPass(target, pass);
		const char* shaderName = e.attribute("shader", "");
		if(shaderName[0]) {
			const char* defines = e.attribute("defines", "");
			char name[512];
			// Shader "blur.frag" with defines "FAST" asks the hub for "quad.vert,blur.frag|FAST",
			// so different defines are requested under different names.
			if(defines[0]) snprintf(name, sizeof(name), "quad.vert,%s|%s", shaderName, defines);
			else snprintf(name, sizeof(name), "quad.vert,%s", shaderName);
			Shader* shader = hub->shaders.get(name);
			Material* material = new Material();
			Pass* materialPass = material->addPass("default");
			materialPass->setShader(shader);
			pass->setMaterial(material, nullptr, true);
			// The hub may return a shader that an earlier pass already compiled; that one is not
			// compiled again.
			if(shader && !shader->isCompiled()) compileShader(shader, shaderName);
			// The quad element doubles as the description of its material pass, so its settings
			// are read from the same element before the pass is compiled.
			readMaterialPass(hub, e, materialPass);
			compilePass(materialPass, compositor->getName());
		} else {
			const char* materialName = e.attribute("material", "");
			// The pass was constructed with the material's name; a material found now is set
			// directly.
			if(Material* material = materialName[0] ? hub->materials.get(materialName) : nullptr) pass->setMaterial(material, nullptr, false);
			for(const XMLElement& t : e) {
				if(t != "texture") continue;
				const char* sampler = t.attribute("name", "");
				// "buffer" takes precedence over "file". A file the hub cannot supply leaves the
				// sampler unset.
				if(t.hasAttribute("buffer")) {
					pass->setTexture(sampler, getBufferTexture(t), false);
				} else if(const Texture* texture = hub->textures.get(t.attribute("file", ""))) {
					pass->setTexture(sampler, texture, false);
				}
			}
		}
	} else if(strcmp(type, "clear") == 0) {
		// One "depth" attribute is both the flag and the value: clear depth unless it reads as zero
		float depth = e.attribute("depth", 1.0f);
		// Colour and stencil default to on and depth to 1, so a bare clear pass clears all three.
		// With depth="0.5" depth is cleared to 0.5, and with depth="0" it is left alone.
		int flags = (e.attribute("colour", 1) ? CompositorPassClear::COLOUR : 0) | (depth != 0 ? CompositorPassClear::DEPTH : 0) |
		            (e.attribute("stencil", 1) ? CompositorPassClear::STENCIL : 0);
		compositor->addPass(target, new CompositorPassClear(flags, e.attribute("value", 0u), depth));
	} else if(strcmp(type, "copy") == 0) {
		compositor->addPass(target, new CompositorPassCopy(e.attribute("source", ""), 0));
	} else {
		print("Invalid compositor pass type '%s' in %s\n", Name(type), Name(compositor->getName()));
	}
}

// Returns a new compositor without registering it in the hub; that is left to the caller.
Compositor* Resources::readCompositor(Resources* hub, const XMLElement& element) {
	Compositor* compositor = new Compositor(element.attribute("name", ""));
	for(const XMLElement& e : element) {
		if(e.type() != XMLElement::TAG) continue;
		if(e == "buffer") {
			readBuffer(e, compositor);
		} else if(e == "texture") {
			const char* source = e.attribute("source", "");
			if(const Texture* texture = hub->textures.get(source)) compositor->addTexture(e.attribute("name", ""), texture);
			else print("Error: Failed to load texture '%s' for compositor '%s'\n", Name(source), Name(compositor->getName()));
		} else if(e == "pass") {
			readCompositorPass(hub, e, compositor);
		} else if(e == "input" || e == "output") {
			const char* buffer = e.attribute("buffer", "");
			// A connector without a name takes its buffer's, so buffer="scene" alone makes one
			// called "scene".
			const char* name = e.attribute("name", buffer);
			bool input = e == "input";
			if(!buffer[0] && !name[0]) print("Compositor %s %s has no buffer\n", Name(compositor->getName()), Plain(input ? "input" : "output"));
			if(input) compositor->addInput(name, buffer);
			else compositor->addOutput(name, buffer);
		}
	}
	return compositor;
}

CompositorGraph* Resources::readCompositorGraph(Resources* hub, const XMLElement& element) {
	CompositorGraph* graph = new CompositorGraph();
	// Maps names used in the XML to node indices. The output node is entered first, under "out"
	// unless the element renames it, so links reach it without a lookup in the hub.
	HashMap<int> nodes(8);
	nodes[element.attribute("output", "out")] = graph->addNode(Compositor::getOutput());

	// The first use of a name adds a node and remembers it, so two links naming "blur" meet at the
	// same node. An empty or unknown name gives -1 and adds nothing.
	auto resolve = [&](const char* name) {
		int known = nodes.get(name, -1);
		if(known >= 0) return known;
		Compositor* compositor = name[0] ? hub->compositors.getExisting(name) : nullptr;
		if(!compositor) return -1;
		return nodes[name] = graph->addNode(compositor);
	};

	for(const XMLElement& e : element) {
		if(e == "link") {
			const char* a = e.attribute("a", "");
			const char* b = e.attribute("b", "");
			int ia = resolve(a);
			int ib = resolve(b);
			if(ia < 0) print("Error: Missing compositor %s\n", Name(a));
			if(ib < 0) print("Error: Missing compositor %s\n", Name(b));
			if(ia < 0 || ib < 0) continue;
			const char* sa = e.attribute("sa", "");
			const char* sb = e.attribute("sb", "");
			const char* key = e.attribute("key", "");
			// "sa" and "sb" count only as a pair. If either is missing, "key" names both ends, and
			// without a key the nodes are linked with no connector names.
			if(!(sa[0] && sb[0])) sa = sb = key;
			if(sa[0]) {
				// These checks report a wrong connector name; the link call is still made.
				if(graph->getNode(ia)->findOutput(sa) < 0) print("Error: Compositor %s has no output %s\n", Name(a), Name(sa));
				if(graph->getNode(ib)->findInput(sb) < 0) print("Error: Compositor %s has no input %s\n", Name(b), Name(sb));
				graph->link(ia, ib, sa, sb);
			} else {
				graph->link(ia, ib);
			}
		} else if(e == "alias") {
			const char* compositorName = e.attribute("compositor", "");
			Compositor* compositor = compositorName[0] ? hub->compositors.getExisting(compositorName) : nullptr;
			// Adds a separate node for the compositor, so one compositor can appear several times
			// in a graph with different links. An alias must come before the links that use it,
			// because names are resolved in document order.
			if(compositor) nodes[e.attribute("name", "")] = graph->addNode(compositor);
		}
	}
	return graph;
}

}
