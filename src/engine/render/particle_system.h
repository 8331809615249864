// ParticleSystem: CPU particles drawn as camera-facing quads, flat quads or small meshes, instanced
// like any other renderer. Emission runs over Duration (looping or once) at EmissionRate per second
// plus Bursts; each particle takes its start lifetime, speed, size, rotation and colour from ranges,
// falls with GravityModifier x 9.81, and is tinted and scaled over its lifetime by key lists.
// Play/Stop/Clear act on the active child systems too unless told otherwise. Stop(StopEmitting)
// lets the live particles run out; StopEmittingAndClear removes them at once. Particles are pooled
// (MaxParticles, reserved when the system starts): steady-state emission allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/renderer.h"

namespace zarn {

struct MinMaxFloat {
  float min = 1, max = 1;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Min", min);
    Visit(v, "Max", max);
  }
};

struct MinMaxColor {
  Color min = Color::White(), max = Color::White();
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Min", min);
    Visit(v, "Max", max);
  }
};

struct ParticleBurst {
  float time = 0;  ///< seconds into the cycle
  int count = 10;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Time", time);
    Visit(v, "Count", count);
  }
};

/// A key of a lifetime curve: at `time` (0..1 of the lifetime) the value (or colour) is this.
struct ColorKey {
  float time = 0;
  Color color = Color::White();
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Time", time);
    Visit(v, "Color", color);
  }
};
struct FloatKey {
  float time = 0;
  float value = 1;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Time", time);
    Visit(v, "Value", value);
  }
};

enum class SimulationSpace { Local, World };
enum class EmitShape { Sphere, Hemisphere, Cone, Circle, Point };
enum class ParticleRenderMode { Billboard, Horizontal, Mesh };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

class ParticleSystem : public Renderer {
  ZARN_COMPONENT(ParticleSystem)
 public:
  struct Particle {
    Vec3 position;  // in the simulation space
    Vec3 velocity;
    float age;
    float lifetime;
    float size;
    float rotation;  // degrees
    float angularVelocity;
    Color color;
  };

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;
  void Collect(RenderCollector& out, const CameraView& view) override;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  /// Emits `count` particles now, playing or not.
  void Emit(int count);
  /// Advances by `dt` seconds (Update does this with the frame's delta time).
  void Simulate(float dt);

  bool IsPlaying() const { return _playing; }
  bool IsEmitting() const { return _emitting; }
  /// Emitting or with particles still alive.
  bool IsAlive() const { return _emitting || !_particles.empty(); }
  int ParticleCount() const { return static_cast<int>(_particles.size()); }
  const std::vector<Particle>& Particles() const { return _particles; }

  // Main settings.
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  MinMaxFloat startLifetime{1, 1};
  MinMaxFloat startSpeed{5, 5};
  MinMaxFloat startSize{1, 1};
  MinMaxFloat startRotation{0, 0};    ///< degrees
  MinMaxFloat angularVelocity{0, 0};  ///< degrees per second
  MinMaxColor startColor;
  float gravityModifier = 0;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  int randomSeed = 0;  ///< 0: a different sequence per system
  // Emission.
  float emissionRate = 10;  ///< particles per second
  std::vector<ParticleBurst> bursts;
  // Shape: particles start on the shape and move away from its centre (cone: along +Z, spread by
  // coneAngle degrees; circle: in the XZ plane).
  EmitShape shape = EmitShape::Cone;
  float radius = 0;
  float coneAngle = 25;
  // Over lifetime (empty: unchanged).
  std::vector<ColorKey> colorOverLifetime;
  std::vector<FloatKey> sizeOverLifetime;
  // Drawing.
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  std::shared_ptr<Mesh> mesh;  ///< for ParticleRenderMode::Mesh

 private:
  float RandomValue();
  float Range(const MinMaxFloat& r) { return r.min + (r.max - r.min) * RandomValue(); }
  void EmitOne(const Mat4& world);
  void StartCycle();
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& f);

  std::vector<Particle> _particles;
  std::vector<std::pair<float, uint32_t>> _drawOrder;  // view depth and particle, farthest first
  float _time = 0;                                     // into the current cycle, after the start delay
  float _delayLeft = 0;
  float _emitCarry = 0;  // fractional particles owed by the rate
  size_t _nextBurst = 0;
  bool _playing = false;
  bool _emitting = false;
  uint32_t _rng = 0;
};

/// Value of a key list at t (keys sorted by time; clamped at the ends).
Color EvaluateKeys(const std::vector<ColorKey>& keys, float t);
float EvaluateKeys(const std::vector<FloatKey>& keys, float t);

}  // namespace zarn
