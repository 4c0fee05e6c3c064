/*
 * Keeps compositors as a list of nodes, joined by links that refer to nodes by their index in that
 * list. Linking by pointer first adds a compositor that is not yet a node, then goes through the
 * index form, which turns output and input names into numbers. The default graph is built on the
 * first request and shared by later callers.
 */
#include <base/compositorgraph.h>
#include <base/compositor.h>
#include <base/compositorpass.h>
#include <base/print.h>
#include <cstdio>

namespace base {

CompositorGraph* CompositorGraph::getDefault() {
	static CompositorGraph* graph = nullptr;
	if(!graph) {
		static Compositor compositor;
		compositor.addPass("0", new CompositorPassClear(CompositorPassClear::COLOUR | CompositorPassClear::DEPTH, 0x000020u, 1.0f));
		compositor.addPass("0", new CompositorPassScene(0, 255));
		compositor.addOutput("0");
		static CompositorGraph g;
		g.link(&compositor, Compositor::getOutput());
		graph = &g;
	}
	return graph;
}

int CompositorGraph::addNode(Compositor* compositor) {
	m_nodes.push_back(compositor);
	return (int)m_nodes.size() - 1;
}

// n is how many matches to pass over, as one compositor may be several nodes: with nodes A, B, A,
// n = 1 gives index 2 for A, and n = 2 gives -1.
int CompositorGraph::findNode(const Compositor* compositor, int n) const {
	for(size_t i = 0; i < m_nodes.size(); ++i) {
		if(m_nodes[i] == compositor && n-- == 0) return (int)i;
	}
	return -1;
}

void CompositorGraph::link(int a, int b, const char* output, const char* input) {
	Compositor* from = getNode(a);
	Compositor* to = getNode(b);
	int out = -1, in = -1;
	if(output) {
		out = from ? from->findOutput(output) : -1;
		if(out < 0) print("Link: No compositor output '%s'\n", Name(output));
	}
	if(input) {
		in = to ? to->findInput(input) : -1;
		if(in < 0) print("Link: No compositor input '%s'\n", Name(input));
	}
	// A name that was not found still makes a link, stored with the same -1 as a name left out.
	m_links.push_back(Link { (uint64_t)a, (uint64_t)b, out, in });
}

void CompositorGraph::link(Compositor* a, Compositor* b, const char* output, const char* input) {
	int ia = findNode(a);
	if(ia < 0) ia = addNode(a);
	int ib = findNode(b);
	if(ib < 0) ib = addNode(b);
	link(ia, ib, output, input);
}

bool CompositorGraph::hasRelativeBuffers() const {
	for(const Compositor* c : m_nodes) {
		for(int i = 0; i < c->getBufferCount(); ++i) if(c->getBuffer(i)->isRelative()) return true;
	}
	return false;
}

void CompositorGraph::resolve(CompositorResolver* resolver) {
	for(Compositor* c : m_nodes) {
		for(int i = 0; i < c->getPassCount(); ++i) c->getPass(i)->resolve(resolver);
	}
}

}
