/*
 * Emits, moves and draws the particles of one system on the CPU. Play arms a cycle, and Update
 * passes the frame's delta to Simulate, which first advances and removes living particles, then
 * spends that delta on bursts and the steady rate, both through EmitOne. Collect turns the living
 * particles into back-to-front instances without changing them. _emitting tells whether the cycle
 * still produces particles, while _playing holds until the last one has died, so a stopped effect
 * can fade out. Positions are in node or world space according to simulationSpace, which EmitOne,
 * Simulate and Collect must all treat alike.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace zarn {
namespace {
std::atomic<uint32_t> gSeedCounter{0x9E3779B9u};
constexpr float kGravity = 9.81f;

const std::shared_ptr<Material>& DefaultParticleMaterial() {
  static std::shared_ptr<Material> m = Material::MakeSprite("Default-Particle");
  return m;
}
}  // namespace

ZARN_REGISTER_COMPONENT(ParticleSystem);

// Keys must be in ascending time. Outside their range the end keys hold; between two keys the
// blend is linear: with keys at 0.2 and 0.6, t = 0.3 gives (0.3 - 0.2) / 0.4 = 0.25 of the way. No
// keys gives white, which leaves a multiplied colour unchanged.
Color EvaluateKeys(const std::vector<ColorKey>& keys, float t) {
  if (keys.empty()) return Color::White();
  if (t <= keys.front().time) return keys.front().color;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      return Lerp(keys[i - 1].color, keys[i].color, span > 0 ? (t - keys[i - 1].time) / span : 1);
    }
  return keys.back().color;
}

float EvaluateKeys(const std::vector<FloatKey>& keys, float t) {
  if (keys.empty()) return 1;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      return Lerp(keys[i - 1].value, keys[i].value, span > 0 ? (t - keys[i - 1].time) / span : 1);
    }
  return keys.back().value;
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  Visit(v, "Duration", duration);
  Visit(v, "Looping", looping);
  Visit(v, "PlayOnAwake", playOnAwake);
  Visit(v, "StartDelay", startDelay);
  Visit(v, "StartLifetime", startLifetime);
  Visit(v, "StartSpeed", startSpeed);
  Visit(v, "StartSize", startSize);
  Visit(v, "StartRotation", startRotation);
  Visit(v, "AngularVelocity", angularVelocity);
  Visit(v, "StartColor", startColor);
  Visit(v, "GravityModifier", gravityModifier);
  Visit(v, "SimulationSpace", simulationSpace);
  Visit(v, "MaxParticles", maxParticles);
  Visit(v, "UseUnscaledTime", useUnscaledTime);
  Visit(v, "RandomSeed", randomSeed);
  Visit(v, "EmissionRate", emissionRate);
  Visit(v, "Bursts", bursts);
  Visit(v, "Shape", shape);
  Visit(v, "Radius", radius);
  Visit(v, "ConeAngle", coneAngle);
  Visit(v, "ColorOverLifetime", colorOverLifetime);
  Visit(v, "SizeOverLifetime", sizeOverLifetime);
  Visit(v, "RenderMode", renderMode);
  Visit(v, "Mesh", mesh);
  Visit(v, "Materials", _materials);
  // Simulate advances by at most duration - _time, so a looping system of zero duration would
  // never use up its delta. A negative maxParticles would turn into a huge count when cast to
  // size_t.
  if (v.Reading()) {
    maxParticles = std::clamp(maxParticles, 0, 100000);
    duration = std::max(duration, 0.01f);
  }
}

float ParticleSystem::RandomValue() {
  // Zero means not yet seeded, and xorshift never reaches zero from another state. A nonzero
  // randomSeed makes the sequence repeatable; Play does not rewind it.
  if (_rng == 0) _rng = randomSeed ? static_cast<uint32_t>(randomSeed) : (gSeedCounter += 0x6D2B79F5u);
  // xorshift32: cheap, and private to the system so effects never disturb the game's random sequence.
  _rng ^= _rng << 13;
  _rng ^= _rng >> 17;
  _rng ^= _rng << 5;
  // The top 24 bits fit a float exactly, so the result stays in [0, 1) and never rounds up to 1.
  return static_cast<float>(_rng >> 8) / static_cast<float>(1u << 24);
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  // Children that are inactive do not run; the game activates them first when it wants them.
  std::vector<ParticleSystem*> all;
  GetNode().GetComponentsInChildren<ParticleSystem>(all, false);
  if (all.empty()) f(*this);
  for (ParticleSystem* p : all) f(*p);
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  // Children are left out because each system starts from its own OnEnable, by its own
  // playOnAwake.
  if (playOnAwake) Play(false);
}

// Leaves the particles and _delayLeft alone: a loop keeps what is alive and does not repeat the
// start delay.
void ParticleSystem::StartCycle() {
  _time = 0;
  _emitCarry = 0;
  _nextBurst = 0;
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    // Playing again while emitting does not restart the cycle. A system that is only fading out
    // does restart, and keeps its living particles.
    if (p._playing && p._emitting) return;
    if (p._particles.capacity() < static_cast<size_t>(p.maxParticles)) {
      p._particles.reserve(p.maxParticles);
      p._drawOrder.reserve(p.maxParticles);
    }
    p._playing = p._emitting = true;
    p._delayLeft = p.startDelay;
    p.StartCycle();
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& p) {
    // Without clearing, _playing stays set and Simulate drops it once the last particle is gone.
    p._emitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
      p._particles.clear();
      p._playing = false;
    }
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p._particles.clear(); });
}

// Works without Play and ignores the start delay; Simulate ages these particles even when the
// system is not playing.
void ParticleSystem::Emit(int count) {
  const Mat4& world = GetNode().LocalToWorld();
  for (int i = 0; i < count; ++i) EmitOne(world);
}

void ParticleSystem::EmitOne(const Mat4& world) {
  // At the limit new particles are dropped, not queued.
  if (_particles.size() >= static_cast<size_t>(maxParticles)) return;
  Vec3 dir, pos;
  switch (shape) {
    case EmitShape::Sphere:
    case EmitShape::Hemisphere: {
      // A uniform height and a uniform angle spread directions evenly over the sphere; z = 0.6
      // gives r = 0.8.
      float z = RandomValue() * 2 - 1, a = RandomValue() * 2 * kPi, r = std::sqrt(1 - z * z);
      dir = {r * std::cos(a), r * std::sin(a), z};
      if (shape == EmitShape::Hemisphere) dir.y = std::abs(dir.y);
      pos = dir * (radius * RandomValue());
      break;
    }
    case EmitShape::Cone: {
      // The square root spreads directions evenly over the cone's cross-section: at 45 degrees a
      // random 0.25 gives spread 0.5, about 27 degrees off the axis. The start position reuses the
      // angle a, so particles fly outward from their own side.
      float spread = std::tan(coneAngle * kDeg2Rad) * std::sqrt(RandomValue()), a = RandomValue() * 2 * kPi;
      dir = Vec3{spread * std::cos(a), spread * std::sin(a), 1}.Normalized();
      float rr = radius * std::sqrt(RandomValue());
      pos = {rr * std::cos(a), rr * std::sin(a), 0};
      break;
    }
    case EmitShape::Circle: {
      float a = RandomValue() * 2 * kPi;
      dir = {std::cos(a), 0, std::sin(a)};
      pos = dir * (radius * std::sqrt(RandomValue()));
      break;
    }
    case EmitShape::Point:
      dir = Vec3::Forward();
      break;
  }
  Particle p;
  p.velocity = dir * Range(startSpeed);
  p.position = pos;
  // World particles are converted once, at birth, so they stay behind when the node moves; local
  // ones are converted in Collect.
  if (simulationSpace == SimulationSpace::World) {
    p.position = world.MultiplyPoint(pos);
    p.velocity = world.MultiplyVector(p.velocity);
  }
  p.age = 0;
  // Keeps Collect's age / lifetime from dividing by zero.
  p.lifetime = std::max(Range(startLifetime), 0.001f);
  p.size = Range(startSize);
  p.rotation = Range(startRotation);
  p.angularVelocity = Range(angularVelocity);
  p.color = Lerp(startColor.min, startColor.max, RandomValue());
  _particles.push_back(p);
}

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // Age and move what is alive.
  Vec3 gravity{0, -kGravity * gravityModifier, 0};
  // Turns world-down into node space, so particles of a tilted node still fall downward.
  if (simulationSpace == SimulationSpace::Local) gravity = GetNode().WorldToLocal().MultiplyVector(gravity);
  for (size_t i = 0; i < _particles.size();) {
    Particle& p = _particles[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put, so that particle is advanced next. Order
      // is lost, which is harmless because Collect sorts.
      p = _particles.back();
      _particles.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    ++i;
  }
  if (!_emitting) {
    if (_particles.empty()) _playing = false;
    return;
  }
  if (_delayLeft > 0) {
    _delayLeft -= dt;
    if (_delayLeft > 0) return;
    // Only the time past the delay emits: 0.02 left and a delta of 0.05 leave 0.03.
    dt = -_delayLeft;
  }
  const Mat4& world = GetNode().LocalToWorld();
  float remaining = dt;
  while (remaining > 0 && _emitting) {
    // Steps end at the cycle's boundary: with duration 1, _time 0.95 and a delta of 0.1, a looping
    // system spends 0.05 here and 0.05 in the next cycle.
    float step = std::min(remaining, duration - _time);
    float end = _time + step;
    // Bursts must be in ascending time, since the scan stops at the first later one. _nextBurst
    // keeps each from firing twice in a cycle.
    for (; _nextBurst < bursts.size() && bursts[_nextBurst].time <= end; ++_nextBurst)
      for (int k = 0; k < bursts[_nextBurst].count; ++k) EmitOne(world);
    // Fractions carry over: 30/s at 1/60 s adds 0.5, so a particle appears every second step.
    _emitCarry += emissionRate * step;
    // The epsilon keeps float steps (20/s x 0.05 s) from losing a particle to rounding.
    int n = static_cast<int>(_emitCarry + 1e-4f);
    _emitCarry -= static_cast<float>(n);
    for (int k = 0; k < n; ++k) EmitOne(world);
    _time = end;
    remaining -= step;
    if (_time >= duration) {
      if (looping)
        StartCycle();
      else
        _emitting = false;
    }
  }
}

void ParticleSystem::Collect(RenderCollector& out, const CameraView& view) {
  if (_particles.empty()) return;
  Node& node = GetNode();
  if (view.camera && !(view.camera->CullingMask() & (1u << node.Layer()))) return;
  const Material* m =
      !_materials.empty() && _materials[0] ? _materials[0].get() : DefaultParticleMaterial().get();
  const Mesh* quad = Mesh::Builtin(BuiltinMesh::Quad).get();
  const Mesh* drawn = renderMode == ParticleRenderMode::Mesh && mesh ? mesh.get() : quad;
  bool local = simulationSpace == SimulationSpace::Local;
  const Mat4& world = node.LocalToWorld();
  // Takes the node's X scale for all axes; world-space particles ignore the node's scale.
  float scale = local ? node.LossyScale().x : 1;
  // The system sorts among other transparent draws as one, from its particles' centre, and orders
  // its own particles back to front: one instanced draw however its particles interleave with
  // another system's (confetti of three materials drew as a hundred batches).
  Vec3 centre{0, 0, 0};
  _drawOrder.clear();
  for (uint32_t i = 0; i < _particles.size(); ++i) {
    const Vec3 pos = local ? world.MultiplyPoint(_particles[i].position) : _particles[i].position;
    centre = centre + pos;
    _drawOrder.emplace_back(Dot(pos - view.position, view.forward), i);
  }
  centre = centre * (1.0f / static_cast<float>(_particles.size()));
  std::sort(_drawOrder.begin(), _drawOrder.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, index] : _drawOrder) {
    const Particle& p = _particles[index];
    float t = p.age / p.lifetime;
    Color c = p.color;
    if (!colorOverLifetime.empty()) {
      Color k = EvaluateKeys(colorOverLifetime, t);
      c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
    }
    float size = p.size * EvaluateKeys(sizeOverLifetime, t) * scale;
    Vec3 pos = local ? world.MultiplyPoint(p.position) : p.position;
    Quat rot;
    switch (renderMode) {
      case ParticleRenderMode::Billboard:
        // The quad faces -Z, so the camera's rotation turns it toward the viewer, and the
        // particle's own rotation spins it in the screen plane.
        rot = view.rotation * Quat::AngleAxis(p.rotation, {0, 0, 1});
        break;
      case ParticleRenderMode::Horizontal:
        rot = Quat::Euler({90, p.rotation, 0});
        break;
      case ParticleRenderMode::Mesh:
        rot = Quat::Euler({p.rotation, p.rotation * 0.7f, 0});
        break;
    }
    out.Add(drawn, 0, m, Mat4::TRS(pos, rot, {size, size, size}), c, &centre);
  }
}

}  // namespace zarn
