// Animation: named clips of keyframed local transforms (and renderer colour) played on a node and
// its children. A clip is a set of tracks; each track drives one property of the node at a path
// below the animated node ("" is the node itself) through linearly interpolated keys. Rotation keys
// are Euler degrees, so a clip can turn a full circle and more. Each clip has its own speed; one clip
// plays at a time (Play stops the previous one).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_visitor.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class Node;

enum class AnimProperty { Position, Rotation, Scale, Color };
enum class AnimWrap { Once, Loop, PingPong, ClampForever };

struct AnimKey {
  float time = 0;
  Vec4 value;  // xyz for vectors, rgba for colour
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Time", time);
    Visit(v, "Value", value);
  }
};

struct AnimTrack {
  std::string path;  // child path from the animated node; "" for the node itself
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;  // sorted by time
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Path", path);
    Visit(v, "Property", property);
    Visit(v, "Keys", keys);
  }
  Vec4 Sample(float t) const;
};

class AnimationClip : public Asset {
 public:
  std::string name;
  AnimWrap wrap = AnimWrap::Loop;
  std::vector<AnimTrack> tracks;

  void VisitFields(FieldVisitor& v) {
    Visit(v, "Name", name);
    Visit(v, "Wrap", wrap);
    Visit(v, "Tracks", tracks);
  }
  /// The time of the last key of any track.
  float Length() const;
  /// Adds a track with keys (time, value) in order; returns it for more keys.
  AnimTrack& AddTrack(std::string path, AnimProperty property, std::vector<AnimKey> keys);
};

class Animation : public Component {
  ZARN_COMPONENT(Animation)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  void AddClip(std::shared_ptr<AnimationClip> clip);
  const AnimationClip* GetClip(std::string_view name) const;
  size_t ClipCount() const { return _clips.size(); }

  /// Plays a clip from its start; false (logged) when there is no clip of that name.
  bool Play(std::string_view name);
  /// Plays the default clip (the first one when none is named).
  bool Play();
  void Stop();
  bool IsPlaying() const { return _current >= 0 && _playing; }
  bool IsPlaying(std::string_view name) const;
  /// The clip playing or last played; empty when none.
  std::string_view CurrentClip() const;
  float Time() const { return _time; }
  /// Speed of one clip (1: as authored); kept across plays.
  void SetSpeed(std::string_view name, float speed);
  float GetSpeed(std::string_view name) const;
  /// Holds the pose without stopping (the animator's disable uses this).
  void SetPaused(bool paused) { _paused = paused; }
  bool Paused() const { return _paused; }
  /// Applies the current clip at its current time (after Play or a manual time change).
  void Sample();
  /// Advances by `dt` seconds and applies; Update calls this with the frame's delta time.
  void Advance(float dt);

 private:
  struct Binding {
    Ref<Node> node;
    const AnimTrack* track;
  };
  int Find(std::string_view name) const;
  void Bind();

  std::vector<std::shared_ptr<AnimationClip>> _clips;
  std::vector<float> _speeds;
  std::string _defaultClip;
  bool _playAutomatically = true;
  int _current = -1;
  float _time = 0;
  bool _playing = false;
  bool _paused = false;
  std::vector<Binding> _bindings;
};

}  // namespace zarn
