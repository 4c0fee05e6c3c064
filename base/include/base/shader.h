#pragma once

#include <base/string.h>
#include <vector>

namespace base {

/// A GL shader or program name that copies of a part or shader may share. The last holder to let go
/// deletes the object, while the context it was made in is still in use: a later context may have
/// given the name to another object, and a deleted context took its objects with it.
class ShaderHandle {
	public:
	ShaderHandle() = default;
	ShaderHandle(const ShaderHandle& other);
	ShaderHandle(ShaderHandle&& other) noexcept : m_record(other.m_record) { other.m_record = nullptr; }
	ShaderHandle& operator=(const ShaderHandle& other);
	ShaderHandle& operator=(ShaderHandle&& other) noexcept;
	~ShaderHandle() { reset(); }

	/// Holds a name just made: a program's when program is set, else a shader's; 0 holds nothing
	void adopt(unsigned name, bool program);
	/// Lets go; the last holder deletes the object
	void reset();
	unsigned get() const { return m_record ? m_record->name : 0; }

	private:
	struct Record {
		unsigned name;
		unsigned context;
		int holders;
		bool program;
	};
	Record* m_record = nullptr;
};

/// One GLSL stage: source text shared between copies, preprocessor defines and the GL shader.
/// A source may hold several stages in sections that start with "#pragma vertex_shader",
/// "#pragma fragment_shader" or "#pragma geometry_shader".
class ShaderPart {
	public:
	enum Type : int { VERTEX, FRAGMENT, GEOMETRY, TESS_CONTROL, TESS_EVALUATION };
	static constexpr int MAX_DEFINE_LIST = 511;
	static constexpr int MAX_HEADER = 2048;
	static constexpr int MAX_SECTIONS = 31;

	/// defines: names, optionally "=value" or " value", separated by "," or ";"
	ShaderPart(Type type, const char* source = nullptr, const char* defines = nullptr);
	ShaderPart(const ShaderPart& other);
	ShaderPart(ShaderPart&& other) noexcept;
	/// Shares the other's source and copies its defines; our GL shader is let go (deleted unless a
	/// program still holds it, or a copy of a shader shares it)
	ShaderPart& operator=(const ShaderPart& other);
	/// The same, but keeps our GL shader for the next compile to fill again, so that a reloaded
	/// part leaves no shader object behind and programs holding it need only be linked again
	void replace(const ShaderPart& other);
	~ShaderPart();

	void setSource(const char* source);
	void releaseSource();
	const char* getSource() const { return m_source.text(); }

	/// Replaces all defines; an empty text clears them without marking the part changed
	void setDefines(const char* defines);
	/// Adds or replaces a define of the same name
	void addDefine(const char* define);
	/// The last define takes the removed one's place
	void removeDefine(const char* name);
	int findDefine(const char* name) const;
	bool hasDefine(const char* name) const { return findDefine(name) >= 0; }
	int getDefineCount() const { return (int)m_defines.size(); }
	const char* getDefine(int index) const { return m_defines[index].str(); }

	bool compile();
	/// Cuts the sections of one stage out of a source and comments out its "#version" line.
	/// False when the source has neither "#version" nor sections (use it unchanged).
	static bool preprocess(const char* source, Type type, int& version, String& out);
	/// Compile log, cut to the buffer; returns the characters written
	int getLog(char* buffer, int size) const;

	Type getType() const { return m_type; }
	unsigned getHandle() const { return m_shader.get(); }
	bool isCompiled() const { return m_status != 0; }
	bool hasChanged() const { return m_changed; }

	private:
	friend class Shader;
	Type m_type;
	ShaderHandle m_shader;
	int m_status = 0;
	bool m_changed = false;
	SharedString m_source;
	std::vector<String> m_defines;
};

/// GL program over a list of parts, linked on demand. Parts are not owned, except those
/// the shader copied or created itself; a copy of a shader shares the parts it does not own
/// and gets its own copies of the others, which share their GL shaders. Copies share the
/// program too; the last of them deletes it.
class Shader {
	public:
	struct UniformInfo {
		char name[32];
		unsigned type;
		int size;
	};

	Shader() = default;
	Shader(const Shader& other);
	/// Takes copies of the parts
	explicit Shader(const std::vector<ShaderPart*>& parts);
	Shader(Shader&& other) noexcept;
	/// Takes over the other's parts and program; ours are let go
	Shader& operator=(Shader&& other) noexcept;
	Shader& operator=(const Shader&) = delete;
	~Shader();

	ShaderPart* attach(ShaderPart* part);
	void setDefines(const char* defines);
	void bindAttribute(const char* name, int location);
	void bindOutput(const char* name, int colour);

	bool needsCompile() const;
	/// Compiles changed parts and links
	bool compile();
	bool isCompiled() const { return m_linked && m_program.get(); }
	/// Uses the program, or program 0 when not linked
	void bind();

	/// Logs of the failed parts, then the program's
	int getLog(char* buffer, int size) const;
	/// The log when not linked, else empty
	int getErrors(char* buffer, int size) const;

	int getAttributeLocation(const char* name) const;
	int getUniformLocation(const char* name) const;
	std::vector<UniformInfo> getUniforms() const;
	const std::vector<ShaderPart*>& getParts() const { return m_parts; }
	unsigned getHandle() const { return m_program.get(); }

	/// Major GLSL version of the driver
	static int getShadingLanguageVersion();
	/// Vertex and fragment program with the standard attribute locations, compiled; prints the log on failure
	static Shader* createInternal(const char* vertexSource, const char* fragmentSource);
	/// The shader bound last (the null shader when none is), or null before any bind
	static Shader* getCurrent();
	/// Uses a GL program that no shader object stands for, so that the next bind of any shader issues its own
	static void useExternalProgram(unsigned program);
	static Shader& getNullShader();

	static void setUniformInt(int location, int components, int count, const int* values);
	static void setUniformFloat(int location, int components, int count, const float* values);
	/// elements: 4 (2x2), 9 (3x3), 16 (4x4) or 12 (3x4)
	static void setUniformMatrix(int location, int elements, int count, const float* values);
	enum AttributeKind { ATTRIBUTE_FLOAT, ATTRIBUTE_NORMALISED, ATTRIBUTE_INTEGER };
	static void setAttributePointer(int location, int components, unsigned glType, int stride, int kind, const void* pointer);
	static void enableAttribute(int location);
	static void disableAttribute(int location);

	private:
	std::vector<ShaderPart*> m_parts;
	std::vector<ShaderPart*> m_owned;
	ShaderHandle m_program;
	int m_linked = 0;
	bool m_changed = false;
};

}
