/*
 * Describes how geometry is drawn: a material holds an ordered list of passes, and each pass joins
 * blend and draw state with a shader, variables and textures. A caller picks a pass by index or by
 * scheme, whose names map to numeric ids through static functions shared by all materials. Blend
 * and draw state are plain values edited directly on the pass, while shader, scheme and textures
 * go through setters.
 */
#pragma once

#include <base/shadervars.h>
#include <cstdint>
#include <vector>

namespace base {

class Shader;
class Texture;
class Material;
class AutoVariableSource;

/// Fixed-function blending of a pass.
struct BlendState {
	enum Mode { NONE = 0, ALPHA = 1, ADD = 2, MULTIPLY = 3 };
	bool enabled = false;
	bool separate = false;
	unsigned source = 0, destination = 0, sourceAlpha = 0, destinationAlpha = 0;

	void set(int mode);
	void set(int colourMode, int alphaMode);
	void apply() const;
	bool operator==(const BlendState& o) const;
	// Defined through ==, so a field added to the struct needs handling only there.
	bool operator!=(const BlendState& o) const { return !(*this == o); }
};

/// Culling, depth, colour mask, wireframe and polygon offset of a pass.
struct DrawState {
	enum Cull { CULL_NONE = 0, CULL_BACK = 1, CULL_FRONT = 2 };
	enum Depth { DEPTH_ALWAYS, DEPTH_LESS, DEPTH_LEQUAL, DEPTH_GREATER, DEPTH_GEQUAL, DEPTH_EQUAL, DEPTH_OFF };
	// One bit per channel, so masks combine with |: red and blue give 1 | 4 = 5, and all four give
	// 15.
	enum Mask { MASK_RED = 1, MASK_GREEN = 2, MASK_BLUE = 4, MASK_ALPHA = 8, MASK_ALL = 15 };
	int cullMode = CULL_BACK;
	// Less-or-equal lets a second pass over the same geometry draw at the depth the first one
	// wrote.
	int depthFunction = DEPTH_LEQUAL;
	bool depthWrite = true;
	unsigned char colourMask = MASK_ALL;
	bool wireframe = false;
	float polygonOffset = 0;

	void apply() const;
	bool operator==(const DrawState& o) const;
	bool operator!=(const DrawState& o) const { return !(*this == o); }
};

/// One complete way of drawing: state, shader, variables and textures by sampler name.
class Pass {
	public:
	struct TextureSlot {
		const Texture* texture;
		int names;
	};
	struct SharedVariables {
		ShaderVars* vars;
		int* locations;
		int length;
	};
	/// Results of compile.
	enum CompileResult { FAILED = 0, OK = 1, MISSING_VARIABLES = 2 };

	Pass(Material* owner);
	~Pass();
	Pass(const Pass&) = delete;
	Pass& operator=(const Pass&) = delete;
	Pass* clone(Material* owner) const;

	// Only stores the pointer; nothing is compiled here.
	void setShader(Shader* shader) { m_shader = shader; }
	Shader* getShader() const { return m_shader; }
	bool isCompiled() const;
	void setScheme(const char* name);
	uint64_t getScheme() const { return m_scheme; }
	// Stores the id unchecked, unlike setScheme, which takes a name.
	void setSchemeId(uint64_t id) { m_scheme = id; }
	const char* getSchemeName() const;
	Material* getMaterial() const { return m_owner; }

	ShaderVars& getVariables() { return *m_variables; }
	const ShaderVars& getVariables() const { return *m_variables; }
	SharedVariables& addSharedVariables(ShaderVars* vars);
	bool hasSharedVariables(const ShaderVars* vars) const;
	void removeSharedVariables(const ShaderVars* vars);
	// The live list, not a copy: adding or removing entries while iterating can invalidate the
	// iterators.
	const std::vector<SharedVariables>& getSharedVariables() const { return m_shared; }

	int getTextureSlot(const char* sampler) const;
	const Texture* getTexture(const char* sampler) const;
	const Texture* getTexture(int slot) const;
	int getTextureCount() const { return (int)m_textures.size(); }
	void setTexture(int slot, const char* sampler, const Texture* texture);
	void setTexture(const char* sampler, const Texture* texture);

	int compile();
	void bind(AutoVariableSource* source = nullptr);
	void bindTextures() const;
	void updateVariables(AutoVariableSource* source, bool autoOnly);
	void uploadVariables(AutoVariableSource* source, bool autoOnly);

	BlendState blend;
	DrawState state;

	private:
	const int* samplerUnit(const ShaderVars* vars, const char* sampler) const;

	ShaderVars* m_variables;
	std::vector<TextureSlot> m_textures;
	std::vector<SharedVariables> m_shared;
	Material* m_owner;
	Shader* m_shader;
	uint64_t m_scheme;
};

/// Ordered passes: pass 0 is the default, others are chosen by scheme.
class Material {
	public:
	Material();
	~Material();
	Material(const Material&) = delete;
	Material& operator=(const Material&) = delete;

	Pass* addPass(const char* scheme = nullptr);
	Pass* addPass(const Pass* pass, const char* scheme = nullptr);
	Material* clone() const;
	void removePass(Pass* pass);
	int getPassCount() const { return (int)m_passes.size(); }
	// Null outside the range: with two passes, -1 and 2 both give null, as does the default index
	// 0 on a material without passes.
	Pass* getPass(int index = 0) const { return index >= 0 && index < (int)m_passes.size() ? m_passes[index] : nullptr; }
	Pass* findPass(uint64_t scheme) const;
	Pass* findPass(const char* scheme) const;
	void setTexture(const char* sampler, const Texture* texture);

	/// Scheme ids count from 1 in the order names are first seen; 0 is the default scheme.
	static uint64_t registerScheme(const char* name);
	static uint64_t getSchemeId(const char* name);
	static const char* getSchemeName(uint64_t id);

	private:
	// Held by pointer, so a Pass keeps its address when the list grows.
	std::vector<Pass*> m_passes;
};

}
