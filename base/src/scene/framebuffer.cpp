/*
 * Wraps GL frame buffer objects with their colour and depth attachments, and treats the screen as
 * a frame buffer without a GL name. The file-level current pointer mirrors the binding made by
 * bind(), and attach calls bind temporarily and then restore it, so binding frame buffers behind
 * this class's back would make the two disagree. Attachments made by the add functions are owned
 * and freed with the frame buffer, while textures passed to the attach functions stay with the
 * caller. Size matters early, since new attachments are created at the stored size.
 */
#include <base/framebuffer.h>
#include <base/opengl.h>
#include <cstdio>

namespace base {

namespace {
FrameBuffer* current = nullptr; // null stands for the screen

FrameBuffer& screen() {
	// Built on first use, so it can be asked for during static initialisation in other files.
	static FrameBuffer s;
	return s;
}

const GLenum colourPoints[FrameBuffer::MAX_COLOUR] = {
	GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
};

// Binds a frame buffer for attach calls and puts the current binding back afterwards
class AttachScope {
	public:
	// When the frame buffer is already current, neither the constructor nor the destructor touches
	// GL.
	AttachScope(const FrameBuffer* fb) : m_rebind(fb != FrameBuffer::getCurrent()) {
		if(m_rebind) glBindFramebuffer(GL_FRAMEBUFFER, fb->getHandle());
	}
	~AttachScope() {
		if(m_rebind) glBindFramebuffer(GL_FRAMEBUFFER, FrameBuffer::getCurrent()->getHandle());
	}
	private:
	bool m_rebind;
};
}

FrameBuffer::FrameBuffer() : m_screen(true) {}

FrameBuffer::FrameBuffer(int width, int height) : m_size(width, height) {
	glGenFramebuffers(1, &m_name);
	if(!m_name) printf("Error creating frame buffer\n");
}

FrameBuffer::FrameBuffer(int width, int height, Texture::Format colour, Texture::Format depth) : FrameBuffer(width, height) {
	if(!m_name) return;
	// Taken before bind() changes the current one. Restoring it through bind() also sets the
	// viewport to its whole area.
	FrameBuffer* previous = getCurrent();
	bind();
	addAttachment(colour);
	addAttachment(depth);
	previous->bind();
}

FrameBuffer::~FrameBuffer() {
	// Keeps getCurrent() from returning a destroyed object; it falls back to the screen, as GL
	// does when the bound frame buffer is deleted.
	if(current == this) current = nullptr;
	if(!m_name) return; // nothing in GL, and maybe no context any more (the screen at exit)
	for(Attachment& a : m_attachments) release(a);
	glDeleteFramebuffers(1, &m_name);
	GL_CHECK_ERROR;
}

void FrameBuffer::setScreenSize(int width, int height) { screen().m_size.set(width, height); }
const Point& FrameBuffer::getScreenSize() { return screen().m_size; }
FrameBuffer* FrameBuffer::getScreen() { return &screen(); }
FrameBuffer* FrameBuffer::getCurrent() { return current ? current : &screen(); }

bool FrameBuffer::validate() const {
	if(m_name) return true;
	printf("Invalid framebuffer\n");
	return false;
}

// Deletes the GL object if it belongs to the frame buffer, then resets the entry. A texture from
// outside is merely forgotten.
void FrameBuffer::release(Attachment& a) {
	if(a.kind == RENDERBUFFER) glDeleteRenderbuffers(1, &a.name);
	else if(a.kind == TEXTURE && a.owned) a.texture.destroy();
	a = Attachment();
}

unsigned FrameBuffer::depthAttachmentPoint(Texture::Format format) {
	// D24S8 carries stencil bits as well, so it goes to the combined attachment point.
	return format == Texture::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

void FrameBuffer::attachColour(int slot, const Texture& texture) {
	if(!validate()) return;
	if(slot < 0 || slot >= MAX_COLOUR) {
		printf("Error: Invalid colour attachment %d\n", slot);
		return;
	}
	if(!texture.getHandle()) return;
	Attachment& a = m_attachments[slot];
	// Attaching the same texture again skips the release, which would destroy it if owned; its
	// ownership flag also survives.
	if(a.name != texture.getHandle()) release(a);
	{
		AttachScope scope(this);
		glFramebufferTexture2D(GL_FRAMEBUFFER, colourPoints[slot], GL_TEXTURE_2D, texture.getHandle(), 0);
	}
	a.kind = TEXTURE;
	a.name = texture.getHandle();
	a.texture = texture;
	// This is the highest used slot plus one, not the number of textures: attaching to slot 2 of
	// an empty frame buffer gives 3, and addColour then continues at slot 3.
	if(slot + 1 > m_colourCount) m_colourCount = slot + 1;
	// Slot 0 decides the size, which later attachments and the default viewport use.
	if(slot == 0) m_size.set(texture.getWidth(), texture.getHeight());
	GL_CHECK_ERROR;
}

void FrameBuffer::attachDepth(const Texture& texture) {
	if(!validate()) return;
	if(!Texture::isDepthFormat(texture.getFormat())) {
		printf("Texture is not a depth format\n");
		return;
	}
	Attachment& d = m_attachments[DEPTH];
	// Held to the end of the method because both the detach and the attach below act on the bound
	// frame buffer.
	AttachScope scope(this);
	if(d.kind != NO_ATTACHMENT && d.name != texture.getHandle()) {
		// Clears depth and stencil, so a replaced depth-stencil attachment does not linger as stencil
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
		release(d);
	}
	glFramebufferTexture2D(GL_FRAMEBUFFER, depthAttachmentPoint(texture.getFormat()), GL_TEXTURE_2D, texture.getHandle(), 0);
	d.kind = TEXTURE;
	d.name = texture.getHandle();
	d.texture = texture;
	GL_CHECK_ERROR;
}

unsigned FrameBuffer::addColour(Texture::Format format) {
	if(!validate()) return 0;
	if(m_colourCount >= MAX_COLOUR) {
		printf("Error: Framebuffer has no free colour attachment\n");
		return 0;
	}
	if(format == Texture::NONE) format = Texture::RGBA8;
	Texture t = Texture::create2D(m_size.x, m_size.y, format);
	if(!t.getHandle()) return 0;
	// Remembered because attachColour raises the count, while the ownership mark below must go to
	// the slot just filled.
	int slot = m_colourCount;
	attachColour(slot, t);
	m_attachments[slot].owned = true;
	return t.getHandle();
}

unsigned FrameBuffer::addDepth(Texture::Format format, int kind) {
	if(!Texture::isDepthFormat(format)) return 0;
	if(kind == DEPTH_TEXTURE) {
		if(!validate()) return 0;
		Texture t = Texture::create2D(m_size.x, m_size.y, format);
		attachDepth(t);
		Attachment& d = m_attachments[DEPTH];
		// If attachDepth stored the texture, the frame buffer takes ownership; otherwise nothing
		// refers to it and it is destroyed here.
		if(d.name == t.getHandle()) d.owned = true;
		else t.destroy();
		return d.name;
	}
	unsigned rb = 0;
	// An unknown kind, a missing frame buffer name or a failed creation all leave rb at 0 and
	// share the error exit below.
	if(kind == DEPTH_RENDERBUFFER && validate()) glGenRenderbuffers(1, &rb);
	if(!rb) {
		printf("Error attaching depth renderbuffer\n");
		return 0;
	}
	glBindRenderbuffer(GL_RENDERBUFFER, rb);
	glRenderbufferStorage(GL_RENDERBUFFER, Texture::getInternalFormat(format), m_size.x, m_size.y);
	Attachment& d = m_attachments[DEPTH];
	AttachScope scope(this);
	if(d.kind != NO_ATTACHMENT) {
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
		release(d);
	}
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachmentPoint(format), GL_RENDERBUFFER, rb);
	d.kind = RENDERBUFFER;
	d.name = rb;
	d.owned = true;
	GL_CHECK_ERROR;
	return rb;
}

void FrameBuffer::addAttachment(Texture::Format format) {
	// An empty size or NONE adds nothing, so the constructor accepts NONE for an attachment that
	// isn't wanted.
	if(m_size.x <= 0 || m_size.y <= 0 || format == Texture::NONE) return;
	if(Texture::isDepthFormat(format)) {
		if(m_attachments[DEPTH].kind != NO_ATTACHMENT) printf("Warning: Framebuffer already has a depth attachment\n");
		addDepth(format, DEPTH_TEXTURE);
	}
	else addColour(format);
}

void FrameBuffer::addAttachments(Texture::Format a, Texture::Format b) {
	addAttachment(a);
	addAttachment(b);
}

bool FrameBuffer::isComplete() const {
	AttachScope scope(this);
	return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool FrameBuffer::bind(int x, int y, int width, int height) {
	FrameBuffer* previous = getCurrent();
	glBindFramebuffer(GL_FRAMEBUFFER, m_name);
	glViewport(x, y, width, height);
	if(m_name) {
		// Draw buffers are set on every bind, so colour attachments added while bound start
		// receiving output from the next bind().
		glDrawBuffers(m_colourCount, colourPoints);
	}
	else if(m_screen && previous->m_colourCount == 0) {
		GLenum back = GL_BACK;
		glDrawBuffers(1, &back);
	}
	current = this;
	return m_name || m_screen;
}

bool FrameBuffer::bind() { return bind(0, 0, m_size.x, m_size.y); }

const Texture& FrameBuffer::getTexture(int slot) const {
	// Gives an out-of-range slot a valid reference to return, one that lasts as long as the
	// program.
	static const Texture none;
	return slot >= 0 && slot < MAX_COLOUR ? m_attachments[slot].texture : none;
}

}
