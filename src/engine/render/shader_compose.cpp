/*
 * Finds embedded shader bodies by exact name and assembles the source text that a context
 * compiles.
 */
#include "engine/render/shader_sources.h"

namespace zarn {

const char* FindShaderBody(std::string_view name) {
  for (const ShaderSource& s : ShaderSources())
    if (name == s.name) return s.body;
  return nullptr;
}

const char* LitDefines(int variant) {
  static constexpr const char* kDefines[kLitVariants] = {
      "",
      "#define TEXTURED\n",
      "#define SHADOW_MAP\n",
      "#define TEXTURED\n#define SHADOW_MAP\n",
      "#define VERTEX_FOG\n",
      "#define VERTEX_FOG\n#define TEXTURED\n",
      "#define VERTEX_FOG\n#define SHADOW_MAP\n",
      "#define VERTEX_FOG\n#define TEXTURED\n#define SHADOW_MAP\n"};
  // The mask needs a power-of-two count and wraps larger values: variant 9 picks entry 1.
  return kDefines[variant & (kLitVariants - 1)];
}

std::string ComposeShader(std::string_view body, ShaderDialect dialect, std::string_view defines) {
  // GLSL wants #version ahead of other code, so the defines go after this header and before the
  // body that tests them.
  std::string out = dialect == ShaderDialect::Es300
                        ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                        : "#version 330 core\n";
  out += defines;
  out += body;
  return out;
}

}  // namespace zarn
