/*
 * Samples node poses into tracks once per physics step and later writes them back onto the same
 * nodes. RecordLoop and ReplayLoop are endless routines that their Start and Stop methods create
 * and cancel, and they share the track members, so what was recorded or loaded last is what a
 * replay shows. Items are registered through AddItem beforehand, because both loops find an item's
 * track by the name given there. ToFile and FromFile copy the tracks to and from a plain object,
 * which converts itself to JSON and back.
 */
#include "game/recorder/extensive_recorder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/routine_scheduler.h"
#include "game/runtime/level.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/play_host.h"
#include "play/triggers/black_hole_animation_killer.h"
#include "play/triggers/black_hole_destroyer.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ExtensiveRecorder);

namespace {

RecordFrame PoseOf(const Node& n) { return {n.Position(), n.Rotation()}; }
void SetPose(Node& n, const RecordFrame& f) {
  n.SetPosition(f.Pos);
  n.SetRotation(f.Rot);
}
// Without a play host the answer is false, so nothing is recorded.
bool Playing() { return IPlayHost::Current() && IPlayHost::Current()->GameState() == State::Playing; }

nlohmann::json FramesJson(const std::vector<RecordFrame>& frames) {
  nlohmann::json a = nlohmann::json::array();
  for (const RecordFrame& f : frames)
    a.push_back({f.Pos.x, f.Pos.y, f.Pos.z, f.Rot.x, f.Rot.y, f.Rot.z, f.Rot.w});
  return a;
}
// get_ref throws when the value is not an array, and a frame without exactly seven numbers (three
// of position, four of rotation) throws too. FromJsonText catches both.
std::vector<RecordFrame> FramesFrom(const nlohmann::json& a) {
  std::vector<RecordFrame> out;
  for (const auto& f : a.get_ref<const nlohmann::json::array_t&>()) {
    const auto v = f.get<std::vector<float>>();
    if (v.size() != 7) throw std::runtime_error("a frame has 7 numbers");
    out.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5], v[6]}});
  }
  return out;
}

}  // namespace

// Writes FramesList only, not the Frames map, so an object filled by hand needs its list filled
// for the items to reach the text.
std::string ExtensiveRecorderFileObject::ToJsonText() const {
  nlohmann::json j;
  j["CameraFrames"] = FramesJson(CameraFrames);
  j["HoleFrames"] = FramesJson(HoleFrames);
  nlohmann::json list = nlohmann::json::array();
  for (const RecordFrameFile& f : FramesList)
    list.push_back({{"Name", f.Name}, {"Frame", FramesJson(f.Frame)}});
  j["FramesList"] = std::move(list);
  return j.dump();
}

std::optional<ExtensiveRecorderFileObject> ExtensiveRecorderFileObject::FromJsonText(std::string_view text,
                                                                                     std::string* error) {
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    ExtensiveRecorderFileObject o;
    o.CameraFrames = FramesFrom(j.at("CameraFrames"));
    o.HoleFrames = FramesFrom(j.at("HoleFrames"));
    for (const auto& f : j.at("FramesList")) {
      RecordFrameFile file{f.at("Name").get<std::string>(), FramesFrom(f.at("Frame"))};
      // The copy into the map must come before the move on the next line empties the local. If a
      // name occurs twice, the map keeps the later track while the list keeps both.
      o.Frames[file.Name] = file.Frame;  // the map is the list keyed by name
      o.FramesList.push_back(std::move(file));
    }
    return o;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

void ExtensiveRecorder::VisitFields(FieldVisitor& v) {
  Visit(v, "Level", LevelRef);
  Visit(v, "Hole", Hole);
  Visit(v, "Camera", Camera);
  Visit(v, "Destroyer", Destroyer);
  Visit(v, "AnimationKiller", AnimationKiller);
}

void ExtensiveRecorder::Awake() {
  if (Hole) _controller = Hole.Get()->GetComponent<BlackHoleTouchController>();
}

// Null is ignored. Names must be unique because they key the tracks: three nodes called "Cube"
// become "Cube", "Cube#2" and "Cube#3". _items and _itemNames grow together, and the loops rely on
// equal indices meaning the same item.
void ExtensiveRecorder::AddItem(Node* item) {
  if (!item) return;
  std::string name = item->Name();
  for (int k = 2; std::find(_itemNames.begin(), _itemNames.end(), name) != _itemNames.end(); ++k)
    name = item->Name() + "#" + std::to_string(k);
  _items.emplace_back(item);
  _itemNames.push_back(name);
}

void ExtensiveRecorder::StartRecord() {
  RecordCount = 0;
  StopRoutine(_recorderRoutine);
  _recorderRoutine = StartRoutine(RecordLoop(), Segment::PhysicsStep);
}

void ExtensiveRecorder::StopRecord() {
  StopRoutine(_recorderRoutine);
  _recorderRoutine = {};
}

Routine ExtensiveRecorder::RecordLoop() {
  for (;;) {
    // Waiting comes first in the loop so that the continue below still yields to the scheduler on
    // each step spent outside Playing.
    co_await NextPhysicsStep();
    if (!Playing()) continue;
    if (Node* h = Hole.Get()) HoleFrames.push_back(PoseOf(*h));
    if (Node* c = Camera.Get()) CameraFrames.push_back(PoseOf(*c));
    for (size_t i = 0; i < _items.size(); ++i)
      if (Node* n = _items[i].Get()) Frames[_itemNames[i]].push_back(PoseOf(*n));
    ++RecordCount;
  }
}

// A restart rewinds to frame 0 and cancels the running loop first, since two loops would both
// advance ReplayIndex. The loop has no end of its own, so StopReplay has to be called to undo the
// switches made here.
void ExtensiveRecorder::StartReplay() {
  // Poses only: nothing may be swallowed or knocked loose by the replayed hole.
  if (BlackHoleDestroyer* d = Destroyer.Get()) d->SetEnabled(false);
  if (BlackHoleAnimationKiller* k = AnimationKiller.Get()) k->SetEnabled(false);
  if (_controller) _controller->ExternalDrive = true;
  ReplayIndex = 0;
  StopRoutine(_replayRoutine);
  _replayRoutine = StartRoutine(ReplayLoop(), Segment::PhysicsStep);
}

void ExtensiveRecorder::StopReplay() {
  StopRoutine(_replayRoutine);
  _replayRoutine = {};
  if (BlackHoleDestroyer* d = Destroyer.Get()) d->SetEnabled(true);
  if (BlackHoleAnimationKiller* k = AnimationKiller.Get()) k->SetEnabled(true);
  if (_controller) _controller->ExternalDrive = false;
}

Routine ExtensiveRecorder::ReplayLoop() {
  for (;;) {
    co_await NextPhysicsStep();
    // Picks the frame for the current step and holds the last one when a track runs out: a track
    // of 3 frames is read at 0, 1, 2, 2, 2 and so on. An empty track gives null, which leaves its
    // node where it is.
    const auto at = [this](const std::vector<RecordFrame>& track) -> const RecordFrame* {
      if (track.empty()) return nullptr;
      return &track[std::min(static_cast<size_t>(ReplayIndex), track.size() - 1)];
    };
    if (Node* h = Hole.Get(); h && at(HoleFrames)) SetPose(*h, *at(HoleFrames));
    if (Node* c = Camera.Get(); c && at(CameraFrames)) SetPose(*c, *at(CameraFrames));
    for (size_t i = 0; i < _items.size(); ++i) {
      auto it = Frames.find(_itemNames[i]);
      Node* n = _items[i].Get();
      if (n && it != Frames.end() && at(it->second)) SetPose(*n, *at(it->second));
    }
    ++ReplayIndex;
  }
}

ExtensiveRecorderFileObject ExtensiveRecorder::ToFile() const {
  ExtensiveRecorderFileObject o;
  o.Frames = Frames;
  for (const auto& [name, frames] : Frames) o.FramesList.push_back({name, frames});
  o.CameraFrames = CameraFrames;
  o.HoleFrames = HoleFrames;
  return o;
}

void ExtensiveRecorder::FromFile(const ExtensiveRecorderFileObject& file) {
  Frames.clear();
  // The list is the source here, as it is in the JSON; the object's own Frames map is not read.
  for (const RecordFrameFile& f : file.FramesList) Frames[f.Name] = f.Frame;
  CameraFrames = file.CameraFrames;
  HoleFrames = file.HoleFrames;
}

}  // namespace zarn
