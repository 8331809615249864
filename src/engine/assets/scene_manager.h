// Scenes from JSON files under assets/Scenes: {"roots": [node, ...]} with nodes as in template.h.
// Loading is additive: each load makes a new engine Scene. A background load reads and checks the
// file in the call, builds every node in the next frame into a held-back scene (its nodes exist but
// stay inactive: no Awake, no updates), and activates it in the first frame after that in which
// allowSceneActivation is true; IsDone turns true only then. Progress reads 0.9 while held back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/json.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"

namespace zarn {

namespace detail {
struct NodeProgram;
}

class SceneLoadOperation : public AsyncOperation {
 public:
  /// While false, the built scene stays held back.
  bool allowSceneActivation = true;

  /// The scene being loaded; nullptr when the file could not be read or the scene was unloaded.
  Scene* GetScene() const;
  const std::string& SceneName() const { return _name; }
  bool Failed() const { return _failed; }
  bool Built() const { return _built; }

 private:
  friend class SceneManager;
  std::string _name;
  Scene* _scene = nullptr;
  bool _failed = false;
  bool _built = false;
};

class SceneManager {
 public:
  /// Loads "Scenes/<name>.json" into a new scene, at once; nullptr (logged) when unreadable.
  static Scene* LoadScene(std::string_view name);
  /// The same, in the background with held-back activation.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  /// By position in "Scenes/BuildList.json" (a JSON array of scene names).
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  /// A scene from a document in memory (tools, tests); `source` names it in messages.
  static Scene* LoadSceneFromJson(const Json& document, std::string_view source, std::string name);

  static Scene* GetActiveScene();
  static void SetActiveScene(Scene* scene);
  /// Destroys the scene and its nodes now.
  static void UnloadScene(Scene* scene);
  /// The scene's roots as a document.
  static Json SaveScene(const Scene& scene);
  /// The scene names of the build list, in order.
  static std::vector<std::string> BuildList();

 private:
  static Routine Drive(std::shared_ptr<SceneLoadOperation> op, std::shared_ptr<detail::NodeProgram> program);
};

}  // namespace zarn
