/*
 * Turns a graph of compositors into a flat list of passes with their frame buffers, cameras and
 * texture bindings, then runs that list. The builder converts graph links into records, walks from
 * the output back to the producers while deciding which links share a buffer, and then compiles
 * the nodes in the opposite order so that producers draw before their consumers. The chain owns
 * the frame buffers, and build() must succeed before execute() has anything to draw. Cameras are
 * kept by name and survive a rebuild.
 */
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/compositortextureregistry.h>
#include <base/framebuffer.h>
#include <base/opengl.h>
#include <base/print.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

namespace base {

namespace {
// One piece of image data, shared by the links that carry it. The buffer may stay null until a
// producer supplies a description, and the frame buffer stays null until a pass first draws to it.
struct DataRecord {
	const Compositor::Buffer* buffer;
	FrameBuffer* frameBuffer;
};
// Source is a node index and output a connector index on that node. Subscript 0 means the whole
// buffer, 1 its depth and 2 to 5 its colour attachments 0 to 3. Resolved is set once the consuming
// node has been taken.
struct LinkRecord {
	int source;
	int output;
	DataRecord* data;
	uint8_t subscript;
	bool resolved;
};
struct NodeRecord {
	Compositor* compositor;
	std::vector<int> inputs; // link record per input connector, -1 when unlinked
	std::vector<int> outputs;
	// Position of the node's first appearance in the graph's links, counted from 1; 0 means no
	// link mentions it.
	int order = 0;
	bool taken = false;
};
struct Exposure {
	const FrameBuffer* frameBuffer;
	const Texture* texture;
};

Compositor::Buffer makeOutputBuffer() {
	Compositor::Buffer b;
	strcpy(b.name, "OUTPUT");
	return b;
}
// Stands for whatever target execute() is given. compile() recognises it by address and creates no
// frame buffer for it, which leaves the pass target null.
const Compositor::Buffer outputBuffer = makeOutputBuffer();

bool hasSource(const Compositor::Buffer* b) {
	for(const Compositor::Slot& s : b->colour) if(!s.source.empty()) return true;
	return !b->depth.source.empty();
}

bool compatible(const Compositor::Buffer* a, const Compositor::Buffer* b) {
	if(a == b) return true;
	if(a->width != b->width || a->height != b->height || a->widthFactor != b->widthFactor || a->heightFactor != b->heightFactor)
		return false;
	if(a->depth.format != b->depth.format) return false;
	for(int i = 0; i < 4; ++i) if(a->colour[i].format != b->colour[i].format) return false;
	// A slot with a source names an input of the compositor that declares it, so such buffers are
	// not interchangeable even when their sizes and formats agree.
	return !hasSource(a) && !hasSource(b) && a->texture == b->texture;
}
}

/// Build-time analysis of a graph; discarded when the build ends.
class CompositorChainBuilder {
	public:
	CompositorChainBuilder(CompositorChain& chain) : m_chain(chain), m_graph(*chain.m_graph) {}
	bool build();

	private:
	bool fail(const char* message) {
		say(message);
		return false;
	}
	/// Prints a line, composed as print does, and keeps it for whoever asked for the build
	void say(const String& line) {
		print("%s", Plain(line));
		size_t end = line.length();
		while(end && line[end - 1] == '\n') --end;
		// Keeps the line without its trailing newlines; a line with nothing else in it is not
		// recorded.
		if(end) m_chain.m_problems.push_back(String(line.str(), end));
	}
	void connect(int a, int output, int b, int input);
	bool makeLinks();
	bool order();
	bool assignBuffers(int node);
	bool check();
	void compile(int node);
	const Texture* sourceTexture(int node, const Compositor::Slot& slot);
	FrameBuffer* createFrameBuffer(const Compositor::Buffer* buffer, int node);
	int ownerOf(const Compositor::Buffer* buffer, int node) const;

	CompositorChain& m_chain;
	CompositorGraph& m_graph;
	std::vector<NodeRecord> m_nodes;
	std::vector<LinkRecord> m_links;
	// Links hold pointers to these records. A deque keeps them valid as it grows at the end, where
	// a vector could move its elements.
	std::deque<DataRecord> m_data;
	std::vector<int> m_taken;
	int m_outputNode = -1;
	std::vector<int> m_previousExposed;
};

void CompositorChainBuilder::connect(int a, int output, int b, int input) {
	m_links.push_back(LinkRecord { a, output, nullptr, 0, false });
	int index = (int)m_links.size() - 1;
	m_nodes[a].outputs.push_back(index);
	m_nodes[b].inputs[input] = index;
}

// Creates a record per graph node, then expands each graph link into connector links. Explicit
// indices are used when both are given, and are ignored if out of range. Otherwise a single output
// joins a single input whatever their names, and in the remaining cases outputs join inputs of the
// same name.
bool CompositorChainBuilder::makeLinks() {
	for(int i = 0; i < m_graph.getNodeCount(); ++i) {
		NodeRecord n;
		n.compositor = m_graph.getNode(i);
		n.inputs.assign(n.compositor->getInputs().size(), -1);
		m_nodes.push_back(n);
	}
	int next = 1;
	for(const CompositorGraph::Link& link : m_graph.getLinks()) {
		if(link.a >= m_nodes.size() || link.b >= m_nodes.size()) {
			say(String("Error: Compositor link to missing node\n"));
			return false;
		}
		int a = (int)link.a, b = (int)link.b;
		if(!m_nodes[a].order) m_nodes[a].order = next++;
		if(!m_nodes[b].order) m_nodes[b].order = next++;
		const Compositor* from = m_nodes[a].compositor;
		const Compositor* to = m_nodes[b].compositor;
		int outputs = (int)from->getOutputs().size(), inputs = (int)to->getInputs().size();
		if(link.output >= 0 && link.input >= 0) {
			if(link.output < outputs && link.input < inputs) connect(a, link.output, b, link.input);
		}
		else if(outputs == 1 && inputs == 1) connect(a, 0, b, 0);
		else {
			for(int o = 0; o < outputs; ++o) {
				int in = to->findInput(from->getOutputName(o));
				if(in >= 0) connect(a, o, b, in);
			}
		}
	}
	// Subscripts: only one side of a connection may pick an attachment
	for(NodeRecord& n : m_nodes) {
		for(size_t i = 0; i < n.inputs.size(); ++i) {
			if(n.inputs[i] < 0) continue;
			LinkRecord& l = m_links[n.inputs[i]];
			uint8_t out = m_nodes[l.source].compositor->getOutputs()[l.output].subscript;
			uint8_t in = n.compositor->getInputs()[i].subscript;
			// An attachment picked out by one side has no attachments of its own for the other
			// side to pick from. The clash is recorded, but the link stays with subscript 0 and
			// the build goes on.
			if(out && in) say(composeLine("Error: Invalid compositor input %s:%s\n", Name(n.compositor->getName()), Name(n.compositor->getInputName(i))));
			else l.subscript = out ? out : in;
		}
	}
	return true;
}

// Takes nodes from the output backwards, each one only after its consumers, and fills m_taken in
// that order. Buffers are assigned along the way, so a consumer's choice is known when its
// producer is reached. Fails if the output is unlinked or if no waiting node has all its consumers
// taken.
bool CompositorChainBuilder::order() {
	for(int i = 0; i < (int)m_nodes.size(); ++i) {
		if(m_nodes[i].compositor == Compositor::getOutput()) {
			m_outputNode = i;
			break;
		}
	}
	if(m_outputNode < 0 || m_nodes[m_outputNode].inputs.empty() || m_nodes[m_outputNode].inputs[0] < 0)
		return fail("Error: Compositor chain not linked to output\n");
	LinkRecord& out = m_links[m_nodes[m_outputNode].inputs[0]];
	m_data.push_back(DataRecord { &outputBuffer, nullptr });
	out.data = &m_data.back();
	// The output node itself is never put in the ready list, so its link is marked here; otherwise
	// the source would wait forever.
	out.resolved = true;

	std::vector<int> ready;
	// A source with further outputs must wait for those consumers too. It joins the list when one
	// of them is taken.
	if(m_nodes[out.source].outputs.size() == 1) ready.push_back(out.source);
	for(int i = 0; i < (int)m_nodes.size(); ++i) {
		if(i != m_outputNode && m_nodes[i].outputs.empty() && std::find(ready.begin(), ready.end(), i) == ready.end()) ready.push_back(i);
	}
	while(!ready.empty()) {
		int best = -1;
		for(size_t k = 0; k < ready.size(); ++k) {
			const NodeRecord& n = m_nodes[ready[k]];
			bool resolved = true;
			for(int l : n.outputs) resolved = resolved && m_links[l].resolved;
			if(!resolved) continue;
			// The latest linked node is taken first, and because the list is compiled in reverse
			// it runs last. Of two waiting nodes with order 2 and 5, the one with 5 is taken now
			// and draws after the other. Equal orders take the lower index first.
			if(best < 0 || n.order > m_nodes[ready[best]].order ||
			   (n.order == m_nodes[ready[best]].order && ready[k] < ready[best]))
				best = (int)k;
		}
		if(best < 0) return fail("Error: Compositor link failed\n");
		int node = ready[best];
		ready.erase(ready.begin() + best);
		m_taken.push_back(node);
		m_nodes[node].taken = true;
		for(int l : m_nodes[node].inputs) {
			if(l < 0) continue;
			m_links[l].resolved = true;
			int source = m_links[l].source;
			// A taken producer means the links loop back: it would be taken forever
			if(m_nodes[source].taken || source == m_outputNode) return fail("Error: Compositor link failed\n");
			if(std::find(ready.begin(), ready.end(), source) == ready.end()) ready.push_back(source);
		}
		if(!assignBuffers(node)) return false;
	}
	return true;
}

// Groups this node's links by the buffer name their connectors use and gives each group one shared
// record. An input and an output that both name "scene" therefore pass the same image through. The
// record comes from a link that already has a buffer, then from the compositor's own buffer of
// that name; failing both, an empty record is left for a producer to fill.
bool CompositorChainBuilder::assignBuffers(int node) {
	const Compositor* c = m_nodes[node].compositor;
	struct List {
		const char* name;
		std::vector<int> links;
	};
	std::vector<List> lists;
	auto add = [&](const char* name, int link) {
		for(List& l : lists) {
			if(strcmp(l.name, name) == 0) {
				l.links.push_back(link);
				return;
			}
		}
		lists.push_back(List { name, { link } });
	};
	for(int l : m_nodes[node].outputs) add(c->getOutputs()[m_links[l].output].buffer.str(), l);
	for(size_t i = 0; i < m_nodes[node].inputs.size(); ++i) {
		if(m_nodes[node].inputs[i] >= 0) add(c->getInputs()[i].buffer.str(), m_nodes[node].inputs[i]);
	}
	for(List& list : lists) {
		DataRecord* record = nullptr;
		for(int l : list.links) {
			if(m_links[l].data && m_links[l].data->buffer) {
				record = m_links[l].data;
				break;
			}
		}
		if(!record) record = m_links[list.links.back()].data;
		for(int l : list.links) {
			DataRecord* d = m_links[l].data;
			// A record with a buffer here means the search above found one too, so record->buffer
			// is not null when it is read.
			if(d && d != record && d->buffer && !compatible(d->buffer, record->buffer)) {
				say(composeLine("Error: Buffer mismatch within links from %s : %s\n", Name(c->getName()), Name(c->getOutputName(m_links[l].output))));
				return false;
			}
		}
		if(const Compositor::Buffer* buffer = c->findBuffer(list.name)) {
			if(!record) {
				m_data.push_back(DataRecord { buffer, nullptr });
				record = &m_data.back();
			}
			else if(!record->buffer) record->buffer = buffer;
			else if(!compatible(record->buffer, buffer)) {
				say(composeLine("Error: Buffer mismatch for %s:%s\n", Name(c->getName()), Name(list.name)));
				return false;
			}
		}
		if(!record) {
			m_data.push_back(DataRecord { nullptr, nullptr });
			record = &m_data.back();
		}
		for(int l : list.links) m_links[l].data = record;
	}
	return true;
}

// compile() reads the buffer of a link's record without testing it, so a link that no compositor
// gave a buffer must stop the build here. An unconnected input only gives a warning.
bool CompositorChainBuilder::check() {
	for(const LinkRecord& l : m_links) {
		if(!l.data || !l.data->buffer) {
			const Compositor* c = m_nodes[l.source].compositor;
			say(composeLine("Error: Compositor output %s:%s has no data\n", Name(c->getName()), Name(c->getOutputName(l.output))));
			return false;
		}
	}
	for(const NodeRecord& n : m_nodes) {
		for(size_t i = 0; i < n.inputs.size(); ++i) {
			if(n.inputs[i] < 0) say(composeLine("Warning: Compositior %s input '%s' not connected\n", Name(n.compositor->getName()), Name(n.compositor->getInputName(i))));
		}
	}
	// The 1 accounts for the output node, which is not taken.
	int skipped = (int)m_nodes.size() - 1 - (int)m_taken.size();
	// Nodes that feed nothing are a graph being drawn, not a fault in it
	if(skipped > 0) printf("Warning: Skipped %d compositors\n", skipped);
	return true;
}

// A shared record may carry a buffer declared by another node. Its source slots name inputs of
// that node, so they have to be looked up there. The current node is tried first because one
// compositor may appear in the graph more than once.
int CompositorChainBuilder::ownerOf(const Compositor::Buffer* buffer, int node) const {
	auto owns = [&](int n) {
		const Compositor* c = m_nodes[n].compositor;
		for(int i = 0; i < c->getBufferCount(); ++i) if(c->getBuffer(i) == buffer) return true;
		return false;
	};
	if(owns(node)) return node;
	for(int n = 0; n < (int)m_nodes.size(); ++n) if(owns(n)) return n;
	return node;
}

// Returns null when the input is missing or unlinked, or when its producer has drawn nothing. The
// producer's frame buffer must already exist, which the producer-first compile order provides.
const Texture* CompositorChainBuilder::sourceTexture(int node, const Compositor::Slot& slot) {
	int input = m_nodes[node].compositor->findInput(slot.source);
	if(input < 0 || m_nodes[node].inputs[input] < 0) return nullptr;
	const DataRecord* record = m_links[m_nodes[node].inputs[input]].data;
	if(!record) return nullptr;
	if(record->buffer && record->buffer->texture) return record->buffer->texture;
	if(!record->frameBuffer) return nullptr;
	const Texture& t = slot.sourceAttachment == Compositor::DEPTH_SOURCE ? record->frameBuffer->getDepthTexture()
	                                                                     : record->frameBuffer->getTexture(slot.sourceAttachment);
	return t.getHandle() ? &t : nullptr;
}

FrameBuffer* CompositorChainBuilder::createFrameBuffer(const Compositor::Buffer* buffer, int node) {
	node = ownerOf(buffer, node);
	// Each dimension is chosen separately, and a scaled size is cut to whole pixels: 0.5 of 1281
	// gives 640.
	int width = buffer->widthFactor > 0 ? (int)(m_chain.m_width * buffer->widthFactor) : buffer->width;
	int height = buffer->heightFactor > 0 ? (int)(m_chain.m_height * buffer->heightFactor) : buffer->height;
	FrameBuffer* fb = new FrameBuffer(width, height);
	fb->bind();
	if(buffer->depth.format) {
		fb->addDepth(buffer->depth.format);
		Texture depth = fb->getDepthTexture();
		if(depth.getHandle()) depth.setFilter(GL_NEAREST, GL_NEAREST);
	}
	else if(!buffer->depth.source.empty()) {
		if(const Texture* t = sourceTexture(node, buffer->depth)) fb->attachDepth(*t);
	}
	for(int i = 0; i < 4; ++i) {
		const Compositor::Slot& slot = buffer->colour[i];
		// The first slot without format or source ends the list, so colour slots must be filled
		// from 0 without gaps.
		if(slot.source.empty() && !slot.format) break;
		if(slot.format) fb->addColour(slot.format);
		else if(const Texture* t = sourceTexture(node, slot)) fb->attachColour(i, *t);
		else fb->addColour(Texture::RGBA8);
	}
	m_chain.m_frameBuffers.push_back(fb);
	return fb;
}

// Resolves a target for each pass, appends the passes to the chain, then works out which textures
// to bind or reset before each one. A target name is looked up among the linked inputs, then the
// linked outputs, then the compositor's own buffers. A pass whose target cannot be used is
// reported and left out, without failing the build.
void CompositorChainBuilder::compile(int node) {
	NodeRecord& n = m_nodes[node];
	Compositor* c = n.compositor;
	std::vector<FrameBuffer*> slots(c->getBufferCount(), nullptr);
	size_t first = m_chain.m_passes.size();
	auto slotOf = [&](const Compositor::Buffer* b) -> FrameBuffer*& {
		for(int i = 0; i < c->getBufferCount(); ++i) if(c->getBuffer(i) == b) return slots[i];
		static FrameBuffer* none;
		none = nullptr;
		return none;
	};
	for(int p = 0; p < c->getPassCount(); ++p) {
		const char* target = c->getPassTarget(p);
		int link = -1;
		for(size_t i = 0; i < c->getInputs().size(); ++i) {
			const Compositor::Connector& in = c->getInputs()[i];
			if(in.subscript || strcmp(in.buffer.str(), target) != 0) continue;
			link = n.inputs[i];
			break;
		}
		if(link < 0) {
			for(size_t o = 0; o < c->getOutputs().size(); ++o) {
				const Compositor::Connector& out = c->getOutputs()[o];
				if(out.subscript || strcmp(out.buffer.str(), target) != 0) continue;
				for(int l : n.outputs) if(m_links[l].output == (int)o) link = l;
				break;
			}
		}
		FrameBuffer* fb = nullptr;
		if(link >= 0) {
			DataRecord* record = m_links[link].data;
			// A supplied texture and a single picked attachment can be sampled but not drawn to as
			// a whole target.
			if(record->buffer->texture || m_links[link].subscript) {
				say(composeLine("Error: Compositor target %s is read only in %s\n", Name(target), Name(c->getName())));
				continue;
			}
			// Created by the first pass that draws to the shared data; later passes and later
			// nodes with the same record reuse it.
			if(record->buffer != &outputBuffer && !record->frameBuffer) record->frameBuffer = createFrameBuffer(record->buffer, node);
			fb = record->frameBuffer;
			for(int i = 0; i < c->getBufferCount(); ++i) if(c->getBuffer(i) == record->buffer) slots[i] = fb;
		}
		else {
			const Compositor::Buffer* buffer = c->findBuffer(target);
			if(!buffer) {
				say(composeLine("Error: Compositor has no target buffer %s\n", Name(target)));
				continue;
			}
			if(buffer->texture) {
				say(composeLine("Error: Compositor target %s is read only in %s\n", Name(target), Name(c->getName())));
				continue;
			}
			FrameBuffer*& slot = slotOf(buffer);
			if(!slot) slot = createFrameBuffer(buffer, node);
			fb = slot;
		}
		CompositorPass* pass = c->getPass(p);
		// Passes that name no camera draw from the one bound as "default", not whichever came first
		const char* camera = pass->getCamera();
		// Stores an index rather than a camera, so setCamera() can change the camera afterwards
		// without a rebuild.
		int cameraIndex = m_chain.getCameraIndex(camera ? camera : "default");
		m_chain.m_passes.push_back(CompositorChain::CompiledPass { pass, fb, cameraIndex, {}, {} });
	}
	if(m_chain.m_passes.size() == first) {
		// Returning here leaves m_previousExposed as it was, so the next compositor with passes
		// still resets those names.
		say(composeLine("Compositor %s has no valid passes\n", Name(c->getName())));
		return;
	}

	// What this compositor's materials may sample, by registry index
	CompositorTextureRegistry& registry = CompositorTextureRegistry::getInstance();
	std::map<int, Exposure> exposed;
	for(int i = 0; i < c->getBufferCount(); ++i) {
		const Compositor::Buffer* b = c->getBuffer(i);
		if(slots[i] || b->texture) exposed[registry.getIndex(b->name)] = Exposure { slots[i], b->texture };
	}
	// Linked inputs come after the compositor's own buffers, so they replace an entry with the
	// same index. Inputs whose producer drew nothing are left out.
	for(size_t i = 0; i < n.inputs.size(); ++i) {
		if(n.inputs[i] < 0) continue;
		const LinkRecord& l = m_links[n.inputs[i]];
		int index = registry.getIndex(c->getInputs()[i].buffer.str());
		if(l.data->buffer->texture) exposed[index] = Exposure { nullptr, l.data->buffer->texture };
		else if(!l.data->frameBuffer) continue;
		else if(l.subscript == 1) exposed[index] = Exposure { nullptr, &l.data->frameBuffer->getDepthTexture() };
		else if(l.subscript >= 2) exposed[index] = Exposure { nullptr, &l.data->frameBuffer->getTexture(l.subscript - 2) };
		else exposed[index] = Exposure { l.data->frameBuffer, nullptr };
	}

	// A buffer is not bound for sampling while a pass draws into it
	CompositorChain::CompiledPass& head = m_chain.m_passes[first];
	// Clears names the previous compositor left bound that this one does not expose, so its
	// materials cannot sample them.
	for(int index : m_previousExposed) if(!exposed.count(index)) head.resets.push_back(index);
	int withheld = -1;
	for(auto& e : exposed) {
		if(e.second.frameBuffer && e.second.frameBuffer == head.target) withheld = e.first;
		else head.bindings.push_back(CompositorChain::Binding { e.first, e.second.frameBuffer, e.second.texture });
	}
	for(size_t p = first + 1; p < m_chain.m_passes.size(); ++p) {
		CompositorChain::CompiledPass& pass = m_chain.m_passes[p];
		// Passes that keep drawing to the withheld buffer need no change. Once the target differs,
		// that buffer is bound again and the new target's name is withheld instead. With exposed
		// buffers A and B and targets A, A, B, the first pass binds only B, the second changes
		// nothing, and the third binds A and resets B.
		if(withheld >= 0 && pass.target == exposed[withheld].frameBuffer) continue;
		if(withheld >= 0) {
			pass.bindings.push_back(CompositorChain::Binding { withheld, exposed[withheld].frameBuffer, exposed[withheld].texture });
			withheld = -1;
		}
		for(auto& e : exposed) {
			if(e.second.frameBuffer && e.second.frameBuffer == pass.target) {
				pass.resets.push_back(e.first);
				withheld = e.first;
				break;
			}
		}
	}
	m_previousExposed.clear();
	// The name withheld by the last pass is already unbound, so the next compositor has no need to
	// reset it.
	for(auto& e : exposed) if(e.first != withheld) m_previousExposed.push_back(e.first);
}

bool CompositorChainBuilder::build() {
	if(!makeLinks() || !order() || !check()) return false;
	// Runs backwards over the consumer-first list, because sourceTexture() and the input bindings
	// need the producers' frame buffers.
	for(size_t i = m_taken.size(); i-- > 0;) compile(m_taken[i]);
	return true;
}

// ---- Chain -----------------------------------------------------------------------------------

CompositorChain::CompositorChain(CompositorGraph* graph) : m_graph(graph) {}

CompositorChain::~CompositorChain() { clear(); }

// The caller owns the chain. Built at size 0, its scaled buffers have no area until build() is
// called with a real size.
CompositorChain* CompositorChain::createDefault() {
	CompositorChain* chain = new CompositorChain(CompositorGraph::getDefault());
	chain->build(0, 0);
	return chain;
}

// Cameras and recorded problems are kept, so a rebuild finds its cameras again and a failed build
// can still be explained.
void CompositorChain::clear() {
	// Placeholders must not keep the names of the textures deleted with our frame buffers
	CompositorTextureRegistry& registry = CompositorTextureRegistry::getInstance();
	for(const CompiledPass& p : m_passes) {
		for(const Binding& b : p.bindings) registry.reset(b.index);
	}
	for(FrameBuffer* fb : m_frameBuffers) delete fb;
	m_frameBuffers.clear();
	m_passes.clear();
	m_built = false;
}

bool CompositorChain::build(int width, int height) {
	clear();
	m_problems.clear();
	if(!m_graph) {
		printf("Error: No compositor data\n");
		m_problems.push_back("Error: No compositor data");
		return false;
	}
	Compositor* output = Compositor::getOutput();
	// The output compositor is shared between chains, so its single unnamed input is added only
	// once. order() needs that input to find the start of its walk.
	if(output->getInputs().empty()) output->addInput("");
	m_width = width;
	m_height = height;
	CompositorChainBuilder builder(*this);
	bool built = builder.build();
	// Frame buffers were bound while being made
	FrameBuffer::getScreen()->bind();
	// A half-built chain would draw a partial frame: leave nothing to execute
	if(!built) clear();
	// Set last because clear() resets it to false.
	m_built = built;
	return built;
}

void CompositorChain::execute(FrameBuffer* target, Scene* scene, RenderQueue* queue) {
	if(!target) target = FrameBuffer::getScreen();
	int viewport[4] = { 0, 0, target->getWidth(), target->getHeight() };
	executePasses(target, viewport, scene, queue);
}

void CompositorChain::execute(Scene* scene, RenderQueue* queue) { execute(FrameBuffer::getScreen(), scene, queue); }

// Applies each pass's resets and bindings before drawing, so the passes depend on running in list
// order. A pass without a target of its own draws to the caller's target and viewport; the others
// cover their whole frame buffer. An unset camera is handed on as null.
void CompositorChain::executePasses(FrameBuffer* target, const int* viewport, Scene* scene, RenderQueue* queue) {
	CompositorTextureRegistry& registry = CompositorTextureRegistry::getInstance();
	for(CompiledPass& p : m_passes) {
		for(int index : p.resets) registry.reset(index);
		for(const Binding& b : p.bindings) {
			if(b.frameBuffer) registry.bindFrameBuffer(b.index, b.frameBuffer);
			else if(b.texture) registry.bindTexture(b.index, *b.texture);
		}
		Camera* camera = p.camera >= 0 && p.camera < (int)m_cameras.size() ? m_cameras[p.camera].camera : nullptr;
		if(p.target) {
			int own[4] = { 0, 0, p.target->getWidth(), p.target->getHeight() };
			p.pass->execute(p.target, own, queue, camera, scene);
		}
		else p.pass->execute(target, viewport, queue, camera, scene);
	}
}

// Adds an entry without a camera when the name is new. Compiled passes store these indices, so
// entries must not be removed or reordered.
int CompositorChain::getCameraIndex(const char* name) {
	char cut[Compositor::NAME_LENGTH];
	strncpy(cut, name ? name : "", sizeof(cut) - 1);
	cut[sizeof(cut) - 1] = 0;
	for(size_t i = 0; i < m_cameras.size(); ++i) if(strcmp(m_cameras[i].name, cut) == 0) return (int)i;
	CameraEntry e;
	e.camera = nullptr;
	strcpy(e.name, cut);
	m_cameras.push_back(e);
	return (int)m_cameras.size() - 1;
}

void CompositorChain::setCamera(const char* name, Camera* camera) { m_cameras[getCameraIndex(name)].camera = camera; }

// Names the other chain lacks keep their camera here, but an entry it holds without a camera
// overwrites this chain's with null.
void CompositorChain::copyCameras(const CompositorChain* other) {
	if(!other || other == this) return;
	for(const CameraEntry& e : other->m_cameras) setCamera(e.name, e.camera);
}

// Unlike getCameraIndex(), this adds no entry. Null means either an unknown name or one without a
// camera.
Camera* CompositorChain::getCamera(const char* name) const {
	if(!name) return nullptr;
	for(const CameraEntry& e : m_cameras) if(strncmp(e.name, name, Compositor::NAME_LENGTH - 1) == 0) return e.camera;
	return nullptr;
}

const char* CompositorChain::getCameraName(int index) const {
	return index >= 0 && index < (int)m_cameras.size() ? m_cameras[index].name : nullptr;
}

// Null is also the result for a valid pass that draws to the target given to execute().
FrameBuffer* CompositorChain::getPassTarget(int index) const {
	return index >= 0 && index < (int)m_passes.size() ? m_passes[index].target : nullptr;
}

CompositorPass* CompositorChain::getPass(int index) const {
	return index >= 0 && index < (int)m_passes.size() ? m_passes[index].pass : nullptr;
}

// Uses the first node with this name and its first pass that targets the buffer. The result is
// null if that pass was left out of the build or draws to the target given to execute(), and also
// for a buffer that no pass of that node draws to.
FrameBuffer* CompositorChain::getFrameBuffer(const char* compositor, const char* buffer) const {
	if(!m_built || !m_graph || !compositor || !buffer) return nullptr;
	for(int i = 0; i < m_graph->getNodeCount(); ++i) {
		const Compositor* c = m_graph->getNode(i);
		if(strcmp(c->getName(), compositor) != 0) continue;
		for(int p = 0; p < c->getPassCount(); ++p) {
			if(strcmp(c->getPassTarget(p), buffer) != 0) continue;
			for(const CompiledPass& cp : m_passes) if(cp.pass == c->getPass(p)) return cp.target;
			return nullptr;
		}
		return nullptr;
	}
	return nullptr;
}

}
