/*
 * Hands out placeholder textures for names and attachments before the real ones are known, and
 * fills them in later. Names map to indices, and each index has a list of placeholders, one per
 * attachment asked for. Placeholders are allocated once and only their contents change, so the
 * pointers stay valid until the registry is destroyed.
 */
#include <base/compositortextureregistry.h>
#include <base/framebuffer.h>
#include <base/print.h>
#include <cstdio>

namespace base {

CompositorTextureRegistry& CompositorTextureRegistry::getInstance() {
	static CompositorTextureRegistry registry;
	return registry;
}

CompositorTextureRegistry::~CompositorTextureRegistry() {
	resetAll();
	for(std::vector<Placeholder>& list : m_placeholders) for(Placeholder& p : list) delete p.texture;
}

int CompositorTextureRegistry::getIndex(const char* name) {
	if(!name) name = "";
	auto it = m_indices.find(name);
	if(it != m_indices.end()) return it->value;
	int index = (int)m_names.size();
	m_indices[name] = index;
	// The index is the position in m_names, so the map entry and the name must be added together.
	m_names.push_back(m_indices.find(name)->key);
	return index;
}

Texture* CompositorTextureRegistry::getTexture(const char* name, int attachment) {
	return getTexture(getIndex(name), attachment);
}

Texture* CompositorTextureRegistry::getTexture(int index, int attachment) {
	if(index < 0) return nullptr;
	if(index >= (int)m_placeholders.size()) m_placeholders.resize(index + 1);
	std::vector<Placeholder>& list = m_placeholders[index];
	for(Placeholder& p : list) if(p.attachment == attachment) return p.texture;
	list.insert(list.begin(), Placeholder { attachment, new Texture() });
	return list.front().texture;
}

void CompositorTextureRegistry::bindFrameBuffer(int index, const FrameBuffer* frameBuffer) {
	if(index < 0 || index >= (int)m_placeholders.size() || !frameBuffer) return;
	// Only placeholders already asked for are filled; one first requested after this call stays
	// empty until the next bind.
	for(Placeholder& p : m_placeholders[index]) {
		if(p.attachment < DEPTH || p.attachment >= FrameBuffer::MAX_COLOUR) continue;
		const Texture& source = p.attachment == DEPTH ? frameBuffer->getDepthTexture() : frameBuffer->getTexture(p.attachment);
		*p.texture = source;
		if(!source.getHandle()) {
			print("Error: Compositor exposed texture not part of framebuffer %s:%c\n", Name(getName(index)),
			      p.attachment == DEPTH ? 'd' : '0' + p.attachment);
		}
	}
}

void CompositorTextureRegistry::bindTexture(int index, const Texture& texture) {
	if(index < 0 || index >= (int)m_placeholders.size()) return;
	// A lone texture has no other attachments, so just the placeholder for attachment 0 takes it.
	for(Placeholder& p : m_placeholders[index]) if(p.attachment == 0) *p.texture = texture;
}

void CompositorTextureRegistry::reset(int index) {
	if(index < 0 || index >= (int)m_placeholders.size()) return;
	// Overwrites the contents and keeps the object, as callers may still hold the pointer.
	for(Placeholder& p : m_placeholders[index]) *p.texture = Texture();
}

void CompositorTextureRegistry::resetAll() {
	for(size_t i = 0; i < m_placeholders.size(); ++i) reset((int)i);
}

}
