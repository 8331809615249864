/*
 * Loads assets by type and path through a table of loaders and keeps the results in a cache. A
 * request is trimmed to a path without extension, looked up under a key of type and path, and only
 * on a miss read from disk and handed to the type's loader. Loaders, cache and the set of keys in
 * progress live in one registry, and the public calls that need a loader set up the built-in ones
 * first. A loader may itself load other assets, so Load has to work when re-entered.
 */
#include "engine/assets/resources.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/paths.h"
#include "engine/assets/template.h"
#include "engine/log/log.h"

namespace zarn {
namespace {

struct LoaderEntry {
  // Order matters: Load tries them from first to last.
  std::vector<std::string> extensions;
  Resources::Loader load;
};

struct Registry {
  std::unordered_map<std::type_index, LoaderEntry> loaders;
  std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
  std::unordered_set<std::string> loading;  // keys being loaded: a cycle of references ends here
  bool builtins = false;
};

Registry& Reg() {
  // Built on first call, so loaders can be registered even while other files' statics are being
  // initialised.
  static Registry r;
  return r;
}

void AddIfMissing(std::type_index type, std::vector<std::string> extensions, Resources::Loader load) {
  Registry& r = Reg();
  // A loader that is already there is kept; RegisterLoader is the call that replaces.
  if (!r.loaders.contains(type)) r.loaders.emplace(type, LoaderEntry{std::move(extensions), std::move(load)});
}

void EnsureBuiltins() {
  Registry& r = Reg();
  if (r.builtins) return;
  r.builtins = true;
  AddIfMissing(typeid(TextAsset), {".txt", ".json", ".csv", ".md", ".bytes"},
               [](const AssetSource& s) -> std::shared_ptr<Asset> {
                 return std::make_shared<TextAsset>(std::string(s.bytes));
               });
  AddIfMissing(typeid(Template), {".json"}, [](const AssetSource& s) -> std::shared_ptr<Asset> {
    // The template is named after its file, as the pool and the level catalogue expect.
    std::string_view name = s.resourcePath;
    // "LevelPieces/Easy/Ramp" becomes "Ramp"; a path without a slash is used whole.
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return Template::Parse(s.bytes, s.fileName, std::string(name));
  });
}

// With the type in the key, one JSON file can be cached both as TextAsset and as Template.
std::string Key(const std::type_info& type, std::string_view path) {
  std::string k = type.name();
  k += '|';
  k.append(path);
  return k;
}

// Returns a view into the caller's string: "/A/B/" gives "A/B".
std::string_view Normalize(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

void Resources::RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader load) {
  EnsureBuiltins();
  // Assets already cached are not reloaded; a new loader counts for later cache misses.
  Reg().loaders[type] = LoaderEntry{std::move(extensions), std::move(load)};
}

bool Resources::HasLoader(std::type_index type) {
  EnsureBuiltins();
  return Reg().loaders.contains(type);
}

std::shared_ptr<Asset> Resources::Load(std::string_view rawPath, const std::type_info& type) {
  EnsureBuiltins();
  Registry& r = Reg();
  std::string_view path = Normalize(rawPath);
  auto loader = r.loaders.find(type);
  if (loader == r.loaders.end()) {
    Log::Error("Resources", "no loader for the asset type of '" + std::string(path) + "'");
    return nullptr;
  }
  // References into an unordered_map survive rehashing, so this one stays good if the loader
  // registers further types.
  const LoaderEntry& entry = loader->second;
  // A path may name its extension; the cache key never does.
  std::string_view stem = path;
  std::vector<std::string> candidates;
  for (const std::string& ext : entry.extensions) {
    // "Ramp.json" gives stem "Ramp" and the single candidate ".json". The size test keeps the stem
    // from becoming empty.
    if (path.size() > ext.size() && path.ends_with(ext)) {
      stem = path.substr(0, path.size() - ext.size());
      candidates = {ext};
      break;
    }
  }
  if (candidates.empty()) candidates = entry.extensions;

  std::string key = Key(type, stem);
  // An entry added as null is a hit too: it returns null without touching the disk.
  if (auto it = r.cache.find(key); it != r.cache.end()) return it->second;
  if (r.loading.contains(key)) {
    // Appended rather than `"'" + std::string(stem)`: GCC 12 flags that operator+ with a false
    // -Wrestrict inside libstdc++ in optimised builds.
    std::string message(1, '\'');
    message.append(stem).append("' refers to itself through its references");
    Log::Error("Resources", message);
    return nullptr;
  }

  std::string bytes;
  for (const std::string& ext : candidates) {
    std::string fileName = std::string(stem) + ext;
    // The first readable file decides. If its loader rejects it, the remaining extensions are not
    // tried.
    if (!Files::ReadAll(Paths::Resource(fileName), bytes)) continue;
    r.loading.insert(key);
    // The source holds views of local data, valid only during this call; a loader must copy what
    // it keeps, as TextAsset does. The key is in the loading set meanwhile, so a nested request
    // for it is refused.
    std::shared_ptr<Asset> asset = entry.load(AssetSource{bytes, stem, fileName});
    r.loading.erase(key);
    if (!asset) return nullptr;  // the loader has said why, naming the file
    asset->SetAssetPath(std::string(stem));
    // Only successes are cached, so a failed path is read again on the next request.
    r.cache[key] = asset;
    return asset;
  }
  std::string tried;
  for (const std::string& ext : candidates) tried += (tried.empty() ? "" : ", ") + ext;
  Log::Error("Resources", "missing or unreadable: Resources/" + std::string(stem) + " (" + tried + ")");
  return nullptr;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(std::string_view rawFolder,
                                                       const std::type_info& type) {
  EnsureBuiltins();
  std::vector<std::shared_ptr<Asset>> out;
  std::string_view folder = Normalize(rawFolder);
  auto loader = Reg().loaders.find(type);
  if (loader == Reg().loaders.end()) {
    Log::Error("Resources", "no loader for the asset type of folder '" + std::string(folder) + "'");
    return out;
  }
  std::vector<std::string> stems;
  for (const std::string& file : Files::List(Paths::Resource(folder))) {
    for (const std::string& ext : loader->second.extensions) {
      if (file.size() > ext.size() && file.ends_with(ext)) {
        stems.push_back(file.substr(0, file.size() - ext.size()));
        break;
      }
    }
  }
  std::sort(stems.begin(), stems.end());
  // unique drops only neighbours, hence the sort. P.json and P.txt both give "P", which is loaded
  // once.
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
  for (const std::string& stem : stems)
    if (auto a = Load(prefix + stem, type)) out.push_back(std::move(a));
  return out;
}

void Resources::Add(std::string_view path, const std::type_info& type, std::shared_ptr<Asset> asset) {
  EnsureBuiltins();
  // Unlike Load, this strips no extension, so the path must come without one to be found again.
  std::string_view stem = Normalize(path);
  if (asset) asset->SetAssetPath(std::string(stem));
  Reg().cache[Key(type, stem)] = std::move(asset);
}

// Loaders stay registered.
void Resources::ClearCache() { Reg().cache.clear(); }
size_t Resources::CacheSize() { return Reg().cache.size(); }

}  // namespace zarn
