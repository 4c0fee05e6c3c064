#pragma once

#include <base/compositor.h>
#include <vector>

namespace base {

class Camera;
class CompositorGraph;
class CompositorPass;
class FrameBuffer;
class RenderQueue;
class Scene;
class Texture;

/// A compositor graph compiled for one target size: frame buffers, passes in drawing order with
/// their targets and cameras, and when each compositor buffer is exposed to materials.
class CompositorChain {
	public:
	explicit CompositorChain(CompositorGraph* graph);
	~CompositorChain();
	CompositorChain(const CompositorChain&) = delete;
	CompositorChain& operator=(const CompositorChain&) = delete;

	/// A chain over the default graph, built at 0 x 0
	static CompositorChain* createDefault();

	/// Prints the reason and returns false on failure; a failed chain is left empty
	bool build(int width, int height);
	/// The lines the last build printed about faults in the graph (errors, inputs not connected,
	/// compositors left without passes), without their line feeds: a chain that built may still lack
	/// what the graph meant
	const std::vector<String>& getProblems() const { return m_problems; }
	/// Frees the frame buffers and compiled passes; camera bindings stay
	void clear();

	void execute(FrameBuffer* target, Scene* scene, RenderQueue* queue);
	void execute(Scene* scene, RenderQueue* queue);
	void executePasses(FrameBuffer* target, const int* viewport, Scene* scene, RenderQueue* queue);

	/// Index of the camera entry of that name, added unbound when missing
	int getCameraIndex(const char* name);
	void setCamera(const char* name, Camera* camera);
	void setDefaultCamera(Camera* camera) { setCamera("default", camera); }
	void copyCameras(const CompositorChain* other);
	Camera* getCamera(const char* name) const;
	int getCameraCount() const { return (int)m_cameras.size(); }
	const char* getCameraName(int index) const;

	CompositorGraph* getGraph() const { return m_graph; }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	bool isBuilt() const { return m_built; }
	int getFrameBufferCount() const { return (int)m_frameBuffers.size(); }
	int getPassCount() const { return (int)m_passes.size(); }
	/// Frame buffer of the compiled pass, null for the chain's own target
	FrameBuffer* getPassTarget(int index) const;
	CompositorPass* getPass(int index) const;
	/// Frame buffer that the compositor's first pass into that buffer draws into
	FrameBuffer* getFrameBuffer(const char* compositor, const char* buffer) const;

	private:
	struct CameraEntry {
		Camera* camera;
		char name[Compositor::NAME_LENGTH];
	};
	struct Binding {
		int index;
		const FrameBuffer* frameBuffer;
		const Texture* texture;
	};
	struct CompiledPass {
		CompositorPass* pass;
		FrameBuffer* target;
		int camera;
		std::vector<Binding> bindings;
		std::vector<int> resets;
	};
	friend class CompositorChainBuilder;

	CompositorGraph* m_graph;
	std::vector<FrameBuffer*> m_frameBuffers;
	std::vector<CameraEntry> m_cameras;
	std::vector<CompiledPass> m_passes;
	bool m_built = false;
	int m_width = 0, m_height = 0;
	std::vector<String> m_problems;
};

}
