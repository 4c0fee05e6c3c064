#pragma once

#include <cstdint>
#include <vector>

namespace base {

class Compositor;
class CompositorResolver;

/// Compositors joined by links from an output connector of one node to an input connector of another.
/// A graph ends in the built-in output compositor.
class CompositorGraph {
	public:
	/// A connector index of -1 joins the two compositors by connector names
	struct Link {
		uint64_t a, b;
		int output, input;
	};

	CompositorGraph() = default;

	/// The default graph: clear, then draw the scene's queues 0..255 into the output
	static CompositorGraph* getDefault();

	/// Appends the compositor, also when it is a node already
	int addNode(Compositor* compositor);
	Compositor* getNode(int index) const { return index >= 0 && index < (int)m_nodes.size() ? m_nodes[index] : nullptr; }
	int getNodeCount() const { return (int)m_nodes.size(); }
	const std::vector<Link>& getLinks() const { return m_links; }
	/// Index of the n-th node holding the compositor, -1 when there are fewer
	int findNode(const Compositor* compositor, int n = 0) const;

	void link(int a, int b, const char* output, const char* input);
	void link(int a, int b) { link(a, b, nullptr, nullptr); }
	void link(int a, int b, const char* name) { link(a, b, name, name); }
	void link(Compositor* a, Compositor* b, const char* output, const char* input);
	void link(Compositor* a, Compositor* b) { link(a, b, nullptr, nullptr); }
	void link(Compositor* a, Compositor* b, const char* name) { link(a, b, name, name); }

	bool hasRelativeBuffers() const;
	void resolve(CompositorResolver* resolver);

	private:
	std::vector<Compositor*> m_nodes;
	std::vector<Link> m_links;
};

}
