// The fog colour at the horizon (where distant surfaces fade to), deepening as the ray turns down
// into the void beside the track and a little as it turns up.
in vec3 v_ray;

uniform vec3 u_fogColor;

layout(location = 0) out vec4 o_color;

void main() {
  float e = normalize(v_ray).y;
  vec3 below = u_fogColor * 0.72, above = u_fogColor * 0.9;
  vec3 c = e < 0.0 ? mix(u_fogColor, below, smoothstep(0.0, 0.7, -e)) : mix(u_fogColor, above, smoothstep(0.0, 0.5, e));
  o_color = vec4(c, 1.0);
}
