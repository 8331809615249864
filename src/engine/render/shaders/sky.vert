// The sky behind the scene: one triangle over the whole view at the far plane, so only pixels that
// nothing opaque covered are shaded. Passes on the world direction of each pixel's view ray.
uniform mat4 u_inverseViewProjection;
uniform vec3 u_cameraPosition;

out vec3 v_ray;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 world = u_inverseViewProjection * vec4(p, 1.0, 1.0);
  v_ray = world.xyz / world.w - u_cameraPosition;
  gl_Position = vec4(p, 1.0, 1.0);
}
