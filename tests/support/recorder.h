// Test components that write what the engine called into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"

namespace zarn::test {

using Journal = std::vector<std::string>;

/// Records every lifecycle hook as "<tag>:<Hook>".
class Recorder : public Component {
  ZARN_COMPONENT(Recorder)
 public:
  Journal* journal = nullptr;
  std::string tag = "r";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Unfocus"); }

 private:
  void Note(const char* hook) {
    if (journal) journal->push_back(tag + ":" + hook);
  }
};

/// A component with no per-frame hooks: must never land on a hook list.
class Inert : public Component {
  ZARN_COMPONENT(Inert)
};

/// A bare host for routines.
class Host : public Component {
  ZARN_COMPONENT(Host)
};

/// Ticks an engine with a fixed frame length.
inline void RunFrames(Engine& engine, int frames, double seconds = 1.0 / 64) {
  for (int i = 0; i < frames; ++i) engine.Tick(seconds);
}

}  // namespace zarn::test
