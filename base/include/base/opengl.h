#pragma once

// The OpenGL 1.1 functions come from the system library; every later entry point is fetched
// by name into one process-wide pointer once a context is current (base::loadGLExtensions).

#include <GL/gl.h>
#include <GL/glext.h>

#define BASE_GL_ENTRY_POINTS(X) \
	X(PFNGLBINDBUFFERPROC, glBindBuffer, "glBindBuffer") \
	X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers, "glDeleteBuffers") \
	X(PFNGLGENBUFFERSPROC, glGenBuffers, "glGenBuffers") \
	X(PFNGLBUFFERDATAPROC, glBufferData, "glBufferData") \
	X(PFNGLACTIVETEXTUREARBPROC, glActiveTexture, "glActiveTextureARB") \
	X(PFNGLTEXIMAGE3DPROC, glTexImage3D, "glTexImage3D") \
	X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D, "glTexSubImage3D") \
	X(PFNGLCOMPRESSEDTEXIMAGE1DPROC, glCompressedTexImage1D, "glCompressedTexImage1D") \
	X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D, "glCompressedTexImage2D") \
	X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D, "glCompressedTexImage3D") \
	X(PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC, glCompressedTexSubImage1D, "glCompressedTexSubImage1D") \
	X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D, "glCompressedTexSubImage2D") \
	X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D, "glCompressedTexSubImage3D") \
	X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap, "glGenerateMipmap") \
	X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate, "glBlendFuncSeparate") \
	X(PFNGLCREATESHADERPROC, glCreateShader, "glCreateShader") \
	X(PFNGLSHADERSOURCEPROC, glShaderSource, "glShaderSource") \
	X(PFNGLCOMPILESHADERPROC, glCompileShader, "glCompileShader") \
	X(PFNGLCREATEPROGRAMPROC, glCreateProgram, "glCreateProgram") \
	X(PFNGLATTACHSHADERPROC, glAttachShader, "glAttachShader") \
	X(PFNGLLINKPROGRAMPROC, glLinkProgram, "glLinkProgram") \
	X(PFNGLDELETESHADERPROC, glDeleteShader, "glDeleteShader") \
	X(PFNGLDELETEPROGRAMPROC, glDeleteProgram, "glDeleteProgram") \
	X(PFNGLUSEPROGRAMPROC, glUseProgram, "glUseProgram") \
	X(PFNGLGETPROGRAMIVPROC, glGetProgramiv, "glGetProgramiv") \
	X(PFNGLGETSHADERIVPROC, glGetShaderiv, "glGetShaderiv") \
	X(PFNGLISPROGRAMPROC, glIsProgram, "glIsProgram") \
	X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog, "glGetProgramInfoLog") \
	X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog, "glGetShaderInfoLog") \
	X(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders, "glGetAttachedShaders") \
	X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation, "glGetUniformLocation") \
	X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation, "glGetAttribLocation") \
	X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation, "glBindAttribLocation") \
	X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation, "glBindFragDataLocation") \
	X(PFNGLUNIFORM1IVPROC, glUniform1iv, "glUniform1iv") \
	X(PFNGLUNIFORM2IVPROC, glUniform2iv, "glUniform2iv") \
	X(PFNGLUNIFORM3IVPROC, glUniform3iv, "glUniform3iv") \
	X(PFNGLUNIFORM4IVPROC, glUniform4iv, "glUniform4iv") \
	X(PFNGLUNIFORM1FVPROC, glUniform1fv, "glUniform1fv") \
	X(PFNGLUNIFORM2FVPROC, glUniform2fv, "glUniform2fv") \
	X(PFNGLUNIFORM3FVPROC, glUniform3fv, "glUniform3fv") \
	X(PFNGLUNIFORM4FVPROC, glUniform4fv, "glUniform4fv") \
	X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv, "glUniformMatrix2fv") \
	X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv, "glUniformMatrix3fv") \
	X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv, "glUniformMatrix4fv") \
	X(PFNGLUNIFORMMATRIX3X4FVPROC, glUniformMatrix3x4fv, "glUniformMatrix3x4fv") \
	X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform, "glGetActiveUniform") \
	X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, "glEnableVertexAttribArray") \
	X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray, "glDisableVertexAttribArray") \
	X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer, "glVertexAttribPointer") \
	X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer, "glVertexAttribIPointer") \
	X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor, "glVertexAttribDivisor") \
	X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays, "glGenVertexArrays") \
	X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray, "glBindVertexArray") \
	X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays, "glDeleteVertexArrays") \
	X(PFNGLISVERTEXARRAYPROC, glIsVertexArray, "glIsVertexArray") \
	X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced, "glDrawElementsInstanced") \
	X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced, "glDrawArraysInstanced") \
	X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer, "glBindRenderbuffer") \
	X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers, "glDeleteRenderbuffers") \
	X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers, "glGenRenderbuffers") \
	X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage, "glRenderbufferStorage") \
	X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer, "glBindFramebuffer") \
	X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers, "glDeleteFramebuffers") \
	X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers, "glGenFramebuffers") \
	X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus, "glCheckFramebufferStatus") \
	X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D, "glFramebufferTexture2D") \
	X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer, "glFramebufferRenderbuffer") \
	X(PFNGLDRAWBUFFERSPROC, glDrawBuffers, "glDrawBuffers")

#define BASE_GL_DECLARE(type, call, name) extern type base_##call;
BASE_GL_ENTRY_POINTS(BASE_GL_DECLARE)
#undef BASE_GL_DECLARE

#define glBindBuffer base_glBindBuffer
#define glDeleteBuffers base_glDeleteBuffers
#define glGenBuffers base_glGenBuffers
#define glBufferData base_glBufferData
#define glActiveTexture base_glActiveTexture
#define glTexImage3D base_glTexImage3D
#define glTexSubImage3D base_glTexSubImage3D
#define glCompressedTexImage1D base_glCompressedTexImage1D
#define glCompressedTexImage2D base_glCompressedTexImage2D
#define glCompressedTexImage3D base_glCompressedTexImage3D
#define glCompressedTexSubImage1D base_glCompressedTexSubImage1D
#define glCompressedTexSubImage2D base_glCompressedTexSubImage2D
#define glCompressedTexSubImage3D base_glCompressedTexSubImage3D
#define glGenerateMipmap base_glGenerateMipmap
#define glBlendFuncSeparate base_glBlendFuncSeparate
#define glCreateShader base_glCreateShader
#define glShaderSource base_glShaderSource
#define glCompileShader base_glCompileShader
#define glCreateProgram base_glCreateProgram
#define glAttachShader base_glAttachShader
#define glLinkProgram base_glLinkProgram
#define glDeleteShader base_glDeleteShader
#define glDeleteProgram base_glDeleteProgram
#define glUseProgram base_glUseProgram
#define glGetProgramiv base_glGetProgramiv
#define glGetShaderiv base_glGetShaderiv
#define glIsProgram base_glIsProgram
#define glGetProgramInfoLog base_glGetProgramInfoLog
#define glGetShaderInfoLog base_glGetShaderInfoLog
#define glGetAttachedShaders base_glGetAttachedShaders
#define glGetUniformLocation base_glGetUniformLocation
#define glGetAttribLocation base_glGetAttribLocation
#define glBindAttribLocation base_glBindAttribLocation
#define glBindFragDataLocation base_glBindFragDataLocation
#define glUniform1iv base_glUniform1iv
#define glUniform2iv base_glUniform2iv
#define glUniform3iv base_glUniform3iv
#define glUniform4iv base_glUniform4iv
#define glUniform1fv base_glUniform1fv
#define glUniform2fv base_glUniform2fv
#define glUniform3fv base_glUniform3fv
#define glUniform4fv base_glUniform4fv
#define glUniformMatrix2fv base_glUniformMatrix2fv
#define glUniformMatrix3fv base_glUniformMatrix3fv
#define glUniformMatrix4fv base_glUniformMatrix4fv
#define glUniformMatrix3x4fv base_glUniformMatrix3x4fv
#define glGetActiveUniform base_glGetActiveUniform
#define glEnableVertexAttribArray base_glEnableVertexAttribArray
#define glDisableVertexAttribArray base_glDisableVertexAttribArray
#define glVertexAttribPointer base_glVertexAttribPointer
#define glVertexAttribIPointer base_glVertexAttribIPointer
#define glVertexAttribDivisor base_glVertexAttribDivisor
#define glGenVertexArrays base_glGenVertexArrays
#define glBindVertexArray base_glBindVertexArray
#define glDeleteVertexArrays base_glDeleteVertexArrays
#define glIsVertexArray base_glIsVertexArray
#define glDrawElementsInstanced base_glDrawElementsInstanced
#define glDrawArraysInstanced base_glDrawArraysInstanced
#define glBindRenderbuffer base_glBindRenderbuffer
#define glDeleteRenderbuffers base_glDeleteRenderbuffers
#define glGenRenderbuffers base_glGenRenderbuffers
#define glRenderbufferStorage base_glRenderbufferStorage
#define glBindFramebuffer base_glBindFramebuffer
#define glDeleteFramebuffers base_glDeleteFramebuffers
#define glGenFramebuffers base_glGenFramebuffers
#define glCheckFramebufferStatus base_glCheckFramebufferStatus
#define glFramebufferTexture2D base_glFramebufferTexture2D
#define glFramebufferRenderbuffer base_glFramebufferRenderbuffer
#define glDrawBuffers base_glDrawBuffers

namespace base {

/// Fetches the entry points (once per process) and checks that the context offers what the engine needs.
bool loadGLExtensions();

/// Counts the OpenGL contexts made in this process, the current one last. GL objects that a cache
/// keeps from one frame to the next belong to the context they were made in: once the count has
/// moved on they went with that context, and their names may stand for other objects in this one.
unsigned getGLContextCount();
/// The window calls this each time it has made a new context current.
void countGLContext();
/// The window calls this before it deletes its context: what was made in it went with it.
void endGLContext();
/// Whether the context counted as that number (a getGLContextCount value) is the one still in use,
/// so that objects made in it may be deleted: in another context their names may stand for other objects.
bool isGLContextLive(unsigned count);

/// Name of an OpenGL error code.
const char* getGLErrorString(unsigned error);

/// Prints every pending OpenGL error as "OpenGL Error %s: %s:%d", then flushes standard output.
/// Returns the number of errors drained.
int drainGLErrors(const char* file, int line);

}

/// Drains the OpenGL error queue, naming this source file and line.
#define GL_CHECK_ERROR base::drainGLErrors(__FILE__, __LINE__)
