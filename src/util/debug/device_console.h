// DeviceConsole: the on-screen developer console, made from the resource "DeviceConsole_Dark". It
// shows every message DebugLogs captured (one entry per message, chosen by kind, at most
// MaxCharCount characters: the oldest entries go first), takes command lines in its input field
// with history on the arrow keys, and is shown and hidden by the back-quote key or by a third
// finger landing while two are held.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "util/debug/debug_logs.h"
#include "util/engine_slot.h"

namespace zarn {

class InputField;
class Text;

/// One shown entry.
class DeviceLogUI : public Component {
  ZARN_COMPONENT(DeviceLogUI)
 public:
  Ref<Text> textUI;
  void VisitFields(FieldVisitor& v) override;
};

class DeviceConsole : public Component {
  ZARN_COMPONENT(DeviceConsole)
 public:
  static constexpr int MaxCharCount = 15000;
  /// The current engine's console, if any.
  static DeviceConsole* Current() { return EngineSlot<DeviceConsole>::Get(); }

  Ref<Node> uiContainer;
  Ref<Node> logContainer;
  Ref<InputField> commandInputField;
  bool autoFocusInputField = true;
  Color headerColour{0.37f, 0.84f, 1.0f, 1};
  std::string headerText = "Console";
  Ref<Node> logTemplate, warningTemplate, errorTemplate, assertTemplate, exceptionTemplate,
      stackTraceTemplate;

  // Run time.
  std::vector<Ref<DeviceLogUI>> logs;
  int curCharCount = 0;
  int commandHistoryIndex = 0;
  bool oneDown = false, twoDown = false;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool IsVisible() const;
  void SetVisible(bool visible);
  /// "<color=#RRGGBB>headerText</color>".
  std::string HeaderLine() const;
  void PrintHeader();
  void Print(const LogRecord& record, const std::string& prefix = {});
  /// Removes every shown entry (the captured messages stay in DebugLogs).
  void RemoveAllEntries();
  /// What editing the input field ends with: runs the line as a command.
  void SubmitLine(std::string text);
  /// The text of every shown entry, oldest first (tests, tools).
  std::vector<std::string> EntryTexts() const;

 private:
  void AddEntry(const Ref<Node>& entryTemplate, const std::string& text);
  void HandleToggles();
  void HandleHistoryKeys();
  void RegisterCommands();

  int _addedId = 0, _clearedId = 0, _endEditId = 0;
  bool _started = false;
  bool _toggledThisFrame = false;
};

}  // namespace zarn
