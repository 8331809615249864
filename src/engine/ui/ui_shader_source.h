// Shader bodies for drawing a UiDrawList, in the GLSL ES 3.00 subset with no version line (the
// renderer prepends "#version 330 core" or "#version 300 es" and precision per context).
// Vertex layout: UiVertex, stride 20 bytes: location 0 = vec2 position (pixels, offset 0),
// location 1 = vec2 uv (offset 8), location 2 = 4 x unsigned byte colour, normalised (offset 16).
// Uniforms: uScreenSize (pixels), uTexture (unit 0). Blend src_alpha / one_minus_src_alpha.
#pragma once

namespace zarn {

inline constexpr const char* kUiVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace zarn
