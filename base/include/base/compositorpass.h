#pragma once

#include <base/hashmap.h>
#include <base/string.h>
#include <cstdint>

struct Colour;

namespace base {

class Camera;
class FrameBuffer;
class Material;
class Pass;
class RenderQueue;
class Scene;
class Texture;


/// Looks up what passes name by text when they were given names only.
class CompositorResolver {
	public:
	virtual Material* getMaterial(const char* name) = 0;
	virtual Texture* getTexture(const char* name) = 0;
	protected:
	~CompositorResolver() = default;
};

/// One drawing step of a compositor. The viewport is x, y, width, height.
class CompositorPass {
	public:
	virtual ~CompositorPass() = default;
	virtual void execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) = 0;
	virtual void resolve(CompositorResolver*) {}
	virtual const char* getCamera() const { return nullptr; }
};

/// Draws a range of render queues of the scene.
class CompositorPassScene : public CompositorPass {
	public:
	CompositorPassScene(uint8_t queue, const char* scheme = nullptr);
	CompositorPassScene(uint8_t first, uint8_t last, const char* scheme = nullptr);
	CompositorPassScene(uint8_t first, uint8_t last, const char* material, const char* scheme);
	CompositorPassScene(uint8_t first, uint8_t last, Material* material, const char* scheme);
	void execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) override;
	void resolve(CompositorResolver* resolver) override;
	const char* getCamera() const override { return m_camera.empty() ? nullptr : m_camera.str(); }
	void setCamera(const char* name) { m_camera = name; }
	uint8_t getFirst() const { return m_first; }
	uint8_t getLast() const { return m_last; }
	Material* getMaterial() const { return m_material; }

	private:
	uint8_t m_first, m_last;
	String m_materialName;
	uint64_t m_scheme;
	String m_camera;
	Material* m_material = nullptr;
};

/// Clears colour, depth and stencil of the target, or of the viewport's rectangle of it.
class CompositorPassClear : public CompositorPass {
	public:
	enum Flags { COLOUR = 1, DEPTH = 2, STENCIL = 4 };
	/// Colour as 0xAARRGGBB
	CompositorPassClear(int flags, uint32_t colour, float depth = 1.0f);
	/// Null colour is transparent black
	CompositorPassClear(int flags, const Colour* colour, float depth = 1.0f);
	void execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) override;
	unsigned getClearMask() const { return m_mask; }
	const float* getColour() const { return m_colour; }
	float getDepth() const { return m_depth; }

	private:
	static unsigned maskOf(int flags);
	float m_colour[4];
	float m_depth;
	unsigned m_mask;
};

/// Draws a full-screen quad with a material; textures go on the pass's own copy of it.
class CompositorPassQuad : public CompositorPass {
	public:
	CompositorPassQuad(const char* material, const char* scheme = nullptr);
	CompositorPassQuad(Material* material, const char* scheme = nullptr);
	~CompositorPassQuad() override;
	void execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) override;
	void resolve(CompositorResolver* resolver) override;

	void setMaterial(Material* material, const char* scheme, bool owns);
	Material* getMaterial() const { return m_material; }
	Pass* getPass() const;
	void ownMaterial();
	void setTexture(const char* sampler, const Texture* texture, bool recompile = true);
	void setTextureSource(const char* sampler, const char* source);
	/// The shared full-screen quad, created on first use
	static unsigned getQuadVertexArray();

	private:
	struct TextureEntry {
		String source;
		const Texture* texture = nullptr;
	};
	String m_materialName;
	uint64_t m_scheme;
	Material* m_material = nullptr;
	bool m_ownsMaterial = false;
	HashMap<TextureEntry> m_textures;
};

/// Placeholder for copies between buffers: only makes sure the registry has the attachment.
class CompositorPassCopy : public CompositorPass {
	public:
	CompositorPassCopy(const char* source, int attachment);
	void execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) override;

	private:
	int m_attachment;
};

}
