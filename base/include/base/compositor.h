#pragma once

#include <base/string.h>
#include <base/texture.h>
#include <cstdint>
#include <vector>

namespace base {

class CompositorPass;

/// One step of the frame: the buffers it draws into, its passes, and the connectors through which
/// it receives buffers from other compositors and hands its results on.
class Compositor {
	public:
	static constexpr int NAME_LENGTH = 64;
	static constexpr uint8_t DEPTH_SOURCE = 255;

	struct Slot {
		Texture::Format format = Texture::NONE;
		String source;          // input connector supplying this attachment
		uint8_t sourceAttachment = 0; // 0..3 colour, 255 depth
	};
	struct Buffer {
		char name[NAME_LENGTH];
		int width = 0, height = 0;
		float widthFactor = 0, heightFactor = 0;
		Slot colour[4];
		Slot depth;
		int unique = 0;
		const Texture* texture = nullptr;
		bool isRelative() const { return widthFactor != 0 && heightFactor != 0; }
	};
	/// Subscript: 0 the whole buffer, 1 its depth, 2..5 colour 0..3
	struct Connector {
		String name;
		String buffer;
		uint8_t subscript = 0;
	};
	struct PassEntry {
		String target;
		CompositorPass* pass;
	};

	explicit Compositor(const char* name = nullptr);
	~Compositor();
	Compositor(const Compositor&) = delete;
	Compositor& operator=(const Compositor&) = delete;

	/// The process-wide final target of every graph
	static Compositor* getOutput();

	const char* getName() const { return m_name; }

	/// Takes ownership of the pass
	void addPass(const char* target, CompositorPass* pass);
	CompositorPass* getPass(int index) const;
	const char* getPassTarget(int index) const;
	int getPassCount() const { return (int)m_passes.size(); }
	void removePass(int index);

	Buffer* addBuffer(const char* name, int width, int height, Texture::Format f0, Texture::Format f1 = Texture::NONE,
	                  Texture::Format f2 = Texture::NONE, Texture::Format f3 = Texture::NONE,
	                  Texture::Format depth = Texture::NONE, int unique = 0);
	Buffer* addRelativeBuffer(const char* name, float widthFactor, float heightFactor, Texture::Format f0,
	                          Texture::Format f1 = Texture::NONE, Texture::Format f2 = Texture::NONE,
	                          Texture::Format f3 = Texture::NONE, Texture::Format depth = Texture::NONE, int unique = 0);
	/// A read-only buffer that hands on an existing texture
	Buffer* addTexture(const char* name, const Texture* texture);
	Buffer* getBuffer(int index) const { return index >= 0 && index < (int)m_buffers.size() ? m_buffers[index] : nullptr; }
	int getBufferCount() const { return (int)m_buffers.size(); }
	Buffer* findBuffer(const char* name) const;
	void removeBuffer(const char* name);

	/// Buffer text is "buffer", "buffer:depth" or "buffer:0".."buffer:3"; null means the connector's own name
	void addInput(const char* name, const char* buffer = nullptr) { addConnector(m_inputs, name, buffer); }
	void addOutput(const char* name, const char* buffer = nullptr) { addConnector(m_outputs, name, buffer); }
	int findInput(const char* name) const { return findConnector(m_inputs, name); }
	int findOutput(const char* name) const { return findConnector(m_outputs, name); }
	const char* getInputName(int index) const { return connectorName(m_inputs, index); }
	const char* getOutputName(int index) const { return connectorName(m_outputs, index); }
	void removeInput(const char* name) { removeConnector(m_inputs, name); }
	void removeOutput(const char* name) { removeConnector(m_outputs, name); }
	const std::vector<Connector>& getInputs() const { return m_inputs; }
	const std::vector<Connector>& getOutputs() const { return m_outputs; }

	private:
	Buffer* appendBuffer(const char* name);
	void addConnector(std::vector<Connector>& list, const char* name, const char* buffer);
	static int findConnector(const std::vector<Connector>& list, const char* name);
	static const char* connectorName(const std::vector<Connector>& list, int index);
	static void removeConnector(std::vector<Connector>& list, const char* name);

	char m_name[NAME_LENGTH];
	std::vector<PassEntry> m_passes;
	std::vector<Buffer*> m_buffers;
	std::vector<Connector> m_inputs;
	std::vector<Connector> m_outputs;
};

}
