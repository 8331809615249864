// Every embedded shader, composed exactly as the renderer composes it, must pass the reference
// GLSL compiler both as GLSL ES 3.00 (Android, WebGL2) and as desktop GLSL 3.30.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/render/shader_sources.h"

namespace zarn {
namespace {

TEST(ShaderValidationTest, EveryShaderCompilesAsGlslEs300AndGlsl330) {
#ifndef ZARN_GLSLANG_VALIDATOR
  GTEST_SKIP() << "glslangValidator was not found when the build was configured";
#else
  ASSERT_GE(ShaderSources().size(), 4u);
  for (const ShaderSource& s : ShaderSources()) {
    // The lit shaders compile in every variant the renderer asks for; the others have none.
    const int variants = std::string_view(s.name).starts_with("lit.") ? kLitVariants : 1;
    for (int v = 0; v < variants; ++v)
      for (ShaderDialect d : {ShaderDialect::Es300, ShaderDialect::Desktop330}) {
        std::string tag = (d == ShaderDialect::Es300 ? "es" : "core") + std::to_string(v);
        SCOPED_TRACE(std::string(s.name) + " " + tag);
        // glslangValidator picks the stage from the extension, so the file keeps the shader's name.
        std::string dir = ::testing::TempDir() + "/shaders_" + tag;
        std::string mk = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
        std::string path = dir + "/" + s.name;
        std::ofstream(path) << ComposeShader(s.body, d, LitDefines(v));
        std::string cmd = std::string(ZARN_GLSLANG_VALIDATOR) + " '" + path + "' > '" + path + ".log' 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream logFile(path + ".log");
        std::string log((std::istreambuf_iterator<char>(logFile)), {});
        EXPECT_EQ(rc, 0) << log;
      }
  }
#endif
}

TEST(ShaderValidationTest, GlesPreambleDeclaresPrecisionAndDesktopDoesNot) {
  std::string es = ComposeShader("void main() {}\n", ShaderDialect::Es300);
  std::string core = ComposeShader("void main() {}\n", ShaderDialect::Desktop330);
  EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
  EXPECT_NE(es.find("precision highp float;"), std::string::npos);
  EXPECT_EQ(core.rfind("#version 330 core\n", 0), 0u);
  EXPECT_EQ(core.find("precision"), std::string::npos);
}

}  // namespace
}  // namespace zarn
