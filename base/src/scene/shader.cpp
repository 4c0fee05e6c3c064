/*
 * Builds GLSL programs and keeps track of which one is in use. A ShaderPart holds the source and
 * defines of one stage, picks that stage's sections out of a shared source and compiles them
 * behind a generated header. A Shader attaches its parts to a program, links it and binds it,
 * while ShaderHandle counts the holders of each GL object. Changes to source or defines merely set
 * flags; compile does the work, and needsCompile tells when it is due.
 */
#include <base/shader.h>
#include <algorithm>
#include <base/hardwarebuffer.h>
#include <base/opengl.h>
#include <base/print.h>
#include <cstdio>
#include <cstring>
#include <utility>

namespace base {

namespace {
// The shader whose program was last put in use by bind. Null means unknown, which forces the next
// bind to call glUseProgram.
Shader* currentShader = nullptr;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Leading decimal digits; none read as 0
int readNumber(const char* s) {
	int value = 0;
	for(; *s >= '0' && *s <= '9'; ++s) {
		// Stops before the next step could overflow: the largest value that passes gives
		// 1000000009, which still fits an int.
		if(value > 100000000) break;
		value = value * 10 + (*s - '0');
	}
	return value;
}

// Length of a define's name: up to "=", a blank or the end
size_t nameLength(const char* define) {
	size_t n = 0;
	while(define[n] && define[n] != '=' && !isBlank(define[n])) ++n;
	return n;
}

// This table and the next are indexed by the part type, so their order must follow the enum.
const unsigned stageTypes[] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER };
const char* stageDefines[] = { "VERTEX_SHADER", "FRAGMENT_SHADER", "GEOMETRY_SHADER" };
}

// ---------------------------------------------------------------------------------------------

ShaderHandle::ShaderHandle(const ShaderHandle& other) : m_record(other.m_record) {
	if(m_record) ++m_record->holders;
}

ShaderHandle& ShaderHandle::operator=(const ShaderHandle& other) {
	if(other.m_record) ++other.m_record->holders;
	reset();
	m_record = other.m_record;
	return *this;
}

ShaderHandle& ShaderHandle::operator=(ShaderHandle&& other) noexcept {
	if(this == &other) return *this;
	reset();
	// The holder count stays the same, since the record just changes hands.
	m_record = other.m_record;
	other.m_record = nullptr;
	return *this;
}

void ShaderHandle::adopt(unsigned name, bool program) {
	reset();
	// A name of 0 leaves the handle empty. The context count is stored so that reset can tell
	// whether the object's context still exists.
	if(name) m_record = new Record{ name, getGLContextCount(), 1, program };
}

void ShaderHandle::reset() {
	Record* record = m_record;
	m_record = nullptr;
	if(!record || --record->holders > 0) return;
	// Once its context is gone the object is gone too, and its name could belong to something else
	// in a newer context; then just the record is freed.
	if(isGLContextLive(record->context)) {
		// A program in use, or a shader attached to a program, goes once GL is done with it
		if(record->program) glDeleteProgram(record->name);
		else glDeleteShader(record->name);
		GL_CHECK_ERROR;
	}
	delete record;
}

// ---------------------------------------------------------------------------------------------

ShaderPart::ShaderPart(Type type, const char* source, const char* defines) : m_type(type), m_source(source) {
	// A part with neither source nor defines starts unchanged, so Shader::compile does not try to
	// compile it.
	m_changed = source != nullptr;
	setDefines(defines);
}

// The copy has no GL shader of its own yet and is marked changed, so it gets compiled before its
// first use.
ShaderPart::ShaderPart(const ShaderPart& other)
	: m_type(other.m_type), m_changed(true), m_source(other.m_source), m_defines(other.m_defines) {}

ShaderPart::ShaderPart(ShaderPart&& other) noexcept
	: m_type(other.m_type), m_shader(std::move(other.m_shader)), m_status(other.m_status), m_changed(other.m_changed),
	  m_source(std::move(other.m_source)), m_defines(std::move(other.m_defines)) {
	other.m_defines.clear();
}

ShaderPart& ShaderPart::operator=(const ShaderPart& other) {
	if(this == &other) return *this;
	m_type = other.m_type;
	m_source = other.m_source;
	m_defines = other.m_defines;
	m_shader.reset();
	m_status = 0;
	m_changed = other.m_changed;
	return *this;
}

void ShaderPart::replace(const ShaderPart& other) {
	if(this == &other) return;
	// Held here while the assignment lets ours go; a shader of another stage is let go for good
	ShaderHandle shader = m_shader;
	bool sameStage = m_type == other.m_type;
	*this = other;
	// Keeping the GL shader means programs it is attached to pick up the new code by relinking.
	// The stage of a GL shader is fixed when it is created, so another stage needs a new one.
	if(sameStage) m_shader = std::move(shader);
	m_changed = true;
}

ShaderPart::~ShaderPart() {}

void ShaderPart::setSource(const char* source) {
	m_source.release();
	m_source.set(source);
	m_changed = true;
}

void ShaderPart::releaseSource() { m_source.release(); }

// Splits the list at commas and semicolons, dropping leading blanks and empty entries: "A, B=2;;C"
// gives "A", "B=2" and "C".
void ShaderPart::setDefines(const char* defines) {
	m_defines.clear();
	if(!defines || !defines[0]) return;
	size_t length = strlen(defines);
	if(length > (size_t)MAX_DEFINE_LIST) {
		printf("Warning: Shader define list longer than %d characters, the rest is ignored\n", MAX_DEFINE_LIST);
		// Drop the define cut in half
		length = MAX_DEFINE_LIST;
		// A separator right at the limit means the last define is whole. Otherwise the length goes
		// back to just after the previous separator, or to 0 if there is none.
		if(defines[length] != ',' && defines[length] != ';') {
			while(length > 0 && defines[length - 1] != ',' && defines[length - 1] != ';') --length;
		}
	}
	size_t i = 0;
	while(i < length) {
		while(i < length && isBlank(defines[i])) ++i;
		size_t start = i;
		while(i < length && defines[i] != ',' && defines[i] != ';') ++i;
		if(i > start) m_defines.push_back(String(defines + start, i - start));
		++i;
	}
	m_changed = true;
}

void ShaderPart::addDefine(const char* define) {
	// Replace a define of the same name, whatever its value
	String name(define, nameLength(define));
	int index = findDefine(name);
	if(index >= 0) {
		// The last define fills the gap, so the order of defines is not kept.
		m_defines[index] = std::move(m_defines.back());
		m_defines.pop_back();
	}
	m_defines.push_back(String(define));
	m_changed = true;
}

void ShaderPart::removeDefine(const char* name) {
	int index = findDefine(name);
	if(index < 0) return;
	m_defines[index] = std::move(m_defines.back());
	m_defines.pop_back();
	m_changed = true;
}

int ShaderPart::findDefine(const char* name) const {
	if(!name) return -1;
	size_t n = strlen(name);
	for(size_t i = 0; i < m_defines.size(); ++i) {
		const char* d = m_defines[i].str();
		// The name has to end where the match ends: "FOG" finds "FOG", "FOG=1" and "FOG 1" but not
		// "FOGGY".
		if(strncmp(d, name, n) == 0 && (d[n] == 0 || d[n] == '=' || isBlank(d[n]))) return (int)i;
	}
	return -1;
}

namespace {
// The "#line" number that makes the next line the given one, counted from 1 as an editor counts them:
// before version 330 the directive names the line before the next
int lineDirective(int version, int line) { return version >= 330 ? line : line - 1; }
}

// Writes to out the text shared by all stages followed by the sections for the given type. Returns
// false when the source has neither a version line nor sections, in which case the caller uses the
// source as it stands. version is 0 if none is given.
bool ShaderPart::preprocess(const char* source, Type type, int& version, String& out) {
	version = 0;
	out = String();
	if(!source) return false;

	// A "#version" counts only with nothing but blanks before it on its line
	const char* versionAt = nullptr;
	for(const char* s = source; (s = strstr(s, "#version")); s += 8) {
		const char* p = s;
		while(p > source && isBlank(p[-1])) --p;
		if(p == source || p[-1] == '\n') {
			versionAt = s;
			break;
		}
	}
	if(versionAt) {
		const char* p = versionAt + 8;
		while(isBlank(*p)) ++p;
		version = readNumber(p);
	}

	struct Section { const char* start; int type; int line; };
	std::vector<Section> sections;
	const char* end = source + strlen(source);
	for(const char* s = source; (s = strstr(s, "#pragma"));) {
		const char* p = s + 7;
		if(!isBlank(*p)) {
			s = p;
			continue;
		}
		while(isBlank(*p)) ++p;
		int stage = -1;
		if(strncmp(p, "vertex_shader", 13) == 0) stage = VERTEX;
		else if(strncmp(p, "fragment_shader", 15) == 0) stage = FRAGMENT;
		else if(strncmp(p, "geometry_shader", 15) == 0) stage = GEOMETRY;
		if(stage >= 0) {
			if((int)sections.size() == MAX_SECTIONS) {
				printf("Warning: Shader source has more than %d sections, the rest are ignored\n", MAX_SECTIONS);
				// Cuts the text here, so the last section kept does not take in the ignored ones.
				end = s;
				break;
			}
			sections.push_back({ s, stage, (int)std::count(source, s, '\n') });
		}
		s = p;
	}
	if(!versionAt && sections.empty()) return false;

	std::vector<char> text;
	auto append = [&](const char* from, const char* to) {
		for(const char* c = from; c < to; ++c) {
			// The header carries the version, so the line itself is commented out
			if(c == versionAt) {
				const char* hide = "//  --  ";
				text.insert(text.end(), hide, hide + 8);
				// Together with the loop's own step this skips the 8 characters of "#version". The
				// replacement has the same length, so the columns in that line stay as they were.
				c += 7;
			}
			else text.push_back(*c);
		}
	};
	// Text ahead of the first section goes to each stage.
	append(source, sections.empty() ? end : sections[0].start);
	for(size_t i = 0; i < sections.size(); ++i) {
		if(sections[i].type != type) continue;
		char line[32];
		snprintf(line, sizeof line, "#line %d\n//", lineDirective(version, sections[i].line + 1));
		text.insert(text.end(), line, line + strlen(line));
		append(sections[i].start + 7, i + 1 < sections.size() ? sections[i + 1].start : end);
	}
	out = String(text.data(), text.size());
	return true;
}

bool ShaderPart::compile() {
	// Cleared before anything can fail, so a broken part is not compiled again until something
	// changes.
	m_changed = false;
	m_status = 0;
	if(!m_source.text()) return false;
	if(m_type < VERTEX || m_type > GEOMETRY) return false;

	int version = 0;
	String body;
	bool preprocessed = preprocess(m_source.text(), m_type, version, body);

	String header;
	// GLSL wants the version ahead of everything but comments and blanks, so it opens the header
	// and the source's own line is hidden.
	if(version > 0) header = String::format("#version %d\n", version);
	for(const String& d : m_defines) header += String::format("#define %s\n", d.str());
	// Turns "#define B=2" into "#define B 2", the form GLSL expects.
	for(size_t i = 0; i < header.length(); ++i) {
		if(header[i] == '=') header[i] = ' ';
	}
	header += String::format("#define %s\n", stageDefines[m_type]);
	// The source's lines in the driver's messages are those of its file, whatever the header holds
	header += String::format("#line %d\n", lineDirective(version, 1));
	if(header.length() >= (size_t)MAX_HEADER) {
		printf("Error: Shader header longer than %d bytes\n", MAX_HEADER - 1);
		return false;
	}

	// An existing GL shader is reused, so programs it is attached to need no new attachment.
	if(!m_shader.get()) m_shader.adopt(glCreateShader(stageTypes[m_type]), false);
	const unsigned shader = m_shader.get();
	if(!shader) {
		GL_CHECK_ERROR;
		return false;
	}
	const char* texts[2] = { header.str(), preprocessed ? body.str() : m_source.text() };
	// GL joins the two strings; a null length array means both end at their terminating zero.
	glShaderSource(shader, 2, texts, nullptr);
	glCompileShader(shader);
	glGetShaderiv(shader, GL_COMPILE_STATUS, &m_status);
	GL_CHECK_ERROR;
	return m_status != 0;
}

int ShaderPart::getLog(char* buffer, int size) const {
	if(!buffer || size <= 0) return 0;
	if(!m_shader.get()) {
		int n = snprintf(buffer, size, "Error: program not created\n");
		// snprintf returns the length of the full message, so a cut one is counted as what fitted:
		// with a size of 10 the result is 9.
		return n < size ? n : size - 1;
	}
	GLsizei length = 0;
	buffer[0] = 0;
	glGetShaderInfoLog(m_shader.get(), size, &length, buffer);
	GL_CHECK_ERROR;
	return length;
}

// ---------------------------------------------------------------------------------------------

Shader::Shader(const Shader& other)
	: m_parts(other.m_parts), m_program(other.m_program), m_linked(other.m_linked), m_changed(other.m_changed) {
	// Parts the other owns die with it: the copy takes its own, compiled as they were
	for(ShaderPart*& p : m_parts) {
		bool owned = false;
		for(const ShaderPart* o : other.m_owned) owned |= o == p;
		if(!owned) continue;
		ShaderPart* copy = new ShaderPart(*p);
		// The part's copy constructor leaves out the GL shader, so it is shared here by hand and
		// nothing is compiled again. The program is shared as well, and parts not owned remain the
		// same objects for both shaders.
		copy->m_shader = p->m_shader;
		copy->m_status = p->m_status;
		copy->m_changed = p->m_changed;
		m_owned.push_back(copy);
		p = copy;
	}
}

Shader::Shader(const std::vector<ShaderPart*>& parts) {
	for(ShaderPart* p : parts) {
		// Works on copies, so the caller's parts may go away afterwards. Parts given to attach are
		// kept by pointer instead.
		m_owned.push_back(new ShaderPart(*p));
		m_parts.push_back(m_owned.back());
	}
	m_changed = !parts.empty();
}

Shader::Shader(Shader&& other) noexcept { *this = std::move(other); }

Shader& Shader::operator=(Shader&& other) noexcept {
	if(this == &other) return *this;
	for(ShaderPart* p : m_owned) delete p;
	m_parts = std::move(other.m_parts);
	m_owned = std::move(other.m_owned);
	m_program = std::move(other.m_program);
	m_linked = other.m_linked;
	m_changed = other.m_changed;
	other.m_parts.clear();
	other.m_owned.clear();
	other.m_linked = 0;
	// Our program is gone: the next bind must use the new one
	if(currentShader == this) currentShader = nullptr;
	// The program has moved here and is still in use, so the record of the current shader follows
	// it.
	if(currentShader == &other) currentShader = this;
	return *this;
}

Shader::~Shader() {
	if(currentShader == this) currentShader = nullptr; // a later shader at this address must still bind
	for(ShaderPart* p : m_owned) delete p;
}

ShaderPart* Shader::attach(ShaderPart* part) {
	// The part is not owned: it must outlive the shader or be replaced with it.
	m_parts.push_back(part);
	m_changed = true;
	return part;
}

void Shader::setDefines(const char* defines) {
	// Attached parts may serve other shaders too; those notice the change through hasChanged.
	for(ShaderPart* p : m_parts) p->setDefines(defines);
	if(!m_parts.empty()) m_changed = true;
}

void Shader::bindAttribute(const char* name, int location) {
	if(!m_program.get()) m_program.adopt(glCreateProgram(), true);
	glBindAttribLocation(m_program.get(), location, name);
	// GL applies attribute locations at the next link, so the program counts as unlinked until
	// then.
	m_linked = 0;
	m_changed = true;
	GL_CHECK_ERROR;
}

void Shader::bindOutput(const char* name, int colour) {
	if(m_program.get()) glBindFragDataLocation(m_program.get(), colour, name);
	m_linked = 0;
	GL_CHECK_ERROR;
}

bool Shader::needsCompile() const {
	if(m_changed) return true;
	// After a failed build nothing is tried again until m_changed is set, which avoids repeating
	// the same errors.
	if(!m_linked) return false;
	for(ShaderPart* p : m_parts) {
		if(p->hasChanged()) return true;
	}
	return false;
}

bool Shader::compile() {
	m_linked = 0;
	m_changed = false;
	for(ShaderPart* p : m_parts) {
		// Parts that have not changed keep their compiled shader, so a change in one stage does
		// not compile the others.
		if(p->hasChanged() && !p->compile()) return false;
	}
	if(!m_program.get()) m_program.adopt(glCreateProgram(), true);
	GL_CHECK_ERROR;
	const unsigned program = m_program.get();
	if(!program) return false;

	// The program survives recompiling and may still have its shaders. Attaching one twice is a GL
	// error, so the attached ones are asked for first.
	GLint count = 0;
	glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
	std::vector<GLuint> attached(count > 0 ? count : 1);
	GLsizei found = 0;
	glGetAttachedShaders(program, (GLsizei)attached.size(), &found, attached.data());
	attached.resize(found);
	for(ShaderPart* p : m_parts) {
		unsigned shader = p->getHandle();
		bool already = false;
		for(GLuint a : attached) already |= a == shader;
		if(shader && !already) {
			glAttachShader(program, shader);
			// Noted at once, so two parts sharing a GL shader attach it a single time.
			attached.push_back(shader);
		}
		GL_CHECK_ERROR;
	}

	glLinkProgram(program);
	GL_CHECK_ERROR;
	glGetProgramiv(program, GL_LINK_STATUS, &m_linked);
	GL_CHECK_ERROR;
	return m_linked != 0;
}

void Shader::bind() {
	if(m_linked) {
		// Relinking the program in use needs no new glUseProgram, since GL installs the new code
		// by itself when the link succeeds.
		if(currentShader != this) {
			glUseProgram(m_program.get());
			currentShader = this;
		}
	}
	else {
		glUseProgram(0);
		currentShader = &getNullShader();
	}
}

int Shader::getLog(char* buffer, int size) const {
	if(!buffer || size <= 0) return 0;
	buffer[0] = 0;
	int length = 0;
	for(ShaderPart* p : m_parts) {
		// Only parts that failed or were not compiled add to the log. At least two bytes must
		// remain, one for text and one for the terminator.
		if(p->isCompiled() || size - length <= 1) continue;
		length += p->getLog(buffer + length, size - length);
	}
	if(m_program.get() && size - length > 1) {
		GLsizei n = 0;
		glGetProgramInfoLog(m_program.get(), size - length, &n, buffer + length);
		length += n;
	}
	buffer[length] = 0;
	GL_CHECK_ERROR;
	return length;
}

int Shader::getErrors(char* buffer, int size) const {
	if(!buffer || size <= 0) return 0;
	buffer[0] = 0;
	return m_linked ? 0 : getLog(buffer, size);
}

int Shader::getAttributeLocation(const char* name) const { return m_program.get() ? glGetAttribLocation(m_program.get(), name) : 0; }

int Shader::getUniformLocation(const char* name) const { return m_program.get() ? glGetUniformLocation(m_program.get(), name) : -1; }

std::vector<Shader::UniformInfo> Shader::getUniforms() const {
	std::vector<UniformInfo> list;
	const unsigned program = m_program.get();
	if(!program) return list;
	GLint count = 0, longest = 0;
	glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
	glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
	std::vector<char> name(longest > 32 ? longest : 32);
	for(GLint i = 0; i < count; ++i) {
		UniformInfo info {};
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(program, i, (GLsizei)name.size(), &length, &size, &type, name.data());
		// length leaves out the terminator, so a name exactly as long as the field already loses a
		// character.
		if(length >= (GLsizei)sizeof(info.name)) print("Warning: Uniform name %s cut to %d characters\n", Name(name.data()), (int)sizeof(info.name) - 1);
		snprintf(info.name, sizeof info.name, "%s", name.data());
		info.type = type;
		info.size = size;
		list.push_back(info);
	}
	GL_CHECK_ERROR;
	return list;
}

int Shader::getShadingLanguageVersion() {
	static int version = -1;
	if(version < 0) {
		const char* text = (const char*)glGetString(GL_SHADING_LANGUAGE_VERSION);
		version = text ? readNumber(text) : 0;
	}
	return version;
}

Shader* Shader::createInternal(const char* vertexSource, const char* fragmentSource) {
	if(!vertexSource || !fragmentSource) return nullptr;
	const ShaderPart parts[2] = { ShaderPart(ShaderPart::VERTEX, vertexSource), ShaderPart(ShaderPart::FRAGMENT, fragmentSource) };
	std::vector<ShaderPart*> list = { const_cast<ShaderPart*>(&parts[0]), const_cast<ShaderPart*>(&parts[1]) };
	Shader* shader = new Shader(list);
	// Locations are set before compile so that its single link already uses them.
	for(int s = VertexAttribute::VERTEX; s <= VertexAttribute::TANGENT; ++s) {
		auto semantic = (VertexAttribute::Semantic)s;
		shader->bindAttribute(VertexAttribute::getName(semantic), VertexAttribute::getLocation(semantic));
	}
	// A shader that fails to build is still returned; it stays unlinked, so binding it selects
	// program 0. Null is returned just for a missing source.
	if(!shader->compile()) {
		char log[2048];
		shader->getLog(log, sizeof log);
		printf("Error: Failed to compile internal shader:\n");
		printLines(Name(log));
	}
	return shader;
}

Shader* Shader::getCurrent() { return currentShader; }

void Shader::useExternalProgram(unsigned program) {
	glUseProgram(program);
	// The program in use belongs to no Shader, so the next bind must not be skipped.
	currentShader = nullptr;
}

Shader& Shader::getNullShader() {
	// Has no parts and was not linked, so binding it puts program 0 in use.
	static Shader none;
	return none;
}

void Shader::setUniformInt(int location, int components, int count, const int* values) {
	// glUniform calls act on the program in use, so the shader must be bound first. Component
	// counts outside 1 to 4 do nothing.
	switch(components) {
	case 1: glUniform1iv(location, count, values); break;
	case 2: glUniform2iv(location, count, values); break;
	case 3: glUniform3iv(location, count, values); break;
	case 4: glUniform4iv(location, count, values); break;
	}
}

void Shader::setUniformFloat(int location, int components, int count, const float* values) {
	switch(components) {
	case 1: glUniform1fv(location, count, values); break;
	case 2: glUniform2fv(location, count, values); break;
	case 3: glUniform3fv(location, count, values); break;
	case 4: glUniform4fv(location, count, values); break;
	}
}

void Shader::setUniformMatrix(int location, int elements, int count, const float* values) {
	// Chosen by the number of floats in one matrix, and values are read column by column. The 12
	// float form has 3 columns of 4.
	switch(elements) {
	case 4: glUniformMatrix2fv(location, count, GL_FALSE, values); break;
	case 9: glUniformMatrix3fv(location, count, GL_FALSE, values); break;
	case 16: glUniformMatrix4fv(location, count, GL_FALSE, values); break;
	case 12: glUniformMatrix3x4fv(location, count, GL_FALSE, values); break;
	}
}

void Shader::setAttributePointer(int location, int components, unsigned glType, int stride, int kind, const void* pointer) {
	// The kind decides what the shader reads: an unsigned byte of 255 arrives as 255.0, as 1.0
	// when normalised, or as the integer 255.
	switch(kind) {
	case ATTRIBUTE_FLOAT: glVertexAttribPointer(location, components, glType, GL_FALSE, stride, pointer); break;
	case ATTRIBUTE_NORMALISED: glVertexAttribPointer(location, components, glType, GL_TRUE, stride, pointer); break;
	case ATTRIBUTE_INTEGER: glVertexAttribIPointer(location, components, glType, stride, pointer); break;
	}
}

void Shader::enableAttribute(int location) { glEnableVertexAttribArray(location); }
void Shader::disableAttribute(int location) { glDisableVertexAttribArray(location); }

}
