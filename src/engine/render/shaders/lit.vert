// Lit surfaces: per-instance model matrix and colour. The Lambert terms are taken here, per vertex:
// exact on flat faces (nearly everything drawn), and under a software rasterizer the fragment stage
// is what a frame pays for. TEXTURED and SHADOW_MAP are defined for the variants that need them;
// VERTEX_FOG for batches of small instances, across which the distance to the eye is near linear.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;

uniform mat4 u_viewProjection;
uniform vec4 u_color;
uniform vec3 u_lightDirection[2];  // unused lights have no colour
#ifdef TEXTURED
uniform vec4 u_uvScaleOffset;
out vec2 v_uv;
#endif
#ifdef SHADOW_MAP
uniform mat4 u_shadowMatrix;  // world to shadow-map texture space (0..1 in x, y and depth)
out vec3 v_shadow;
#endif

out vec4 v_color;   // material times instance colour
out vec2 v_facing;  // the normal's cosine toward each light
#ifdef VERTEX_FOG
uniform vec3 u_cameraPosition;
uniform vec2 u_fogRange;  // start, 1 / (end - start)
out float v_fog;
#else
out vec3 v_world;
#endif

void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  mat3 m = mat3(model);
  // For a rotation-times-scale matrix the inverse transpose is m scaled by 1/scale^2 per column,
  // which spares an inverse() per vertex.
  vec3 invScale2 = vec3(1.0 / dot(m[0], m[0]), 1.0 / dot(m[1], m[1]), 1.0 / dot(m[2], m[2]));
  vec3 n = normalize(m * (a_normal * invScale2));
  v_facing = vec2(dot(n, -u_lightDirection[0]), dot(n, -u_lightDirection[1]));
  v_color = a_color * u_color;
  vec4 world = model * vec4(a_position, 1.0);
#ifdef VERTEX_FOG
  float fog = clamp((distance(world.xyz, u_cameraPosition) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
  v_fog = fog * fog;
#else
  v_world = world.xyz;
#endif
#ifdef TEXTURED
  v_uv = a_uv * u_uvScaleOffset.xy + u_uvScaleOffset.zw;
#endif
#ifdef SHADOW_MAP
  v_shadow = (u_shadowMatrix * world).xyz;
#endif
  gl_Position = u_viewProjection * world;
}
