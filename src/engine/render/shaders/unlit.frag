// Texture x colour, fogged like lit surfaces so decals and sprites fade into the distance with them.
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;

uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;  // start, 1 / (end - start)

layout(location = 0) out vec4 o_color;

void main() {
  vec4 c = texture(u_texture, v_uv) * u_color * v_color;
  float fog = clamp((distance(v_world, u_cameraPosition) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
  o_color = vec4(mix(c.rgb, u_fogColor, fog * fog), c.a);
}
