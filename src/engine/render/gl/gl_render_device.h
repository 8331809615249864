// The GL backend: with a window it draws straight into the window's back buffer (no copy per frame;
// a screenshot reads that buffer before the swap); without one, into a framebuffer it owns (colour
// RGBA8, depth 24 + stencil 8). With multisampling the frame is drawn into a multisampled target and
// resolved into the window or that framebuffer at the end, so screenshots see the smoothed edges
// too. Uses the GLES 3.0 subset of GL only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/gl_api.h"
#include "engine/render/render_device.h"
#include "engine/render/shader_sources.h"

namespace zarn {

class Texture;

class GlRenderDevice final : public RenderDevice {
 public:
  /// `api` must already be loaded for the current context. `presentToWindow`: the frame ends in
  /// framebuffer 0 (the window) instead of an own framebuffer. `samples`: multisample count of the
  /// frame (0 or 1: none; clamped to what the context allows).
  GlRenderDevice(const gl::Api& api, ShaderDialect dialect, bool presentToWindow, int samples = 0);
  ~GlRenderDevice() override;
  /// Compiles the screen pass's shaders; false (logged) when the context cannot run them.
  bool Init();
  /// Compiles the scene's shaders now (else the first scene draw does); false (logged once) when
  /// they do not compile, and the scene is then not drawn.
  bool CompileSceneShaders();

  bool BeginFrame(int width, int height) override;
  void BeginView(const ViewData& view) override;
  void SetInstances(const InstanceData* instances, size_t count) override;
  void Draw(const DrawBatch& batch) override;
  void DrawSky() override;
  bool DrawShadowMap(const ShadowPass& pass, const DrawBatch* casters, size_t count) override;
  void DrawScreen(const ScreenGeometry& geometry, int width, int height) override;
  void EndFrame() override;
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
  /// The multisample count in use (0: none).
  int Samples() const { return _samples; }

 private:
  /// Where the frame is drawn: the multisampled target, else the window or the own framebuffer.
  GLuint DrawTarget() const { return _frameMs ? _msFbo : (_present ? 0 : _fbo); }
  /// Sizes the multisampled target if needed and draws the rest of the frame into it.
  bool UseMultisampleTarget();
  struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, uvScaleOffset = -1, color = -1, texture = -1;
    GLint lightDirection = -1, lightColor = -1, ambient = -1;
    GLint cameraPosition = -1, fogColor = -1, fogRange = -1;
    GLint shadowMap = -1, shadowMatrix = -1, shadowParams = -1;
    uint32_t viewStamp = 0;  // the view whose uniforms are loaded
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint32_t version = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    uint32_t version = 0;
  };
  bool Compile(Program& p, const char* vertName, const char* fragName, const char* defines = "");
  GLuint CompileStage(GLenum stage, const char* name, const char* defines);
  /// The lit variants with or without the shadow map's lookups.
  bool CompileLit(bool shadowMap);
  /// The lit variants that sample the shadow map, made when a map is first drawn; false (logged
  /// once) when they do not compile, and views are then drawn without the map.
  bool CompileShadowVariants();
  GpuMesh& MeshFor(const Mesh& mesh);
  GLuint TextureFor(const Texture& texture);
  void ApplyState(const Material& m);
  void BindInstances(const DrawBatch& b);
  void DrawInstances(const DrawBatch& b);  ///< binds the batch's instances and draws them
  void ResizeTarget(int width, int height);

  const gl::Api& _gl;
  ShaderDialect _dialect;
  bool _present;
  Program _lit[kLitVariants], _unlit, _screen, _depth, _sky;  // _lit by LitDefines' variant
  GLint _skyInverse = -1;
  GLuint _skyVao = 0;
  enum class SceneShaders { Pending, Ready, Failed } _sceneShaders = SceneShaders::Pending;
  SceneShaders _shadowShaders = SceneShaders::Pending;
  GLint _screenSize = -1;
  GLuint _screenVao = 0, _screenVbo = 0, _screenIbo = 0;
  size_t _screenVboCapacity = 0, _screenIboCapacity = 0;
  GLuint _fbo = 0, _colorRb = 0, _depthRb = 0;
  int _samples = 0;
  GLuint _msFbo = 0, _msColorRb = 0, _msDepthRb = 0;  // the multisampled target, when samples > 1
  bool _msSized = false;                              // its storage matches the frame size
  bool _frameMs = false;                              // this frame draws into it
  int _width = 0, _height = 0;
  bool _hasFrame = false;
  GLuint _shadowFbo = 0, _shadowTexture = 0;
  int _shadowSize = 0;
  GLuint _instanceVbo = 0;
  size_t _instanceCapacity = 0;
  ViewData _view;
  uint32_t _viewStamp = 0;
  std::unordered_map<uint32_t, GpuMesh> _meshes;
  std::unordered_map<uint32_t, GpuTexture> _textures;
};

}  // namespace zarn
