// ExtensiveRecorder: pose tracks of a run for looking at it again, the hole's, the camera's and
// those of the items given to it, one frame per physics step while the game is in Playing. A replay
// puts every tracked node back at its recorded pose step by step, with the hole's swallowing
// triggers switched off so that the poses alone tell the story. The tracks save to and load from
// JSON (ExtensiveRecorderFileObject).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace zarn {

class Level;
class BlackHoleDestroyer;
class BlackHoleAnimationKiller;
class BlackHoleTouchController;

struct RecordFrame {
  Vec3 Pos;
  Quat Rot;
  bool operator==(const RecordFrame&) const = default;
};

struct RecordFrameFile {
  std::string Name;
  std::vector<RecordFrame> Frame;
  bool operator==(const RecordFrameFile&) const = default;
};

struct ExtensiveRecorderFileObject {
  std::map<std::string, std::vector<RecordFrame>> Frames;
  std::vector<RecordFrameFile> FramesList;
  std::vector<RecordFrame> CameraFrames;
  std::vector<RecordFrame> HoleFrames;

  std::string ToJsonText() const;
  /// nullopt (with `error`) for text that is not such a file.
  static std::optional<ExtensiveRecorderFileObject> FromJsonText(std::string_view text,
                                                                 std::string* error = nullptr);
};

class ExtensiveRecorder : public Component {
  ZARN_COMPONENT(ExtensiveRecorder)
 public:
  Ref<Level> LevelRef;
  Ref<Node> Hole;
  Ref<Node> Camera;
  Ref<BlackHoleDestroyer> Destroyer;
  Ref<BlackHoleAnimationKiller> AnimationKiller;
  BlackHoleTouchController* _controller = nullptr;
  std::map<std::string, std::vector<RecordFrame>> Frames;
  std::vector<RecordFrame> CameraFrames;
  std::vector<RecordFrame> HoleFrames;
  std::vector<Ref<Node>> _items;
  int ReplayIndex = 0;
  int RecordCount = 0;
  RoutineHandle _recorderRoutine, _replayRoutine;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  /// Tracks `item` under its name (a repeated name gets "#2", "#3" ...).
  void AddItem(Node* item);
  void StartRecord();
  void StopRecord();
  void StartReplay();
  void StopReplay();
  ExtensiveRecorderFileObject ToFile() const;
  void FromFile(const ExtensiveRecorderFileObject& file);

 private:
  Routine RecordLoop();
  Routine ReplayLoop();
  std::vector<std::string> _itemNames;
};

}  // namespace zarn
