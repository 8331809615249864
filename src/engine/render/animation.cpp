/*
 * Plays one clip at a time by writing sampled key values straight into nodes and renderers. Play
 * picks the clip, resolves its track paths to nodes once and applies the first pose; Update then
 * moves the time on and samples again. The current clip is held as an index into the clip list,
 * with a parallel list of speeds. Wrapping is applied to a copy of the time while sampling, so the
 * stored time keeps growing past the clip's length.
 */
#include "engine/render/animation.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Animation);

// Needs keys sorted by time; outside them the first or last value holds. Keys at 0 and 2 with x 10
// and 30 give k = 0.25 and x = 15 at t = 0.5. Two keys at the same time make a jump: the earlier
// one applies at that instant, the later one just after.
Vec4 AnimTrack::Sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      const AnimKey &a = keys[i - 1], &b = keys[i];
      float span = b.time - a.time, k = span > 0 ? (t - a.time) / span : 1;
      return {Lerp(a.value.x, b.value.x, k), Lerp(a.value.y, b.value.y, k), Lerp(a.value.z, b.value.z, k),
              Lerp(a.value.w, b.value.w, k)};
    }
  return keys.back().value;
}

float AnimationClip::Length() const {
  float len = 0;
  for (const AnimTrack& t : tracks)
    if (!t.keys.empty()) len = std::max(len, t.keys.back().time);
  return len;
}

AnimTrack& AnimationClip::AddTrack(std::string path, AnimProperty property, std::vector<AnimKey> keys) {
  tracks.push_back({std::move(path), property, std::move(keys)});
  // The reference lasts until the next AddTrack, which may move the vector. Bindings point into it
  // as well, so play the clip again after adding tracks to it.
  return tracks.back();
}

void Animation::VisitFields(FieldVisitor& v) {
  Visit(v, "Clips", _clips);
  Visit(v, "DefaultClip", _defaultClip);
  Visit(v, "PlayAutomatically", _playAutomatically);
  // Speeds are not part of the scene data; reading new clips resets each to 1.
  if (v.Reading()) _speeds.assign(_clips.size(), 1.0f);
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip) {
  if (!clip) return;
  _clips.push_back(std::move(clip));
  _speeds.resize(_clips.size(), 1.0f);
}

int Animation::Find(std::string_view name) const {
  for (size_t i = 0; i < _clips.size(); ++i)
    if (_clips[i] && _clips[i]->name == name) return static_cast<int>(i);
  return -1;
}

const AnimationClip* Animation::GetClip(std::string_view name) const {
  int i = Find(name);
  return i >= 0 ? _clips[i].get() : nullptr;
}

void Animation::Start() {
  // A clip already chosen by an earlier Play is not replaced by the default.
  if (_playAutomatically && _current < 0 && !_clips.empty()) Play();
}

bool Animation::Play() {
  if (_clips.empty()) return false;
  if (_defaultClip.empty()) return _clips[0] && Play(_clips[0]->name);
  return Play(_defaultClip);
}

bool Animation::Play(std::string_view name) {
  int i = Find(name);
  if (i < 0) {
    Log::Error("Animation", GetNode().Name() + ": no clip named '" + std::string(name) + "'");
    return false;
  }
  // Set only after the name is found, so a failed Play leaves the running clip alone. Bind needs
  // the new index, and Sample needs the new bindings and time.
  _current = i;
  _time = 0;
  _playing = true;
  Bind();
  Sample();
  return true;
}

// Keeps the clip and time, so the pose stays and CurrentClip still names it.
void Animation::Stop() { _playing = false; }

bool Animation::IsPlaying(std::string_view name) const {
  return IsPlaying() && _clips[_current]->name == name;
}

std::string_view Animation::CurrentClip() const {
  return _current >= 0 ? std::string_view(_clips[_current]->name) : std::string_view{};
}

void Animation::SetSpeed(std::string_view name, float speed) {
  int i = Find(name);
  if (i < 0) {
    Log::Error("Animation",
               GetNode().Name() + ": no clip named '" + std::string(name) + "' to set the speed of");
    return;
  }
  _speeds.resize(_clips.size(), 1.0f);
  _speeds[i] = speed;
}

float Animation::GetSpeed(std::string_view name) const {
  int i = Find(name);
  return i >= 0 && static_cast<size_t>(i) < _speeds.size() ? _speeds[i] : 1.0f;
}

void Animation::Bind() {
  _bindings.clear();
  for (const AnimTrack& t : _clips[_current]->tracks) {
    // Paths are resolved only here; a child added or renamed later is picked up by the next Play.
    // A missing node loses its own track while the others still run.
    Node* n = t.path.empty() ? &GetNode() : GetNode().Find(t.path);
    if (!n) {
      Log::Error("Animation", GetNode().Name() + ": clip '" + _clips[_current]->name +
                                  "' names a missing node '" + t.path + "'");
      continue;
    }
    _bindings.push_back({n, &t});
  }
}

void Animation::Update() {
  // Pausing holds back only this call; a direct Advance still moves the clip.
  if (!_paused) Advance(Time::DeltaTime());
}

void Animation::Advance(float dt) {
  if (!_playing || _current < 0) return;
  _time += dt * (static_cast<size_t>(_current) < _speeds.size() ? _speeds[_current] : 1.0f);
  // Sampled before the end test so the final pose is applied: a Once clip of length 1 going from
  // 0.9 to 1.1 shows time 1, then stops. ClampForever holds the same pose but still counts as
  // playing.
  Sample();
  const AnimationClip& clip = *_clips[_current];
  if (clip.wrap == AnimWrap::Once && (_time >= clip.Length() || _time < 0)) _playing = false;
}

void Animation::Sample() {
  if (_current < 0) return;
  const AnimationClip& clip = *_clips[_current];
  float len = clip.Length(), t = _time;
  // A clip of zero length would divide by zero below.
  if (len > 0) {
    switch (clip.wrap) {
      case AnimWrap::Loop:
        // floor also wraps negative times: with length 2, 5 becomes 1 and -0.5 becomes 1.5.
        t = t - std::floor(t / len) * len;
        break;
      case AnimWrap::PingPong: {
        // One period is there and back: with length 2, time 3 gives u = 3 and samples at 1 on the
        // way back.
        float u = t - std::floor(t / (2 * len)) * 2 * len;
        t = u > len ? 2 * len - u : u;
        break;
      }
      case AnimWrap::Once:
      case AnimWrap::ClampForever:
        t = std::clamp(t, 0.0f, len);
        break;
    }
  }
  for (const Binding& b : _bindings) {
    Node* n = b.node.Get();
    // The node may have been destroyed since Bind.
    if (!n) continue;
    Vec4 v = b.track->Sample(t);
    switch (b.track->property) {
      case AnimProperty::Position:
        n->SetLocalPosition({v.x, v.y, v.z});
        break;
      case AnimProperty::Rotation:
        n->SetLocalRotation(Quat::Euler({v.x, v.y, v.z}));
        break;
      case AnimProperty::Scale:
        n->SetLocalScale({v.x, v.y, v.z});
        break;
      case AnimProperty::Color:
        // A sprite takes the colour first; the mesh is tinted only when the node has no sprite
        // renderer.
        if (auto* s = n->GetComponent<SpriteRenderer>())
          s->SetColor({v.x, v.y, v.z, v.w});
        else if (auto* m = n->GetComponent<MeshRenderer>())
          m->SetTint({v.x, v.y, v.z, v.w});
        break;
    }
  }
}

}  // namespace zarn
