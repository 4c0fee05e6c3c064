/*
 * Stores the description of one compositing step: named buffers, passes that each draw to a named
 * target, and input and output connectors that expose buffers to other compositors. No frame
 * buffers are created here. Passes and connectors refer to buffers by name, so a name may be used
 * before its buffer is added, and a chain resolves it during its build.
 */
#include <base/compositor.h>
#include <base/compositorpass.h>
#include <base/print.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

// Cuts names to NAME_LENGTH - 1 characters and terminates them, which strncpy does not do for a
// longer source. Null becomes an empty name.
static void copyName(char* to, const char* from) {
	strncpy(to, from ? from : "", Compositor::NAME_LENGTH - 1);
	to[Compositor::NAME_LENGTH - 1] = 0;
}

Compositor::Compositor(const char* name) { copyName(m_name, name); }

Compositor::~Compositor() {
	for(PassEntry& p : m_passes) delete p.pass;
	for(Buffer* b : m_buffers) delete b;
}

Compositor* Compositor::getOutput() {
	static Compositor output;
	return &output;
}

// Takes ownership of the pass. Passes of one compositor run in the order they were added.
void Compositor::addPass(const char* target, CompositorPass* pass) { m_passes.push_back(PassEntry { target, pass }); }

CompositorPass* Compositor::getPass(int index) const {
	return index >= 0 && index < (int)m_passes.size() ? m_passes[index].pass : nullptr;
}

const char* Compositor::getPassTarget(int index) const {
	return index >= 0 && index < (int)m_passes.size() ? m_passes[index].target.str() : nullptr;
}

// Later passes move down by one index. A chain built earlier still points to the deleted pass, so
// it must be rebuilt before it executes again.
void Compositor::removePass(int index) {
	if(index < 0 || index >= (int)m_passes.size()) return;
	delete m_passes[index].pass;
	m_passes.erase(m_passes.begin() + index);
}

// A duplicate name is reported but still added, and findBuffer() then returns the earlier buffer.
// The comparison uses the shortened names, so long names that differ only near the end clash.
Compositor::Buffer* Compositor::appendBuffer(const char* name) {
	Buffer* b = new Buffer();
	copyName(b->name, name);
	for(const Buffer* other : m_buffers) {
		if(strcmp(other->name, b->name) == 0) base::print("Error: Compositor %s already has a buffer named %s\n", Name(m_name), Name(b->name));
	}
	m_buffers.push_back(b);
	return b;
}

Compositor::Buffer* Compositor::addBuffer(const char* name, int width, int height, Texture::Format f0, Texture::Format f1,
                                          Texture::Format f2, Texture::Format f3, Texture::Format depth, int unique) {
	Buffer* b = appendBuffer(name);
	b->width = width;
	b->height = height;
	b->colour[0].format = f0;
	b->colour[1].format = f1;
	b->colour[2].format = f2;
	b->colour[3].format = f3;
	b->depth.format = depth;
	b->unique = unique;
	return b;
}

// The fixed size stays 0 because a factor above 0 replaces it when the chain creates the frame
// buffer: 0.5 in a chain 1280 wide gives 640.
Compositor::Buffer* Compositor::addRelativeBuffer(const char* name, float widthFactor, float heightFactor, Texture::Format f0,
                                                  Texture::Format f1, Texture::Format f2, Texture::Format f3,
                                                  Texture::Format depth, int unique) {
	Buffer* b = addBuffer(name, 0, 0, f0, f1, f2, f3, depth, unique);
	b->widthFactor = widthFactor;
	b->heightFactor = heightFactor;
	return b;
}

Compositor::Buffer* Compositor::addTexture(const char* name, const Texture* texture) {
	Buffer* b = appendBuffer(name);
	b->width = texture ? texture->getWidth() : 0;
	b->height = texture ? texture->getHeight() : 0;
	b->unique = 1;
	b->texture = texture;
	return b;
}

// Comparing only the stored length lets an overlong name still find the buffer whose name was cut
// from it.
Compositor::Buffer* Compositor::findBuffer(const char* name) const {
	if(!name) return nullptr;
	for(Buffer* b : m_buffers) if(strncmp(b->name, name, NAME_LENGTH - 1) == 0) return b;
	return nullptr;
}

void Compositor::removeBuffer(const char* name) {
	Buffer* b = findBuffer(name);
	if(!b) return;
	for(size_t i = 0; i < m_buffers.size(); ++i) {
		if(m_buffers[i] == b) {
			m_buffers.erase(m_buffers.begin() + i);
			break;
		}
	}
	delete b;
}

// Splits "buffer:subscript" and encodes the subscript: "depth" becomes 1 and "0" to "3" become 2
// to 5, so "scene:2" gives buffer "scene" and 4. Without a separate buffer argument the whole name
// is the buffer, colon included. A duplicate connector is refused, while a bad subscript is only
// reported.
void Compositor::addConnector(std::vector<Connector>& list, const char* name, const char* buffer) {
	if(!name) name = "";
	if(findConnector(list, name) >= 0) {
		print("Warning: Compositor '%s' already has connector '%s'\n", Name(m_name), Name(name));
		return;
	}
	Connector c;
	c.name = name;
	const char* colon = buffer && buffer != name ? strchr(buffer, ':') : nullptr;
	if(!buffer || buffer == name) c.buffer = name;
	else if(!colon) c.buffer = buffer;
	else {
		c.buffer = String(buffer, colon - buffer);
		const char* sub = colon + 1;
		char* end = nullptr;
		long n = strtol(sub, &end, 10);
		if(strcmp(sub, "depth") == 0) c.subscript = 1;
		else if(sub[0] >= '0' && sub[0] <= '9' && *end == 0 && n >= 0 && n <= 3) c.subscript = (uint8_t)(n + 2);
		else print("Error: Invalid connector subscript '%s'\n", Name(sub));
	}
	list.push_back(c);
}

int Compositor::findConnector(const std::vector<Connector>& list, const char* name) {
	if(!name) return -1;
	for(size_t i = 0; i < list.size(); ++i) if(strcmp(list[i].name.str(), name) == 0) return (int)i;
	return -1;
}

const char* Compositor::connectorName(const std::vector<Connector>& list, int index) {
	return index >= 0 && index < (int)list.size() ? list[index].name.str() : nullptr;
}

void Compositor::removeConnector(std::vector<Connector>& list, const char* name) {
	int i = findConnector(list, name);
	if(i >= 0) list.erase(list.begin() + i);
}

}
