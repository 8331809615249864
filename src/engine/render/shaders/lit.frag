// Ambient plus up to two directional lights, Lambert with a soft wrap so shaded sides keep their
// colour, then distance fog toward the sky colour.
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;

uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_lightDirection[2];
uniform vec3 u_lightColor[2];
uniform int u_lightCount;
uniform vec3 u_ambient;
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;  // start, 1 / (end - start)

layout(location = 0) out vec4 o_color;

void main() {
  vec4 base = texture(u_texture, v_uv) * u_color * v_color;
  vec3 n = normalize(v_normal);
  // Inside faces (a pit seen from above) are lit as seen from their own side.
  if (!gl_FrontFacing) n = -n;
  vec3 light = u_ambient;
  for (int i = 0; i < 2; ++i) {
    if (i < u_lightCount) light += u_lightColor[i] * max(dot(n, -u_lightDirection[i]) * 0.85 + 0.15, 0.0);
  }
  vec3 lit = base.rgb * light;
  float fog = clamp((distance(v_world, u_cameraPosition) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
  o_color = vec4(mix(lit, u_fogColor, fog * fog), base.a);
}
