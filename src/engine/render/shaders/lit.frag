// Ambient plus two directional lights (an unused one has no colour), Lambert with a soft wrap so
// shaded sides keep their colour, the main light taken away where the shadow map says it is
// blocked, then distance fog toward the sky colour.
in vec4 v_color;
in vec2 v_facing;
#ifdef VERTEX_FOG
in float v_fog;
#else
in vec3 v_world;
uniform vec3 u_cameraPosition;
uniform vec2 u_fogRange;  // start, 1 / (end - start)
#endif
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif

uniform vec3 u_lightColor[2];
uniform vec3 u_ambient;
uniform vec3 u_fogColor;

#ifdef SHADOW_MAP
in vec3 v_shadow;
uniform highp sampler2DShadow u_shadowMap;
uniform vec3 u_shadowParams;  // unused, one texel, depth bias

// How much of the main light reaches this point: four bilinear depth comparisons half a texel apart
// (16 texels in all), fading out toward the map's edge, where the map ends and nothing is known.
float MainLightVisible() {
  vec3 c = v_shadow;
  if (c.z >= 1.0) return 1.0;
  vec2 edge = abs(c.xy * 2.0 - 1.0);
  float fade = smoothstep(0.85, 1.0, max(edge.x, edge.y));
  if (fade >= 1.0) return 1.0;
  float t = u_shadowParams.y * 0.5, z = c.z - u_shadowParams.z;
  float lit = texture(u_shadowMap, vec3(c.xy + vec2(-t, -t), z)) + texture(u_shadowMap, vec3(c.xy + vec2(t, -t), z)) +
              texture(u_shadowMap, vec3(c.xy + vec2(-t, t), z)) + texture(u_shadowMap, vec3(c.xy + vec2(t, t), z));
  return mix(lit * 0.25, 1.0, fade);
}
#endif

layout(location = 0) out vec4 o_color;

void main() {
  vec4 base = v_color;
#ifdef TEXTURED
  base *= texture(u_texture, v_uv);
#endif
  // Inside faces (a pit seen from above) are lit as seen from their own side.
  vec2 direct = max((gl_FrontFacing ? v_facing : -v_facing) * 0.85 + 0.15, 0.0);
#ifdef SHADOW_MAP
  direct.x *= MainLightVisible();
#endif
  vec3 lit = base.rgb * (u_ambient + u_lightColor[0] * direct.x + u_lightColor[1] * direct.y);
#ifdef VERTEX_FOG
  float fog2 = v_fog;
#else
  float fog = clamp((distance(v_world, u_cameraPosition) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
  float fog2 = fog * fog;
#endif
  o_color = vec4(mix(lit, u_fogColor, fog2), base.a);
}
