/*
 * Draws the engine's frames through a table of OpenGL functions, either into the window's back
 * buffer or into an offscreen framebuffer. Within a frame the calls run BeginFrame, then BeginView
 * for a camera, then the draws of that view, then EndFrame; the mesh batches read their instances
 * from one shared buffer, which SetInstances must have filled beforehand. Meshes and textures are
 * uploaded on first use and again when their version changes, and programs and targets are
 * likewise made when first needed. GL state persists between calls, so each drawing method sets
 * the state it depends on instead of assuming what the last one left.
 */
#include "engine/render/gl/gl_render_device.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "engine/log/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace zarn {

// A sample count of 1 or less is stored as 0, which the rest of the class reads as multisampling
// off.
GlRenderDevice::GlRenderDevice(const gl::Api& api, ShaderDialect dialect, bool presentToWindow, int samples)
    : _gl(api), _dialect(dialect), _present(presentToWindow), _samples(samples > 1 ? samples : 0) {}

// Needs the GL context to be still current. Most objects here are made lazily, so a device that
// drew only UI has zero names for the scene's programs, shadow map and sky.
GlRenderDevice::~GlRenderDevice() {
  for (auto& [id, m] : _meshes) {
    _gl.DeleteVertexArrays(1, &m.vao);
    _gl.DeleteBuffers(1, &m.vbo);
    _gl.DeleteBuffers(1, &m.ibo);
  }
  for (auto& [id, t] : _textures) _gl.DeleteTextures(1, &t.id);
  if (_instanceVbo) _gl.DeleteBuffers(1, &_instanceVbo);
  if (_fbo) _gl.DeleteFramebuffers(1, &_fbo);
  if (_colorRb) _gl.DeleteRenderbuffers(1, &_colorRb);
  if (_depthRb) _gl.DeleteRenderbuffers(1, &_depthRb);
  if (_msFbo) _gl.DeleteFramebuffers(1, &_msFbo);
  if (_msColorRb) _gl.DeleteRenderbuffers(1, &_msColorRb);
  if (_msDepthRb) _gl.DeleteRenderbuffers(1, &_msDepthRb);
  if (_screenVao) _gl.DeleteVertexArrays(1, &_screenVao);
  if (_screenVbo) _gl.DeleteBuffers(1, &_screenVbo);
  if (_screenIbo) _gl.DeleteBuffers(1, &_screenIbo);
  if (_screen.id) _gl.DeleteProgram(_screen.id);
  for (Program& p : _lit)
    if (p.id) _gl.DeleteProgram(p.id);
  if (_unlit.id) _gl.DeleteProgram(_unlit.id);
  if (_depth.id) _gl.DeleteProgram(_depth.id);
  if (_sky.id) _gl.DeleteProgram(_sky.id);
  if (_skyVao) _gl.DeleteVertexArrays(1, &_skyVao);
  if (_shadowFbo) _gl.DeleteFramebuffers(1, &_shadowFbo);
  if (_shadowTexture) _gl.DeleteTextures(1, &_shadowTexture);
}

// Returns 0 on failure, after logging why; 0 is never a valid shader name, so callers can test for
// it. The caller owns the returned shader.
GLuint GlRenderDevice::CompileStage(GLenum stage, const char* name, const char* defines) {
  const char* body = FindShaderBody(name);
  if (!body) {
    Log::Error("Render", std::string("no shader named ") + name);
    return 0;
  }
  // The composed string must stay alive until ShaderSource returns, since `src` points into it; GL
  // takes its own copy there.
  std::string text = ComposeShader(body, _dialect, defines);
  const char* src = text.c_str();
  GLuint s = _gl.CreateShader(stage);
  _gl.ShaderSource(s, 1, &src, nullptr);
  _gl.CompileShader(s);
  GLint ok = 0;
  _gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled so that the message is still a terminated string if the driver writes nothing; a
    // longer log is cut to fit.
    char log[1024] = {};
    _gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("Render", std::string(name) + ": " + log);
    _gl.DeleteShader(s);
    return 0;
  }
  return s;
}

// Links two stages into `p` and looks up one common list of uniforms for whichever program it is.
bool GlRenderDevice::Compile(Program& p, const char* vertName, const char* fragName, const char* defines) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertName, defines),
         fs = CompileStage(GL_FRAGMENT_SHADER, fragName, defines);
  if (!vs || !fs) return false;
  p.id = _gl.CreateProgram();
  _gl.AttachShader(p.id, vs);
  _gl.AttachShader(p.id, fs);
  _gl.LinkProgram(p.id);
  // A shader attached to a program is only marked for deletion, and goes when the program does.
  // Doing it before the link check covers both outcomes.
  _gl.DeleteShader(vs);
  _gl.DeleteShader(fs);
  GLint ok = 0;
  _gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    _gl.GetProgramInfoLog(p.id, sizeof log, nullptr, log);
    Log::Error("Render", std::string(vertName) + " + " + fragName + ": " + log);
    return false;
  }
  // A uniform the program does not use gets location -1. GL ignores uploads to -1, and Draw tests
  // for it to skip whole groups of values, so one list serves all programs.
  p.viewProjection = _gl.GetUniformLocation(p.id, "u_viewProjection");
  p.uvScaleOffset = _gl.GetUniformLocation(p.id, "u_uvScaleOffset");
  p.color = _gl.GetUniformLocation(p.id, "u_color");
  p.texture = _gl.GetUniformLocation(p.id, "u_texture");
  p.lightDirection = _gl.GetUniformLocation(p.id, "u_lightDirection");
  p.lightColor = _gl.GetUniformLocation(p.id, "u_lightColor");
  p.ambient = _gl.GetUniformLocation(p.id, "u_ambient");
  p.cameraPosition = _gl.GetUniformLocation(p.id, "u_cameraPosition");
  p.fogColor = _gl.GetUniformLocation(p.id, "u_fogColor");
  p.fogRange = _gl.GetUniformLocation(p.id, "u_fogRange");
  p.shadowMap = _gl.GetUniformLocation(p.id, "u_shadowMap");
  p.shadowMatrix = _gl.GetUniformLocation(p.id, "u_shadowMatrix");
  p.shadowParams = _gl.GetUniformLocation(p.id, "u_shadowParams");
  return true;
}

bool GlRenderDevice::Init() {
  // Only the screen pass is compiled now: a splash is UI alone, so the scene's programs can wait for
  // CompileSceneShaders (after the first frame) or their first draw.
  if (!Compile(_screen, "screen.vert", "screen.frag")) return false;
  _screenSize = _gl.GetUniformLocation(_screen.id, "u_screenSize");
  _gl.GenBuffers(1, &_instanceVbo);
  // Our meshes wind front faces so that Cross(b - a, c - a) points out; in this left-handed view
  // space that shows up clockwise on screen.
  _gl.FrontFace(GL_CW);
  _gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  _gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (_samples) {
    GLint most = 0;
    _gl.GetIntegerv(GL_MAX_SAMPLES, &most);
    // The request is capped by the driver: 8 samples asked with a limit of 4 gives 4, and a limit
    // of 1 turns multisampling off.
    _samples = most > 1 ? std::min<int>(_samples, most) : 0;
    Log::Info("Render", "multisampling x" + std::to_string(_samples));
  }
  return true;
}

// Compiles once and remembers the outcome, so it is cheap to call before each draw. A failure is
// remembered too: the error is logged once and later scene draws are skipped, instead of compiling
// again every frame. The chain stops at the first program that fails.
bool GlRenderDevice::CompileSceneShaders() {
  if (_sceneShaders != SceneShaders::Pending) return _sceneShaders == SceneShaders::Ready;
  const bool ok = CompileLit(false) && Compile(_unlit, "unlit.vert", "unlit.frag") &&
                  Compile(_depth, "depth.vert", "depth.frag") && Compile(_sky, "sky.vert", "sky.frag");
  if (ok) _skyInverse = _gl.GetUniformLocation(_sky.id, "u_inverseViewProjection");
  _sceneShaders = ok ? SceneShaders::Ready : SceneShaders::Failed;
  return ok;
}

// Compiles the half of the lit variants whose bit of value 2 matches `shadowMap`. Variant 5 (4 +
// 1) has that bit clear and belongs to the plain half; variant 3 (2 + 1) belongs to the shadow
// half. The bits must agree with the index built in Draw.
bool GlRenderDevice::CompileLit(bool shadowMap) {
  for (int v = 0; v < kLitVariants; ++v)
    if (((v & 2) != 0) == shadowMap && !Compile(_lit[v], "lit.vert", "lit.frag", LitDefines(v))) return false;
  return true;
}

// Kept apart from the other scene programs so that the shadow variants are compiled only once a
// shadow map is asked for. As there, the outcome is remembered either way.
bool GlRenderDevice::CompileShadowVariants() {
  if (_shadowShaders == SceneShaders::Pending)
    _shadowShaders = CompileLit(true) ? SceneShaders::Ready : SceneShaders::Failed;
  return _shadowShaders == SceneShaders::Ready;
}

// Does nothing while the size is unchanged. The extra test on `_fbo` makes sure that an offscreen
// target is created before the early return can apply.
void GlRenderDevice::ResizeTarget(int w, int h) {
  if (w == _width && h == _height && (_present || _fbo)) return;
  // A window's own back buffer is the final target: nothing to allocate for it, and no copy per
  // frame unless multisampling has to resolve into it.
  if (!_present) {
    // The names are generated once; a later resize only gives the same renderbuffers new storage.
    if (!_fbo) {
      _gl.GenFramebuffers(1, &_fbo);
      _gl.GenRenderbuffers(1, &_colorRb);
      _gl.GenRenderbuffers(1, &_depthRb);
    }
    _gl.BindRenderbuffer(GL_RENDERBUFFER, _colorRb);
    _gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    _gl.BindRenderbuffer(GL_RENDERBUFFER, _depthRb);
    _gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    _gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    _gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRb);
    // Depth and stencil share one packed buffer. The stencil half is required by the Mask and
    // CutByHole materials, not only by depth testing.
    _gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    if (_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("Render", "frame target " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
  }
  _width = w;
  _height = h;
  // The multisampled buffers still have the old size, so their next use must allocate them again.
  // There is also no finished picture at the new size, and ReadPixels refuses until EndFrame has
  // run.
  _msSized = false;
  _hasFrame = false;
}

// Switches the current frame to the multisampled target, allocating it when it is missing or the
// size has changed. Returns false, leaving the frame single-sampled, when multisampling is off or
// the target cannot be completed.
bool GlRenderDevice::UseMultisampleTarget() {
  if (!_samples) return false;
  if (!_msSized) {
    if (!_msFbo) {
      _gl.GenFramebuffers(1, &_msFbo);
      _gl.GenRenderbuffers(1, &_msColorRb);
      _gl.GenRenderbuffers(1, &_msDepthRb);
    }
    _gl.BindRenderbuffer(GL_RENDERBUFFER, _msColorRb);
    _gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, _width, _height);
    _gl.BindRenderbuffer(GL_RENDERBUFFER, _msDepthRb);
    _gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH24_STENCIL8, _width, _height);
    _gl.BindFramebuffer(GL_FRAMEBUFFER, _msFbo);
    _gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msColorRb);
    _gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _msDepthRb);
    if (_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("Render", "multisampled target is incomplete; drawing without multisampling");
      // Turns multisampling off for good, so the failed allocation is not tried again in each
      // frame. The ordinary target is bound again because the setup above replaced it.
      _samples = 0;
      _gl.BindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
      return false;
    }
    _msSized = true;
  }
  // Tells EndFrame that there are samples to resolve, and BeginView that the switch has already
  // been made.
  _frameMs = true;
  _gl.BindFramebuffer(GL_FRAMEBUFFER, _msFbo);
  return true;
}

// On false nothing was bound or resized, and the frame should not be drawn. This covers a window
// of zero size as well as a device whose Init has not produced the screen program.
bool GlRenderDevice::BeginFrame(int width, int height) {
  if (!_screen.id || width <= 0 || height <= 0) return false;
  ResizeTarget(width, height);
  // Every frame starts single-sampled, whatever the previous one used; BeginView may change that.
  _frameMs = false;
  _gl.BindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
  return true;
}

void GlRenderDevice::BeginView(const ViewData& view) {
  // Multisampling starts with the frame's first scene view: a frame of UI alone (the splash) is
  // drawn straight into the target, without the multisampled buffers' allocation and resolve.
  if (view.scene && !_frameMs) UseMultisampleTarget();
  _view = view;
  // Each program remembers the stamp of the view whose uniforms it holds. Raising the stamp makes
  // all of them stale at once, and each is refreshed at its first draw in the new view.
  ++_viewStamp;
  _gl.Viewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
  GLbitfield mask = 0;
  if (view.clearColor) {
    _gl.ClearColor(view.backgroundColor.r, view.backgroundColor.g, view.backgroundColor.b, 1);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (view.clearDepth) {
    _gl.ClearDepthf(1);
    _gl.ClearStencil(0);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (mask) {
    // Clear obeys the write masks, and the last material may have left any of them off: Mask
    // blocks colour and depth, CutByHole blocks stencil. Without this reset the clear would leave
    // old contents behind.
    _gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    _gl.DepthMask(GL_TRUE);
    _gl.StencilMask(0xFF);
    _gl.Clear(mask);
  }
}

// Replaces the contents of the shared instance buffer. A batch's firstInstance counts from the
// start of this array, so the batches must match the latest call.
void GlRenderDevice::SetInstances(const InstanceData* instances, size_t count) {
  _gl.BindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
  size_t bytes = count * sizeof(InstanceData);
  if (bytes > _instanceCapacity) {
    // At least doubles, so a slowly growing scene rarely reallocates: with 1000 bytes held, a need
    // of 1200 gives 2000 and a need of 5000 gives 5000.
    _instanceCapacity = std::max(bytes, _instanceCapacity * 2);
    _gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan the old storage so the driver need not wait for last frame's draws.
    _gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes) _gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances);
}

// Returns the GPU copy of a mesh, uploading it only when the stored version differs from the
// mesh's own. An upload leaves the mesh's vertex buffer bound to GL_ARRAY_BUFFER, so callers bind
// the one they need afterwards.
GlRenderDevice::GpuMesh& GlRenderDevice::MeshFor(const Mesh& mesh) {
  GpuMesh& g = _meshes[mesh.Id()];
  if (g.version == mesh.Version()) return g;
  if (!g.vao) {
    _gl.GenVertexArrays(1, &g.vao);
    _gl.GenBuffers(1, &g.vbo);
    _gl.GenBuffers(1, &g.ibo);
  }
  // Bound first because the vertex array records the index buffer binding and the attribute setup
  // that follow.
  _gl.BindVertexArray(g.vao);
  _gl.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  _gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices().size() * sizeof(Vertex)),
                 mesh.Vertices().data(), GL_STATIC_DRAW);
  _gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  _gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(uint32_t)),
                 mesh.Indices().data(), GL_STATIC_DRAW);
  // VertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at that moment, so these
  // calls must run while the mesh's vertex buffer is bound.
  auto attr = [&](GLuint loc, GLint n, size_t offset) {
    _gl.EnableVertexAttribArray(loc);
    _gl.VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offset));
  };
  attr(0, 3, offsetof(Vertex, position));
  attr(1, 3, offsetof(Vertex, normal));
  attr(2, 2, offsetof(Vertex, uv));
  // Locations 3 to 6 take the columns of the instance matrix and 7 its colour. A divisor of 1
  // advances them per instance instead of per vertex; their pointers are set for each batch by
  // BindInstances.
  for (GLuint loc = 3; loc <= 7; ++loc) {
    _gl.EnableVertexAttribArray(loc);
    _gl.VertexAttribDivisor(loc, 1);
  }
  g.version = mesh.Version();
  return g;
}

// Returns the texture's GL name, uploading the pixels when the version has changed. An upload
// binds the texture to whichever unit is active, so callers select unit 0 first; otherwise it
// would displace the shadow map on unit 1.
GLuint GlRenderDevice::TextureFor(const Texture& t) {
  GpuTexture& g = _textures[t.Id()];
  if (g.version == t.Version()) return g.id;
  if (!g.id) _gl.GenTextures(1, &g.id);
  _gl.BindTexture(GL_TEXTURE_2D, g.id);
  _gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.Pixels().data());
  GLint filter = t.Filter() == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
  GLint wrap = t.Wrap() == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  // Only level 0 is uploaded, so the minifying filter must be one without mipmaps. GL's default
  // expects a full mipmap chain, and the texture would count as incomplete.
  _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  g.version = t.Version();
  return g.id;
}

// Sets every piece of state in both directions, on and off, since the previous material's choices
// are still in force.
void GlRenderDevice::ApplyState(const Material& m) {
  // With the depth test disabled GL does not write depth either, so overlay materials leave the
  // depth buffer alone whatever their ZWrite says.
  bool overlay = m.Queue() >= static_cast<int>(RenderQueue::Overlay);
  if (overlay)
    _gl.Disable(GL_DEPTH_TEST);
  else
    _gl.Enable(GL_DEPTH_TEST);
  _gl.DepthFunc(GL_LEQUAL);
  if (m.IsBlended()) {
    _gl.Enable(GL_BLEND);
    // With alpha 0.5, a source of 0.8 over 0.4 gives 0.8 * 0.5 + 0.4 = 0.8 when additive, and 0.8
    // * 0.5 + 0.4 * 0.5 = 0.6 otherwise.
    _gl.BlendFunc(GL_SRC_ALPHA, m.Blend() == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  } else {
    _gl.Disable(GL_BLEND);
  }
  if (m.Cull() == CullMode::Off) {
    _gl.Disable(GL_CULL_FACE);
  } else {
    _gl.Enable(GL_CULL_FACE);
    _gl.CullFace(m.Cull() == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  switch (m.Stencil()) {
    case StencilMode::None:
      _gl.Disable(GL_STENCIL_TEST);
      _gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      _gl.DepthMask(m.ZWrite() ? GL_TRUE : GL_FALSE);
      break;
    case StencilMode::Mask:
      // The opening only marks stencil; it must not hide what lies below the ground.
      _gl.Enable(GL_STENCIL_TEST);
      _gl.StencilMask(0xFF);
      _gl.StencilFunc(GL_ALWAYS, 1, 0xFF);
      // The third operation applies where the depth test passes as well, so the 1 is written only
      // where the opening is not hidden behind something nearer.
      _gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      _gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      _gl.DepthMask(GL_FALSE);
      break;
    // Draws only where the stencil is not 1, and writes no stencil so the marks survive for the
    // next cut surface. The openings must therefore be drawn earlier in the view; without them the
    // cleared value 0 lets everything through.
    case StencilMode::CutByHole:
      _gl.Enable(GL_STENCIL_TEST);
      _gl.StencilMask(0x00);
      _gl.StencilFunc(GL_NOTEQUAL, 1, 0xFF);
      _gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      _gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      _gl.DepthMask(m.ZWrite() ? GL_TRUE : GL_FALSE);
      break;
  }
}

void GlRenderDevice::BindInstances(const DrawBatch& b) {
  GpuMesh& g = MeshFor(*b.mesh);
  _gl.BindVertexArray(g.vao);
  // Must follow MeshFor, which may have left the mesh's own vertex buffer bound.
  _gl.BindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
  size_t base = static_cast<size_t>(b.firstInstance) * sizeof(InstanceData);
  for (GLuint i = 0; i < 4; ++i)
    _gl.VertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<const void*>(base + i * 4 * sizeof(float)));
  _gl.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
}

// Uses whatever program and state are current, which lets the shadow pass and the ordinary draws
// share it. The index offset is in bytes: a submesh starting at index 36 begins at byte 144.
void GlRenderDevice::DrawInstances(const DrawBatch& b) {
  BindInstances(b);
  const SubMesh& sm = b.mesh->SubMeshes()[b.subMesh];
  _gl.DrawElementsInstanced(
      GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
      reinterpret_cast<const void*>(static_cast<size_t>(sm.firstIndex) * sizeof(uint32_t)),
      static_cast<GLsizei>(b.instanceCount));
}

// Renders the casters' depth as seen through `pass.viewProjection`. On false there is no usable
// map and the view should be drawn without one. The viewport is left at the map's size, so
// BeginView has to follow before anything is drawn to the frame.
bool GlRenderDevice::DrawShadowMap(const ShadowPass& pass, const DrawBatch* casters, size_t count) {
  if (!CompileSceneShaders() || !CompileShadowVariants() || pass.size <= 0) return false;
  if (pass.size != _shadowSize) {
    if (!_shadowFbo) {
      _gl.GenFramebuffers(1, &_shadowFbo);
      _gl.GenTextures(1, &_shadowTexture);
    }
    // A depth texture compared in the sampler: with linear filtering each lookup is already a 2x2
    // percentage-closer filter (GLES 3.0 core).
    _gl.BindTexture(GL_TEXTURE_2D, _shadowTexture);
    _gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, pass.size, pass.size, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup yields 1 when the reference depth is at most the stored one: 0.30 against a stored
    // 0.35 is lit, 0.40 is in shadow.
    _gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    _gl.BindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    _gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    // The framebuffer has no colour attachment, so colour drawing and reading are both switched
    // off for it.
    const GLenum none = GL_NONE;
    _gl.DrawBuffers(1, &none);
    _gl.ReadBuffer(GL_NONE);
    if (_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("Render", "the shadow map's target is incomplete; drawing without shadows");
      _gl.BindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
      return false;
    }
    // Recorded only once the target is complete, so a failed setup is attempted again on the next
    // call.
    _shadowSize = pass.size;
  }
  _gl.BindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
  _gl.Viewport(0, 0, _shadowSize, _shadowSize);
  _gl.Disable(GL_STENCIL_TEST);
  _gl.Disable(GL_BLEND);
  _gl.Disable(GL_CULL_FACE);  // thin pieces and open meshes cast from either side
  _gl.Enable(GL_DEPTH_TEST);
  _gl.DepthFunc(GL_LEQUAL);
  // Must come before the clear, which would leave the old depths in place if the last material had
  // switched depth writing off.
  _gl.DepthMask(GL_TRUE);
  _gl.ClearDepthf(1);
  _gl.Clear(GL_DEPTH_BUFFER_BIT);
  // Slope-scaled offset keeps lit faces from shadowing themselves (acne).
  _gl.Enable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depth away by 1.5 times the polygon's depth slope plus 2 of the smallest depth
  // steps, so steep faces get more than flat ones.
  _gl.PolygonOffset(1.5f, 2.0f);
  _gl.UseProgram(_depth.id);
  _gl.UniformMatrix4fv(_depth.viewProjection, 1, GL_FALSE, pass.viewProjection.Data());
  _depth.viewStamp = 0;
  for (size_t i = 0; i < count; ++i) DrawInstances(casters[i]);
  _gl.Disable(GL_POLYGON_OFFSET_FILL);
  _gl.BindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
  return true;
}

// Draws one triangle without vertex buffers. Depth is tested but not written, so the sky leaves
// the depth buffer as it was for the draws after it.
void GlRenderDevice::DrawSky() {
  if (!_view.sky || !CompileSceneShaders()) return;
  if (!_skyVao) _gl.GenVertexArrays(1, &_skyVao);  // the triangle comes from gl_VertexID alone
  _gl.UseProgram(_sky.id);
  _gl.UniformMatrix4fv(_skyInverse, 1, GL_FALSE, _view.inverseViewProjection.Data());
  const float cam[3] = {_view.cameraPosition.x, _view.cameraPosition.y, _view.cameraPosition.z};
  const float fog[3] = {_view.fogColor.r, _view.fogColor.g, _view.fogColor.b};
  _gl.Uniform3fv(_sky.cameraPosition, 1, cam);
  _gl.Uniform3fv(_sky.fogColor, 1, fog);
  _gl.Enable(GL_DEPTH_TEST);
  _gl.DepthFunc(GL_LEQUAL);
  _gl.DepthMask(GL_FALSE);
  _gl.Disable(GL_STENCIL_TEST);
  _gl.Disable(GL_BLEND);
  _gl.Disable(GL_CULL_FACE);
  _gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  _gl.BindVertexArray(_skyVao);
  _gl.DrawArrays(GL_TRIANGLES, 0, 3);
}

// Draws one batch with its material, skipping it when the scene programs failed to compile. The
// view's shadowMap flag may be set only after DrawShadowMap has succeeded, because nothing here
// compiles the shadow variants.
void GlRenderDevice::Draw(const DrawBatch& b) {
  if (!CompileSceneShaders()) return;
  const Material& m = *b.material;
  // A lit surface without a texture skips the texture fetch; the shadow-map variants exist once a
  // map was drawn (a view only has one then).
  const bool lit = m.Shader() == ShaderKind::Lit, textured = !lit || m.MainTexture();
  // Each feature is one bit of the index: a textured surface in a view with a shadow map and no
  // vertex fog uses 1 + 2 = 3. Unlit materials count as textured and share a single program.
  Program& p = lit ? _lit[(textured ? 1 : 0) | (_view.shadowMap ? 2 : 0) | (b.vertexFog ? 4 : 0)] : _unlit;
  _gl.UseProgram(p.id);
  // Uniform values stay with their program, so camera, lights, fog and shadow settings are sent
  // once per program and view; only the material's values are sent for every batch.
  if (p.viewStamp != _viewStamp) {
    p.viewStamp = _viewStamp;
    _gl.UniformMatrix4fv(p.viewProjection, 1, GL_FALSE, _view.viewProjection.Data());
    _gl.Uniform1i(p.texture, 0);
    if (p.lightColor >= 0) {
      // Both light slots are always sent. The zero fill leaves an unused slot black, so a light
      // from an earlier view does not linger in it.
      float dirs[6] = {}, cols[6] = {};
      for (int i = 0; i < _view.lightCount; ++i) {
        Vec3 d = _view.lightDirection[i].Normalized();
        dirs[3 * i] = d.x, dirs[3 * i + 1] = d.y, dirs[3 * i + 2] = d.z;
        cols[3 * i] = _view.lightColor[i].r, cols[3 * i + 1] = _view.lightColor[i].g,
                 cols[3 * i + 2] = _view.lightColor[i].b;
      }
      _gl.Uniform3fv(p.lightDirection, 2, dirs);
      _gl.Uniform3fv(p.lightColor, 2, cols);
      float amb[3] = {_view.ambient.r, _view.ambient.g, _view.ambient.b};
      _gl.Uniform3fv(p.ambient, 1, amb);
    }
    if (p.fogRange >= 0) {
      float cam[3] = {_view.cameraPosition.x, _view.cameraPosition.y, _view.cameraPosition.z};
      float fog[3] = {_view.fogColor.r, _view.fogColor.g, _view.fogColor.b};
      _gl.Uniform3fv(p.cameraPosition, 1, cam);
      _gl.Uniform3fv(p.fogColor, 1, fog);
      // End <= start turns the fog off (the shader's factor stays 0).
      const bool on = _view.fogEnd > _view.fogStart;
      // Sent as the start and the reciprocal of the length: fog from 10 to 30 becomes (10, 0.05).
      _gl.Uniform2f(p.fogRange, on ? _view.fogStart : 1e9f,
                    on ? 1.0f / (_view.fogEnd - _view.fogStart) : 0.0f);
    }
    if (p.shadowParams >= 0) {
      // The map sits on unit 1 (the material's texture on 0) whether or not this view has one.
      _gl.Uniform1i(p.shadowMap, 1);
      _gl.UniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, _view.shadowMatrix.Data());
      _gl.Uniform3fv(
          p.shadowParams, 1,
          std::array<float, 3>{_view.shadowMap ? 1.0f : 0.0f, _view.shadowTexel, _view.shadowBias}.data());
      _gl.ActiveTexture(GL_TEXTURE1);
      _gl.BindTexture(GL_TEXTURE_2D, _view.shadowMap ? _shadowTexture : 0);
    }
  }
  Color c = m.GetColor();
  _gl.Uniform4f(p.color, c.r, c.g, c.b, c.a);
  Vec2 s = m.TextureScale(), o = m.TextureOffset();
  _gl.Uniform4f(p.uvScaleOffset, s.x, s.y, o.x, o.y);
  if (textured) {
    _gl.ActiveTexture(GL_TEXTURE0);
    // An unlit material without a texture samples the plain white one, since its program has no
    // untextured variant.
    _gl.BindTexture(GL_TEXTURE_2D, TextureFor(m.MainTexture() ? *m.MainTexture() : *Texture::White()));
  }
  ApplyState(m);

  DrawInstances(b);
}

// Draws the UI geometry over the current target in one vertex array, with one draw call per
// texture batch. Nothing is drawn, and no buffer created, when there are no vertices or indices.
void GlRenderDevice::DrawScreen(const ScreenGeometry& g, int width, int height) {
  if (!g.vertexCount || !g.indexCount) return;
  if (!_screenVao) {
    _gl.GenVertexArrays(1, &_screenVao);
    _gl.GenBuffers(1, &_screenVbo);
    _gl.GenBuffers(1, &_screenIbo);
    _gl.BindVertexArray(_screenVao);
    _gl.BindBuffer(GL_ARRAY_BUFFER, _screenVbo);
    _gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _screenIbo);
    _gl.EnableVertexAttribArray(0);
    _gl.EnableVertexAttribArray(1);
    _gl.EnableVertexAttribArray(2);
    _gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex),
                            reinterpret_cast<const void*>(offsetof(ScreenVertex, x)));
    _gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex),
                            reinterpret_cast<const void*>(offsetof(ScreenVertex, u)));
    // The colour is four bytes, normalised so that 255 reaches the shader as 1.0.
    _gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ScreenVertex),
                            reinterpret_cast<const void*>(offsetof(ScreenVertex, color)));
  }
  // Brings the index buffer with it, as that binding belongs to the vertex array. GL_ARRAY_BUFFER
  // does not, which is why the vertex buffer is bound separately below.
  _gl.BindVertexArray(_screenVao);
  // Gives the buffer fresh storage on every call, so earlier draws still in flight keep the old
  // one, and grows the capacity like SetInstances does.
  auto upload = [&](GLenum target, size_t bytes, const void* data, size_t& capacity) {
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    _gl.BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    _gl.BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  };
  _gl.BindBuffer(GL_ARRAY_BUFFER, _screenVbo);
  upload(GL_ARRAY_BUFFER, g.vertexCount * sizeof(ScreenVertex), g.vertices, _screenVboCapacity);
  upload(GL_ELEMENT_ARRAY_BUFFER, g.indexCount * sizeof(uint32_t), g.indices, _screenIboCapacity);
  _gl.UseProgram(_screen.id);
  _gl.Uniform1i(_screen.texture, 0);
  float size[2] = {static_cast<float>(width), static_cast<float>(height)};
  _gl.Viewport(0, 0, width, height);
  // UI is layered purely by batch order, so the depth, stencil and culling state left by scene
  // materials must not affect it.
  _gl.Disable(GL_DEPTH_TEST);
  _gl.Disable(GL_CULL_FACE);
  _gl.Disable(GL_STENCIL_TEST);
  _gl.DepthMask(GL_FALSE);
  _gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  _gl.Enable(GL_BLEND);
  _gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  _gl.Uniform2f(_screenSize, size[0], size[1]);
  _gl.ActiveTexture(GL_TEXTURE0);
  for (size_t i = 0; i < g.batchCount; ++i) {
    const ScreenBatch& b = g.batches[i];
    _gl.BindTexture(GL_TEXTURE_2D, TextureFor(b.texture ? *b.texture : *Texture::White()));
    _gl.DrawElementsInstanced(
        GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<size_t>(b.firstIndex) * sizeof(uint32_t)), 1);
  }
  // Keeps later index buffer bindings from being recorded in the UI's vertex array.
  _gl.BindVertexArray(0);
}

void GlRenderDevice::EndFrame() {
  _gl.BindVertexArray(0);
  _hasFrame = true;
  if (_frameMs) {
    // The multisampled frame resolves into the window, or into the own framebuffer offscreen.
    _gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _msFbo);
    // Only colour is resolved; the multisampled depth and stencil are not needed after the frame.
    // Source and destination rectangles are identical, as a multisample resolve requires.
    _gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, _present ? 0 : _fbo);
    _gl.BlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    _gl.BindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
  }
}

// Copies the last finished frame as RGBA bytes, with the bottom row first as GL delivers it.
// Returns false and leaves the outputs untouched until a frame has ended at the current size.
bool GlRenderDevice::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!_hasFrame) return false;
  // The cast comes first so that the whole product is computed in size_t instead of int.
  rgba.resize(static_cast<size_t>(_width) * _height * 4);
  // Drawing to the window: the finished frame is in its back buffer until the platform swaps.
  _gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _present ? 0 : _fbo);
  // The window's framebuffer names its buffers differently from an offscreen one, so the source
  // has to match the framebuffer just bound.
  _gl.ReadBuffer(_present ? GL_BACK : GL_COLOR_ATTACHMENT0);
  _gl.ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // What a window shows is opaque whatever the blending left in alpha.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  width = _width;
  height = _height;
  return true;
}

}  // namespace zarn
