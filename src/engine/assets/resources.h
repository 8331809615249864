// Resource loading by path under assets/Resources, typed by asset class. A path has no extension
// ("LevelPieces/Easy/Ramp"); each asset type registers a loader with the extensions it reads, and
// Load tries them in order. Loaded assets are cached by (type, path) until ClearCache. A missing or
// unreadable file gives nullptr and one log line naming the file. Render and audio register their
// own types (Texture, Material, AudioClip...) with RegisterLoader<T>.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/assets/json.h"
#include "engine/core/field_visitor.h"

namespace zarn {

/// What a loader gets: the file's bytes and where they came from.
struct AssetSource {
  std::string_view bytes;
  std::string_view resourcePath;  // "LevelPieces/Easy/Ramp" (no extension)
  std::string_view fileName;      // "LevelPieces/Easy/Ramp.json", for messages
};

class Resources {
 public:
  /// A loader returns nullptr (after logging why) when the bytes are not a valid asset.
  using Loader = std::function<std::shared_ptr<Asset>(const AssetSource&)>;

  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(path, typeid(T)));
  }
  /// Every asset of type T directly in `folder`, sorted by file name; failures are skipped.
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadAll(folder, typeid(T))) out.push_back(std::static_pointer_cast<T>(a));
    return out;
  }
  static std::shared_ptr<Asset> Load(std::string_view path, const std::type_info& type);
  static std::vector<std::shared_ptr<Asset>> LoadAll(std::string_view folder, const std::type_info& type);

  /// Registers (or replaces) the loader of type T; extensions with their dot (".json").
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions,
                             std::function<std::shared_ptr<T>(const AssetSource&)> load) {
    RegisterLoader(
        typeid(T), std::move(extensions),
        [load = std::move(load)](const AssetSource& s) -> std::shared_ptr<Asset> { return load(s); });
  }
  static void RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader load);
  static bool HasLoader(std::type_index type);

  /// Puts an asset made in code into the cache under `path` (tests, generated content).
  static void Add(std::string_view path, const std::type_info& type, std::shared_ptr<Asset> asset);
  /// Forgets every cached asset (holders keep theirs).
  static void ClearCache();
  static size_t CacheSize();
};

/// A text file (.txt, .json, .csv, .md, .bytes).
class TextAsset : public Asset {
 public:
  explicit TextAsset(std::string text) : _text(std::move(text)) {}
  const std::string& text() const { return _text; }
  const std::string& Text() const { return _text; }

 private:
  std::string _text;
};

/// A data asset that is one plain record read by the object mapper; T is an Asset with VisitFields.
/// RegisterRecordAsset<SkinRecord>() makes Resources::Load<SkinRecord>("SkinData/Red") read
/// "SkinData/Red.json" into a new SkinRecord.
template <class T>
void RegisterRecordAsset(std::vector<std::string> extensions = {".json"}) {
  static_assert(std::is_base_of_v<Asset, T> && HasVisitFields<T>);
  Resources::RegisterLoader<T>(std::move(extensions), [](const AssetSource& s) -> std::shared_ptr<T> {
    Json json;
    if (!ParseJson(s.bytes, s.fileName, json)) return nullptr;
    auto record = std::make_shared<T>();
    FromJson(json, *record, s.fileName);
    return record;
  });
}

}  // namespace zarn
