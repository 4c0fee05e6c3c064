#pragma once

#include <cstdint>

namespace base {

class AutoVariableSource;
class Camera;
class FrameBuffer;
class Material;
class Pass;

/// Per-frame drawing context handed to every drawable: target, viewport, scheme, camera,
/// material override and the pass bound last. Owns the automatic-variable source.
class RenderState {
	public:
	RenderState();
	~RenderState();
	RenderState(const RenderState&) = delete;
	RenderState& operator=(const RenderState&) = delete;

	void setCamera(const Camera* camera);
	/// Null means the screen; binds over the whole target unless it is already current
	void setTarget(FrameBuffer* target);
	/// Rebinds when the target or the viewport differs; viewport is x, y, width, height
	void setTarget(FrameBuffer* target, const int* viewport);
	void setScheme(uint64_t id) { m_scheme = id; }
	void setScheme(const char* name);
	void setMaterialOverride(Material* material) { m_override = material; }

	/// The pass of the override (or the material) for the current scheme, falling back to pass 0
	void bindMaterial(Material* material);
	/// A pass already bound only re-uploads its automatic variables
	void bindPass(Pass* pass);
	/// End of frame: default scheme, pass, blend and draw state, no buffers, the screen bound
	void reset();
	static void unbindBuffers();
	static void clearTarget();

	AutoVariableSource* getAutoVariables() const { return m_source; }
	const Camera* getCamera() const { return m_camera; }
	Material* getMaterialOverride() const { return m_override; }
	Pass* getCurrentPass() const { return m_pass; }
	uint64_t getScheme() const { return m_scheme; }
	const int* getViewport() const { return m_viewport; }

	private:
	AutoVariableSource* m_source;
	const Camera* m_camera;
	Pass* m_pass;
	Material* m_override;
	uint64_t m_scheme;
	int m_viewport[4];
};

}
