// Sprites, particles and the overlay: no lighting.
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;

uniform mat4 u_viewProjection;
uniform vec4 u_uvScaleOffset;

out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;

void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  v_uv = a_uv * u_uvScaleOffset.xy + u_uvScaleOffset.zw;
  v_color = a_color;
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  gl_Position = u_viewProjection * world;
}
