// Ambient plus up to two directional lights, Lambert only.
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_lightDirection[2];
uniform vec3 u_lightColor[2];
uniform int u_lightCount;
uniform vec3 u_ambient;

layout(location = 0) out vec4 o_color;

void main() {
  vec4 base = texture(u_texture, v_uv) * u_color * v_color;
  vec3 n = normalize(v_normal);
  // Inside faces (a pit seen from above) are lit as seen from their own side.
  if (!gl_FrontFacing) n = -n;
  vec3 light = u_ambient;
  for (int i = 0; i < 2; ++i) {
    if (i < u_lightCount) light += u_lightColor[i] * max(dot(n, -u_lightDirection[i]), 0.0);
  }
  o_color = vec4(base.rgb * light, base.a);
}
