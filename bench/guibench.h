#pragma once
// What the GUI benchmarks share: a renderer that builds a frame's batches without drawing them,
// and a Dear ImGui context set up as ours is, with the same font

#include <base/gui/renderer.h>
#include <imgui.h>

/// Builds every batch as in a real frame and hands nothing to GL (the software rasteriser would
/// swamp the figure); the batches are recycled at the end of the frame
class BatchOnlyRenderer : public gui::Renderer {
	public:
	void end() override {
		m_clip.clear();
		m_latest.clear();
		m_spare.insert(m_spare.end(), m_pending.begin(), m_pending.end());
		m_pending.clear();
	}
	/// Vertices of the frame so far
	size_t vertices() const {
		size_t n = 0;
		for(const Batch* b : m_pending) n += b->vertices.size();
		return n;
	}
};

/// Makes a Dear ImGui context current for one case's run and puts back the one that was current,
/// so cases that keep their own contexts never draw into or destroy each other's
class ImGuiContextScope {
	public:
	explicit ImGuiContextScope(ImGuiContext* context) : m_previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(context); }
	~ImGuiContextScope() { ImGui::SetCurrentContext(m_previous); }
	ImGuiContextScope(const ImGuiContextScope&) = delete;
	ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;
	private:
	ImGuiContext* m_previous;
};

/// A new Dear ImGui context for a display of the size given, with DejaVu Sans at the size given and
/// its font atlas built. The current context stays as it was.
inline ImGuiContext* createImGuiContext(float width, float height, int fontSize, ImGuiBackendFlags flags = 0) {
	ImGuiContext* context = ImGui::CreateContext();
	ImGuiContextScope scope(context);
	ImGuiIO& io = ImGui::GetIO();
	io.IniFilename = nullptr;
	io.DisplaySize = ImVec2(width, height);
	io.BackendFlags |= flags;
	io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", (float)fontSize);
	unsigned char* pixels = nullptr;
	int w = 0, h = 0;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	io.Fonts->SetTexID((ImTextureID)(intptr_t)1);
	return context;
}
