/*
 * Describes how surfaces are drawn: a material owns a list of passes, and a pass combines a
 * shader, textures, variables, and blend and draw state. Passes are chosen by scheme, a name that
 * a global registry turns into a number. Compiling a pass looks up where its variables live in the
 * shader; binding it then uses those locations to upload values before it sets textures and state.
 * So compile() has to run after a shader or new variables are set and before bind(). Shaders,
 * textures and shared variable sets are referenced, not owned.
 */
#include <base/material.h>
#include <base/shader.h>
#include <base/texture.h>
#include <base/opengl.h>
#include <cstdlib>
#include <cstring>

namespace base {

// ---- Blend and draw state ----------------------------------------------------------------------

void BlendState::set(int mode) {
	enabled = true;
	separate = false;
	source = destination = sourceAlpha = destinationAlpha = 0;
	switch(mode) {
	case ALPHA: source = GL_SRC_ALPHA; destination = GL_ONE_MINUS_SRC_ALPHA; break;
	case ADD: source = GL_ONE; destination = GL_ONE; break;
	case MULTIPLY: source = GL_DST_COLOR; destination = GL_ZERO; break;
	// Any other mode turns blending off; the zero factors are then never applied.
	default: enabled = false; break;
	}
}

void BlendState::set(int colourMode, int alphaMode) {
	if(colourMode == NONE && alphaMode == NONE) {
		set(NONE);
		return;
	}
	// Equal modes draw exactly as the one-mode form; differing ones blend alpha apart
	BlendState alpha;
	alpha.set(alphaMode == NONE ? (int)ALPHA : alphaMode);
	set(colourMode == NONE ? (int)ALPHA : colourMode);
	// Example: ADD with NONE adds colours with GL_ONE, GL_ONE, while GL_ONE, GL_ZERO makes the
	// source alpha replace the stored one. ADD with ADD needs no separate factors.
	if(alphaMode != colourMode) {
		separate = true;
		sourceAlpha = alphaMode == NONE ? GL_ONE : alpha.source;
		destinationAlpha = alphaMode == NONE ? GL_ZERO : alpha.destination;
	}
}

void BlendState::apply() const {
	if(!enabled) {
		glDisable(GL_BLEND);
		return;
	}
	glEnable(GL_BLEND);
	if(separate) glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
	else glBlendFunc(source, destination);
}

bool BlendState::operator==(const BlendState& o) const {
	// Two disabled states draw alike whatever factors they hold. Likewise, the alpha factors below
	// count only when they are separate.
	if(!enabled && !o.enabled) return true;
	if(enabled != o.enabled || separate != o.separate || source != o.source || destination != o.destination) return false;
	return !separate || (sourceAlpha == o.sourceAlpha && destinationAlpha == o.destinationAlpha);
}

void DrawState::apply() const {
	switch(cullMode) {
	case CULL_NONE: glDisable(GL_CULL_FACE); break;
	case CULL_BACK: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
	case CULL_FRONT: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
	}
	static const GLenum depthFunctions[] = { GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_EQUAL };
	// Values 0 to 5 index the table, so its order must match the depth constants. The test is
	// enabled even for GL_ALWAYS, because GL writes no depth while it is off.
	if(depthFunction >= 0 && depthFunction <= 5) {
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(depthFunctions[depthFunction]);
	}
	else if(depthFunction == DEPTH_OFF) glDisable(GL_DEPTH_TEST);
	glDepthMask(depthWrite);
	// Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes colour but keeps
	// the stored alpha.
	glColorMask(colourMask & 1, (colourMask & 2) != 0, (colourMask & 4) != 0, (colourMask & 8) != 0);
	if(polygonOffset != 0) {
		// GL has a separate offset switch for lines and fills, so the one matching the polygon
		// mode set below is enabled.
		glEnable(wireframe ? GL_POLYGON_OFFSET_LINE : GL_POLYGON_OFFSET_FILL);
		glPolygonOffset(polygonOffset, 1.0f);
	}
	else {
		glDisable(GL_POLYGON_OFFSET_FILL);
		glDisable(GL_POLYGON_OFFSET_LINE);
	}
	glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

bool DrawState::operator==(const DrawState& o) const {
	return cullMode == o.cullMode && depthFunction == o.depthFunction && depthWrite == o.depthWrite &&
		colourMask == o.colourMask && wireframe == o.wireframe && polygonOffset == o.polygonOffset;
}

// ---- Schemes -----------------------------------------------------------------------------------

namespace {
struct SchemeRegistry {
	HashMap<uint64_t> ids { 8 };
	std::vector<const char*> names; // keys of the map, which never move
};
SchemeRegistry& schemes() {
	static SchemeRegistry registry;
	return registry;
}
}

uint64_t Material::registerScheme(const char* name) {
	SchemeRegistry& r = schemes();
	auto it = r.ids.find(name);
	if(it != r.ids.end()) return it->value;
	// Ids start at 1 so that 0 can mean no scheme. The first name gets 1 and sits at names[0],
	// hence the id - 1 in getSchemeName.
	uint64_t id = r.names.size() + 1;
	r.ids[name] = id;
	// Stores the map's key rather than the caller's pointer, which may not last.
	r.names.push_back(r.ids.find(name)->key);
	return id;
}

// Asking for an unknown name registers it, so even a lookup through findPass can add a scheme.
// Null and empty names give 0.
uint64_t Material::getSchemeId(const char* name) { return name && name[0] ? registerScheme(name) : 0; }

const char* Material::getSchemeName(uint64_t id) {
	SchemeRegistry& r = schemes();
	return id > 0 && id <= r.names.size() ? r.names[id - 1] : "";
}

// ---- Pass --------------------------------------------------------------------------------------

Pass::Pass(Material* owner) : m_variables(new ShaderVars()), m_owner(owner), m_shader(nullptr), m_scheme(0) {
	// The pass's own variables are entry 0; its locations stay null until compile() fills them.
	m_shared.push_back(SharedVariables { m_variables, nullptr, 0 });
}

Pass::~Pass() {
	// Location arrays come from malloc. Of the variable sets, only the pass's own is deleted.
	for(SharedVariables& s : m_shared) free(s.locations);
	delete m_variables;
}

// The copy shares the shader, textures and shared variable sets but gets its own merged variables.
// Locations aren't copied, so the clone must be compiled before it uploads anything.
Pass* Pass::clone(Material* owner) const {
	Pass* p = new Pass(owner);
	p->blend = blend;
	p->state = state;
	p->m_shader = m_shader;
	p->m_scheme = m_scheme;
	p->m_textures = m_textures;
	for(size_t i = 1; i < m_shared.size(); ++i) p->addSharedVariables(m_shared[i].vars);
	p->m_variables->merge(*m_variables);
	return p;
}

bool Pass::isCompiled() const { return m_shader && m_shader->isCompiled(); }

void Pass::setScheme(const char* name) { m_scheme = Material::getSchemeId(name); }

const char* Pass::getSchemeName() const { return Material::getSchemeName(m_scheme); }

// Adding a set twice returns the existing entry. The reference is valid only until the list next
// changes, as growth may move the entries.
Pass::SharedVariables& Pass::addSharedVariables(ShaderVars* vars) {
	for(SharedVariables& s : m_shared) if(s.vars == vars) return s;
	m_shared.push_back(SharedVariables { vars, nullptr, 0 });
	return m_shared.back();
}

bool Pass::hasSharedVariables(const ShaderVars* vars) const {
	for(const SharedVariables& s : m_shared) if(s.vars == vars) return true;
	return false;
}

void Pass::removeSharedVariables(const ShaderVars* vars) {
	// The pass's own set stays: everything else relies on entry 0 being it
	for(size_t i = 1; i < m_shared.size(); ++i) {
		if(m_shared[i].vars != vars) continue;
		free(m_shared[i].locations);
		m_shared.erase(m_shared.begin() + i);
		return;
	}
}

const int* Pass::samplerUnit(const ShaderVars* vars, const char* sampler) const { return vars->getSampler(sampler); }

// The pass's own samplers win, then shared sets from the newest to the oldest. An unknown sampler
// yields the slot count, which is both the next free slot and the sign callers test for.
int Pass::getTextureSlot(const char* sampler) const {
	if(const int* unit = samplerUnit(m_variables, sampler)) return *unit;
	for(size_t i = m_shared.size(); i-- > 1;) {
		if(const int* unit = samplerUnit(m_shared[i].vars, sampler)) return *unit;
	}
	return (int)m_textures.size();
}

const Texture* Pass::getTexture(const char* sampler) const {
	for(const SharedVariables& s : m_shared) {
		if(const int* unit = samplerUnit(s.vars, sampler)) return getTexture(*unit);
	}
	return nullptr;
}

const Texture* Pass::getTexture(int slot) const {
	return slot >= 0 && slot < (int)m_textures.size() ? m_textures[slot].texture : nullptr;
}

void Pass::setTexture(int slot, const char* sampler, const Texture* texture) {
	if(slot < 0) return;
	if(slot >= (int)m_textures.size()) m_textures.resize(slot + 1, TextureSlot { nullptr, 0 });
	m_textures[slot].texture = texture;
	if(!sampler) return;
	int old = getTextureSlot(sampler);
	// The names field counts the pass's own samplers on a slot. Moving a sampler from slot 0 to 2
	// lowers one count and raises the other; setting it on the same slot again changes nothing
	// overall. Samplers found only in a shared set were never counted, so they aren't subtracted.
	if(old >= 0 && old < (int)m_textures.size() && m_variables->getSampler(sampler)) --m_textures[old].names;
	++m_textures[slot].names;
	m_variables->setSampler(sampler, slot);
}

void Pass::setTexture(const char* sampler, const Texture* texture) {
	int slot = getTextureSlot(sampler);
	// A slot used by several samplers must not change for all of them. With two samplers on slot 0
	// and two slots in total, setting one moves it to new slot 2 and leaves the other its texture.
	if(slot >= (int)m_textures.size() || m_textures[slot].names >= 2) slot = (int)m_textures.size();
	setTexture(slot, sampler, texture);
}

int Pass::compile() {
	if(!m_shader) return OK;
	if(m_shader->needsCompile()) m_shader->compile();
	if(!m_shader->isCompiled()) return FAILED;
	int ownFound = 0;
	for(size_t i = 0; i < m_shared.size(); ++i) {
		SharedVariables& s = m_shared[i];
		int slots = s.vars->getSlotCount();
		// Variables may have been added since the last compile, so the array grows to fit. It is
		// refilled with -1 each time, so a lookup that fails can't leave an old location behind.
		if(s.length < slots) {
			free(s.locations);
			s.locations = (int*)malloc(sizeof(int) * slots);
			s.length = slots;
		}
		for(int k = 0; k < slots; ++k) s.locations[k] = -1;
		int found = s.vars->findLocations(m_shader, s.locations, s.length, i == 0);
		// Only the pass's own variables decide the result; shared sets may hold names this shader
		// doesn't use.
		if(i == 0) ownFound = found;
	}
	// Removed variables leave unused slots behind: compare with the variables that exist
	return ownFound < m_variables->getCount() ? MISSING_VARIABLES : OK;
}

void Pass::bind(AutoVariableSource* source) {
	if(m_shader) m_shader->bind();
	else Shader::getNullShader().bind();
	// GL uploads go to the program in use, so nothing is sent unless this shader really became
	// current.
	if(m_shader && Shader::getCurrent() == m_shader) uploadVariables(source, false);
	bindTextures();
	blend.apply();
	state.apply();
}

void Pass::bindTextures() const {
	for(size_t i = 0; i < m_textures.size(); ++i) {
		// The slot number is the texture unit, matching the value stored for the sampler. A slot
		// without a texture leaves its unit's binding as it was.
		glActiveTexture(GL_TEXTURE0 + i);
		if(m_textures[i].texture) m_textures[i].texture->bind();
	}
	// Returns to unit 0 so that later texture calls elsewhere don't change a higher unit; with
	// fewer than two slots no higher unit was selected.
	if(m_textures.size() >= 2) glActiveTexture(GL_TEXTURE0);
}

void Pass::uploadVariables(AutoVariableSource* source, bool autoOnly) {
	if(!m_shader) return;
	for(const SharedVariables& s : m_shared) {
		// Sets added since the last compile have no locations yet and are skipped.
		if(s.locations) s.vars->upload(m_shader, s.locations, s.length, source, autoOnly);
	}
}

void Pass::updateVariables(AutoVariableSource* source, bool autoOnly) {
	if(m_shader && Shader::getCurrent() == m_shader) uploadVariables(source, autoOnly);
}

// ---- Material ----------------------------------------------------------------------------------

Material::Material() {}

Material::~Material() {
	for(Pass* p : m_passes) delete p;
}

Pass* Material::addPass(const char* scheme) {
	Pass* p = new Pass(this);
	if(scheme) p->setSchemeId(getSchemeId(scheme));
	m_passes.push_back(p);
	return p;
}

Pass* Material::addPass(const Pass* pass, const char* scheme) {
	Pass* p = pass->clone(this);
	// A null scheme keeps the one copied from the source pass.
	if(scheme) p->setSchemeId(getSchemeId(scheme));
	m_passes.push_back(p);
	return p;
}

Material* Material::clone() const {
	Material* m = new Material();
	for(const Pass* p : m_passes) m->m_passes.push_back(p->clone(m));
	return m;
}

void Material::removePass(Pass* pass) {
	for(size_t i = 0; i < m_passes.size(); ++i) {
		if(m_passes[i] != pass) continue;
		delete pass;
		m_passes.erase(m_passes.begin() + i);
		return;
	}
}

Pass* Material::findPass(uint64_t scheme) const {
	// The first pass with the scheme wins, so the order of adding matters.
	for(Pass* p : m_passes) if(p->getScheme() == scheme) return p;
	return nullptr;
}

Pass* Material::findPass(const char* scheme) const { return findPass(getSchemeId(scheme)); }

void Material::setTexture(const char* sampler, const Texture* texture) {
	for(Pass* p : m_passes) {
		// A slot equal to the texture count means that the pass doesn't know the sampler; such
		// passes stay unchanged.
		if(p->getTextureSlot(sampler) < p->getTextureCount()) p->setTexture(sampler, texture);
	}
}

}
