/*
 * Shows captured log records as text entries and runs typed lines as commands. Start replays the
 * store and then subscribes to it, so later messages arrive through Print. Commands take the same
 * path: SubmitLine logs its echo and the log brings it back as an entry. Update handles toggling,
 * history and focus, and LateUpdate cleans up the text a toggle key typed. The character count and
 * the entry list change together and drive the removal of old entries.
 */
#include "util/debug/device_console.h"

#include <algorithm>
#include <cstdio>

#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "util/debug/debug_commands.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(DeviceLogUI);
ZARN_REGISTER_COMPONENT(DeviceConsole);

void DeviceLogUI::VisitFields(FieldVisitor& v) { Visit(v, "textUI", textUI); }

void DeviceConsole::VisitFields(FieldVisitor& v) {
  Visit(v, "uiContainer", uiContainer);
  Visit(v, "logContainer", logContainer);
  Visit(v, "commandInputField", commandInputField);
  Visit(v, "autoFocusInputField", autoFocusInputField);
  Visit(v, "headerColour", headerColour);
  Visit(v, "headerText", headerText);
  Visit(v, "logTemplate", logTemplate);
  Visit(v, "warningTemplate", warningTemplate);
  Visit(v, "errorTemplate", errorTemplate);
  Visit(v, "assertTemplate", assertTemplate);
  Visit(v, "exceptionTemplate", exceptionTemplate);
  Visit(v, "stackTraceTemplate", stackTraceTemplate);
}

// The replay comes before the subscription, so a stored message is not printed twice. Hiding comes
// last, once the entries and commands are in place.
void DeviceConsole::Start() {
  EngineSlot<DeviceConsole>::Take(this);
  _started = true;
  PrintHeader();
  DebugLogs& store = DebugLogs::Instance();
  // Loops over a copy, because a message logged during Print would grow the store's vector under
  // the loop.
  for (const LogRecord& r : std::vector<LogRecord>(store.Logs())) Print(r);
  _addedId = store.AddOnLogAdded([this](const LogRecord& r) { Print(r); });
  _clearedId = store.AddOnLogsCleared([this] {
    RemoveAllEntries();
    PrintHeader();
  });
  if (InputField* field = commandInputField.Get())
    _endEditId = field->OnEndEdit.AddListener([this](const std::string& text) {
      // SetVisible turns the container off before it touches the field, so an edit that ends
      // because of hiding is not run as a command.
      if (IsVisible()) SubmitLine(text);
    });
  RegisterCommands();
  SetVisible(false);
}

void DeviceConsole::OnDestroy() {
  EngineSlot<DeviceConsole>::Release(this);
  // Without Start no listener or command was registered and the ids are still 0.
  if (!_started) return;
  // The listeners capture this and the store outlives the console, so they must go before the
  // component does.
  DebugLogs::Instance().RemoveListener(_addedId);
  DebugLogs::Instance().RemoveListener(_clearedId);
  // The other commands only reach the shared stores and stay usable without a console.
  DebugCommands::Instance().RemoveCommand("plogs");
  DebugCommands::Instance().RemoveCommand("setAF");
}

bool DeviceConsole::IsVisible() const {
  const Node* ui = uiContainer.Get();
  return ui && ui->ActiveSelf();
}

void DeviceConsole::SetVisible(bool visible) {
  // The container changes first: the end-edit listener asks IsVisible, and the field is activated
  // only under a container already switched on.
  if (Node* ui = uiContainer.Get()) ui->SetActive(visible);
  if (InputField* field = commandInputField.Get()) {
    field->SetTextWithoutNotify("");
    // A hidden field keeps no focus, so typing during play goes nowhere.
    if (visible)
      field->ActivateInputField();
    else if (field->IsFocused())
      field->DeactivateInputField(false);
  }
}

std::string DeviceConsole::HeaderLine() const {
  // Clamps and rounds to the nearest byte: 0.37 gives 94.85, cut to 94, or 5E. The clamp holds
  // each channel to two digits, so six digits and the terminator fit in hex. The default colour
  // becomes 5ED6FF.
  auto byte = [](float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", byte(headerColour.r), byte(headerColour.g),
                byte(headerColour.b));
  return std::string("<color=#") + hex + ">" + headerText + "</color>";
}

// The header is an ordinary entry: it counts towards MaxCharCount and can be dropped as the
// oldest.
void DeviceConsole::PrintHeader() { AddEntry(logTemplate, HeaderLine()); }

void DeviceConsole::Print(const LogRecord& record, const std::string& prefix) {
  if (!logContainer) return;
  const Ref<Node>* t = &logTemplate;
  switch (record.type) {
    case LogType::Error:
      t = &errorTemplate;
      break;
    case LogType::Assert:
      t = &assertTemplate;
      break;
    case LogType::Warning:
      t = &warningTemplate;
      break;
    case LogType::Log:
      t = &logTemplate;
      break;
    case LogType::Exception:
      t = &exceptionTemplate;
      break;
  }
  AddEntry(*t, prefix + record.message);
  // The trace is a second entry with its own template and character count, so trimming can remove
  // the message and leave its trace.
  if (record.type == LogType::Exception) AddEntry(stackTraceTemplate, record.stackTrace);
}

// Copies a template under the log container, fills in the text and then trims from the front. An
// unset template falls back to logTemplate; with neither, or with no container, nothing is added.
void DeviceConsole::AddEntry(const Ref<Node>& entryTemplate, const std::string& text) {
  Node* parent = logContainer.Get();
  const Node* source = entryTemplate ? entryTemplate.Get() : logTemplate.Get();
  if (!parent || !source) return;
  Node* entry = Instantiate(*source, parent);
  // The copy is switched on explicitly, so a template may be kept inactive in the scene.
  entry->SetActive(true);
  DeviceLogUI* ui = entry->GetComponent<DeviceLogUI>();
  // A template without the component still works: one is added here and takes the Text on the
  // entry's own node.
  if (!ui) ui = entry->AddComponent<DeviceLogUI>();
  if (!ui->textUI) ui->textUI = entry->GetComponent<Text>();
  if (Text* t = ui->textUI.Get()) t->SetText(text);
  logs.emplace_back(ui);
  curCharCount += static_cast<int>(text.size());
  // Sizes are string bytes. With 14900 held, a 300-byte entry makes 15200; dropping an oldest
  // entry of 250 leaves 14950 and the loop stops. An entry longer than the limit ends up removing
  // itself too.
  while (curCharCount > MaxCharCount && !logs.empty()) {
    DeviceLogUI* oldest = logs.front().Get();
    // Taken off the list before the null test, so the loop moves on even when the entry is already
    // gone.
    logs.erase(logs.begin());
    if (!oldest) continue;
    if (Text* t = oldest->textUI.Get()) curCharCount -= static_cast<int>(t->GetText().size());
    // Out of the layout at once; the node itself goes at the end of the frame.
    oldest->GetNode().SetActive(false);
    Engine::Get().Destroy(&oldest->GetNode());
  }
}

// Resets the count with the list, so the header printed after a clear starts from zero.
void DeviceConsole::RemoveAllEntries() {
  for (Ref<DeviceLogUI>& r : logs) {
    if (DeviceLogUI* e = r.Get()) {
      e->GetNode().SetActive(false);
      Engine::Get().Destroy(&e->GetNode());
    }
  }
  logs.clear();
  curCharCount = 0;
}

std::vector<std::string> DeviceConsole::EntryTexts() const {
  std::vector<std::string> out;
  for (const Ref<DeviceLogUI>& r : logs)
    if (const DeviceLogUI* e = r.Get(); e && e->textUI) out.push_back(e->textUI.Get()->GetText());
  return out;
}

void DeviceConsole::SubmitLine(std::string text) {
  if (size_t br = text.find('\n'); br != std::string::npos) text.erase(br, 1);
  if (text.empty()) return;
  // Echoed before the command runs, so the line stands above whatever the command logs.
  Log::Info("$ " + text);
  CommandArgs tokens = SplitCommandLine(text);
  if (!DebugCommands::Instance().ExecuteCommand(tokens)) Log::Warning(tokens[0] + ": Command Not Found");
  // One past the newest command, so the next up arrow recalls it: with 3 commands the index is 3
  // and Up shows number 2, counting from 0.
  commandHistoryIndex = static_cast<int>(DebugCommands::Instance().CommandHistory().size());
  if (InputField* field = commandInputField.Get()) {
    field->SetTextWithoutNotify("");
    field->ActivateInputField();
  }
}

void DeviceConsole::HandleToggles() {
  // Cleared each Update and read by LateUpdate in the same frame.
  _toggledThisFrame = false;
  bool flip = Input::GetKeyDown(KeyCode::BackQuote);
  const int count = Input::TouchCount();
  for (int i = 0; i < count && i < 2; ++i) {
    const Touch t = Input::GetTouch(i);
    // The marks persist between frames, since a held finger reports Began only once.
    bool& mark = i == 0 ? oneDown : twoDown;
    if (t.phase == TouchPhase::Began) mark = true;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) mark = false;
  }
  // Only the third finger's landing counts, so holding three fingers flips the console once and
  // not every frame.
  if (count == 3 && oneDown && twoDown && Input::GetTouch(2).phase == TouchPhase::Began) flip = true;
  if (!flip) return;
  SetVisible(!IsVisible());
  _toggledThisFrame = true;
}

void DeviceConsole::HandleHistoryKeys() {
  InputField* field = commandInputField.Get();
  if (!field) return;
  const auto& history = DebugCommands::Instance().CommandHistory();
  const int n = static_cast<int>(history.size());
  if (Input::GetKeyDown(KeyCode::UpArrow)) {
    commandHistoryIndex = std::max(0, commandHistoryIndex - 1);
    // Guards an empty history, where the index is 0 and n is 0.
    if (commandHistoryIndex < n) field->SetTextWithoutNotify(history[commandHistoryIndex]);
  }
  if (Input::GetKeyDown(KeyCode::DownArrow) && commandHistoryIndex < n) {
    // Stepping past the newest command leaves the index at n and empties the field; further
    // presses do nothing.
    ++commandHistoryIndex;
    field->SetTextWithoutNotify(commandHistoryIndex < n ? history[commandHistoryIndex] : std::string());
  }
}

// Toggles go first, so the focus check below sees this frame's visibility.
void DeviceConsole::Update() {
  HandleToggles();
  HandleHistoryKeys();
  if (IsVisible() && autoFocusInputField)
    if (InputField* field = commandInputField.Get(); field && !field->IsFocused())
      field->ActivateInputField();
}

void DeviceConsole::LateUpdate() {
  // The back-quote that toggled the console is also typed text; keep it out of the command line.
  if (!_toggledThisFrame) return;
  if (InputField* field = commandInputField.Get()) {
    std::string t = field->GetText();
    // SetVisible emptied the field during the toggle, so this removes back-quotes that arrived
    // since then.
    std::erase(t, '`');
    if (t != field->GetText()) field->SetTextWithoutNotify(t);
  }
}

}  // namespace zarn
