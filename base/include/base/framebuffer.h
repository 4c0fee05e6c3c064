#pragma once

#include <base/point.h>
#include <base/texture.h>

namespace base {

/// Render target: a GL framebuffer with up to four colour attachments and one depth attachment,
/// or the screen, which stands for the window and follows its size.
class FrameBuffer {
	public:
	enum DepthKind { DEPTH_TEXTURE = 1, DEPTH_RENDERBUFFER = 2 };
	static constexpr int MAX_COLOUR = 4;

	/// The screen form: no GL object
	FrameBuffer();
	FrameBuffer(int width, int height);
	FrameBuffer(int width, int height, Texture::Format colour, Texture::Format depth);
	/// Frees the GL framebuffer and whatever it created itself; attached textures stay with their owners
	~FrameBuffer();
	FrameBuffer(const FrameBuffer&) = delete;
	FrameBuffer& operator=(const FrameBuffer&) = delete;

	static void setScreenSize(int width, int height);
	static const Point& getScreenSize();
	static FrameBuffer* getScreen();
	static FrameBuffer* getCurrent();

	void attachColour(int slot, const Texture& texture);
	void attachDepth(const Texture& texture);
	/// Creates and attaches a colour texture at the next slot (NONE means RGBA8); returns its GL name
	unsigned addColour(Texture::Format format = Texture::NONE);
	/// Creates a depth texture or render buffer; returns its GL name or 0
	unsigned addDepth(Texture::Format format, int kind = DEPTH_TEXTURE);
	void addAttachment(Texture::Format format);
	void addAttachments(Texture::Format a, Texture::Format b);

	/// Completeness of the framebuffer currently bound
	bool isComplete() const;
	bool bind(int x, int y, int width, int height);
	bool bind();

	int getWidth() const { return m_size.x; }
	int getHeight() const { return m_size.y; }
	unsigned getHandle() const { return m_name; }
	int getColourCount() const { return m_colourCount; }
	const Texture& getTexture(int slot = 0) const;
	const Texture& getDepthTexture() const { return m_attachments[DEPTH].texture; }
	/// GL name of the depth texture or render buffer, 0 for none
	unsigned getDepthHandle() const { return m_attachments[DEPTH].name; }

	private:
	enum Kind { NO_ATTACHMENT, TEXTURE, RENDERBUFFER };
	struct Attachment {
		Kind kind = NO_ATTACHMENT;
		unsigned name = 0;
		Texture texture;
		bool owned = false; // created here, so deleted here
	};
	static constexpr int DEPTH = MAX_COLOUR;

	bool validate() const;
	void release(Attachment& a);
	static unsigned depthAttachmentPoint(Texture::Format format);

	Point m_size;
	unsigned m_name = 0;
	Attachment m_attachments[MAX_COLOUR + 1];
	int m_colourCount = 0;
	bool m_screen = false;
};

}
