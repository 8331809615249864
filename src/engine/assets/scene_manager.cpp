/*
 * Turns scene documents into live engine scenes and back. A load reads the JSON, compiles it to a
 * node program, builds that into a new scene held inactive, and activates the scene last.
 * LoadScene does all of this in one call, while LoadSceneAsync stops after compiling and leaves
 * building and activation to the Drive routine, which shares the operation object with the caller.
 * Saving goes the other way, from live roots through a captured program to JSON.
 */
#include "engine/assets/scene_manager.h"

#include "engine/assets/node_program.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/log/log.h"

namespace zarn {

Scene* SceneLoadOperation::GetScene() const {
  // The scene may have been unloaded while it loaded; never hand out a dangling pointer.
  Engine* engine = Engine::Current();
  if (!_scene || !engine) return nullptr;
  // Only addresses are compared; _scene is not dereferenced, because it may point to a scene that
  // is already gone.
  for (size_t i = 0; i < engine->SceneCount(); ++i)
    if (engine->SceneAt(i) == _scene) return _scene;
  return nullptr;
}

namespace {

// `source` is filled in before anything can fail and is relative to the assets root: "Level1"
// gives "Scenes/Level1.json". False covers both a missing file and text that does not parse.
bool ReadSceneFile(std::string_view name, std::string& source, Json& doc) {
  source = "Scenes/" + std::string(name) + ".json";
  std::string text;
  if (!Files::ReadAll(Paths::Asset(source), text)) {
    Log::Error("Scenes", "missing or unreadable: " + source);
    return false;
  }
  return ParseJson(text, source, doc);
}

// The result is never null. A document that is not an object, or has no "roots", yields an empty
// program, and so a scene without nodes; unknown members are logged and passed over.
std::shared_ptr<detail::NodeProgram> Compile(const Json& doc, std::string_view source) {
  auto program = std::make_shared<detail::NodeProgram>();
  if (!doc.is_object()) {
    Log::Error("Assets", std::string(source) + ": /: a scene is an object with \"roots\"");
    return program;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "roots") Log::Error("Assets", std::string(source) + ": /" + it.key() + ": unknown field");
  if (auto roots = doc.find("roots"); roots != doc.end())
    detail::CompileScene(*roots, source, "/roots", *program);
  return program;
}

// `parent` stays null in the options, since `scene` is used only then.
Scene* BuildScene(const detail::NodeProgram& program, Scene* scene) {
  detail::BuildOptions o;
  o.scene = scene;
  detail::Build(program, o);
  return scene;
}

// Activation is switched off while the scene is still empty, so nodes built into it later do not
// wake before the whole tree exists.
Scene* HeldBackScene(std::string name) {
  Engine& engine = Engine::Get();
  Scene* scene = engine.CreateScene(std::move(name));
  engine.SetSceneActivated(scene, false);
  return scene;
}

}  // namespace

// Both pointers are taken by value so that the coroutine owns them across its suspensions; the
// caller's locals are gone by then. The scene can be unloaded during any wait, so it is looked up
// again through GetScene after each one.
Routine SceneManager::Drive(std::shared_ptr<SceneLoadOperation> op,
                            std::shared_ptr<detail::NodeProgram> program) {
  co_await NextFrame();
  if (Scene* s = op->GetScene()) {
    BuildScene(*program, s);
    op->_built = true;
  }
  // The program is no longer needed, and the wait below can last many frames, so its memory is
  // released first.
  program.reset();
  // If allowSceneActivation is already true, the loop is skipped and activation follows the build
  // in the same step.
  op->SetProgress(0.9f);
  while (!op->allowSceneActivation) co_await NextFrame();
  if (Scene* s = op->GetScene()) {
    Engine::Get().SetSceneActivated(s, true);
  } else {
    op->_failed = true;
  }
  // Reached with or without a scene, so an unloaded scene also ends the operation, marked as
  // failed.
  op->Finish();
}

Scene* SceneManager::LoadScene(std::string_view name) {
  std::string source;
  Json doc;
  if (!ReadSceneFile(name, source, doc)) return nullptr;
  return LoadSceneFromJson(doc, source, std::string(name));
}

// The order matters: build into the inactive scene, then activate. Errors in the document do not
// stop the load, and a scene is still returned.
Scene* SceneManager::LoadSceneFromJson(const Json& document, std::string_view source, std::string name) {
  auto program = Compile(document, source);
  Scene* scene = HeldBackScene(std::move(name));
  BuildScene(*program, scene);
  Engine::Get().SetSceneActivated(scene, true);
  return scene;
}

// Callers always get an operation, never null; a file that cannot be read or parsed gives one that
// is already finished and failed.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->_name = std::string(name);
  std::string source;
  Json doc;
  if (!ReadSceneFile(name, source, doc)) {
    op->_failed = true;
    op->Finish();
    return op;
  }
  auto program = Compile(doc, source);
  // The scene exists from here on, so GetScene can return it before its nodes are built.
  op->_scene = HeldBackScene(op->_name);
  op->SetProgress(0.1f);
  Engine::Get().StartRoutine(Drive(op, std::move(program)));
  return op;
}

// The build list is read from disk again on each call. If that fails the list is empty, so every
// index is out of range and ends in a failed operation.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  std::vector<std::string> list = BuildList();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
    Log::Error("Scenes",
               "no scene at build index " + std::to_string(buildIndex) + " in Scenes/BuildList.json");
    auto op = std::make_shared<SceneLoadOperation>();
    op->_failed = true;
    op->Finish();
    return op;
  }
  return LoadSceneAsync(list[buildIndex]);
}

std::vector<std::string> SceneManager::BuildList() {
  std::vector<std::string> names;
  std::string text;
  if (!Files::ReadAll(Paths::Asset("Scenes/BuildList.json"), text)) {
    Log::Error("Scenes", "missing or unreadable: Scenes/BuildList.json");
    return names;
  }
  Json doc;
  if (!ParseJson(text, "Scenes/BuildList.json", doc)) return names;
  if (!doc.is_array()) {
    Log::Error("Assets", "Scenes/BuildList.json: /: expected an array of scene names");
    return names;
  }
  // Entries that are not strings are logged and left out, so positions count only the names kept:
  // ["A", 3, "B"] puts "B" at index 1.
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i].is_string()) {
      names.push_back(doc[i].get<std::string>());
    } else {
      Log::Error("Assets", "Scenes/BuildList.json: /" + std::to_string(i) + ": expected a string");
    }
  }
  return names;
}

Scene* SceneManager::GetActiveScene() { return Engine::Get().ActiveScene(); }
void SceneManager::SetActiveScene(Scene* scene) { Engine::Get().SetActiveScene(scene); }
void SceneManager::UnloadScene(Scene* scene) {
  if (scene) Engine::Get().UnloadScene(scene);
}

// All roots go into a single program because references are recorded as indices within one
// program; capturing each root alone would turn links between roots into outside targets.
Json SceneManager::SaveScene(const Scene& scene) {
  std::vector<const Node*> roots;
  for (size_t i = 0; i < scene.RootCount(); ++i) roots.push_back(scene.Root(i));
  detail::NodeProgram p;
  detail::CaptureRoots(roots, p);
  Json doc = Json::object();
  doc["roots"] = detail::ProgramToJson(p, true);
  return doc;
}

}  // namespace zarn
