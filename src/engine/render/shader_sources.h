// Shader bodies, written once in the GLSL ES 3.00 subset and embedded in the program at build time.
// The version line (and precision, on GLES) is prepended per context.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zarn {

enum class ShaderDialect { Desktop330, Es300 };

struct ShaderSource {
  const char* name;  // file name: "lit.vert", "lit.frag", ...
  const char* body;
};

std::span<const ShaderSource> ShaderSources();
/// The body by file name; nullptr when unknown.
const char* FindShaderBody(std::string_view name);
/// The full text a context compiles: version line, precision on GLES, then the body.
std::string ComposeShader(std::string_view body, ShaderDialect dialect);

}  // namespace zarn
