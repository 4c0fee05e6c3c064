#pragma once

#include <base/hashmap.h>
#include <base/texture.h>
#include <vector>

namespace base {

class FrameBuffer;

/// Placeholder textures that stand for compositor buffers before they exist. The chain copies the
/// real attachments into them before passes run, so holders of a placeholder always see the current one.
class CompositorTextureRegistry {
	public:
	enum { DEPTH = -1 };
	static CompositorTextureRegistry& getInstance();
	~CompositorTextureRegistry();

	int getIndex(const char* name);
	/// Attachment key: -1 depth, 0..3 colour
	Texture* getTexture(const char* name, int attachment);
	Texture* getTexture(int index, int attachment);
	void bindFrameBuffer(int index, const FrameBuffer* frameBuffer);
	void bindTexture(int index, const Texture& texture);
	void reset(int index);
	void resetAll();
	const char* getName(int index) const { return index >= 0 && index < (int)m_names.size() ? m_names[index] : nullptr; }

	private:
	struct Placeholder {
		int attachment;
		Texture* texture;
	};
	CompositorTextureRegistry() = default;
	std::vector<const char*> m_names;
	HashMap<int> m_indices;
	std::vector<std::vector<Placeholder>> m_placeholders;
};

}
