#pragma once
// Shared by the fuzz targets: quiet diagnostics, inputs as text or files, and an OpenGL context for
// the readers that build GPU objects. A new target (one reader of outside input each) is a file
// NAME.cpp here with LLVMFuzzerTestOneInput, registered in CMakeLists.txt with its seed files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace script { class Variable; }

namespace fuzz {

/// Sends the readers' standard-output messages nowhere: printing is most of a run's time otherwise
void quiet();
/// The input as NUL-terminated text; a NUL inside ends the text as it would for a file read as text
std::string text(const uint8_t* data, size_t size);
/// The input written to a private file of this process; the path stays valid until the next call
const char* file(const uint8_t* data, size_t size, const char* extension);
/// A hidden window with an OpenGL context (Mesa's software renderer), made once
void openGL();
/// Drops the input's script value and frees what it left holding only itself ("x.s = x"), so the
/// leak checker sees memory that nothing reaches
void releaseScriptValues(script::Variable& root);

}
