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
/// The lit program's variants: bit 0 of `variant` samples the material's texture, bit 1 the shadow
/// map, bit 2 takes the fog per vertex; the defines lit.vert and lit.frag compile with.
inline constexpr int kLitVariants = 8;
const char* LitDefines(int variant);
/// The body by file name; nullptr when unknown.
const char* FindShaderBody(std::string_view name);
/// The full text a context compiles: version line, precision on GLES, `defines` ("#define X\n"
/// lines), then the body.
std::string ComposeShader(std::string_view body, ShaderDialect dialect, std::string_view defines = {});

}  // namespace zarn
