/*
 * Builds materials in code or from JSON and gives each object an id of its own. FromJson starts
 * from a default material and overrides the fields whose keys are present and valid, so a bad
 * value costs a log line rather than the whole material. Just text that is not a JSON object
 * yields null. Its order matters where one key sets a default for another, as Queue does for
 * ZWrite.
 */
#include "engine/render/material.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/assets/json.h"
#include "engine/log/log.h"

namespace zarn {
namespace {
// Atomic, so materials created on different threads still draw different ids.
std::atomic<uint32_t> gNextMaterialId{1};

// Looks up the text under `key` in `table` and returns true on a match. A missing key is silent,
// while an unknown name or a value that is no string is logged; in both cases `out` keeps what the
// caller had in it.
template <class E, size_t N>
bool ParseEnum(const Json& j, const char* key, const std::pair<const char*, E> (&table)[N], E& out,
               std::string_view source) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (it->is_string())
    for (auto& [name, value] : table)
      if (*it == name) {
        out = value;
        return true;
      }
  Log::Error("Material", std::string(source) + ": unknown " + key + " " + it->dump());
  return false;
}
}  // namespace

Material::Material() : _id(gNextMaterialId++) {}

Material::Material(std::string name, Color color, ShaderKind shader) : Material() {
  _name = std::move(name);
  _color = color;
  _shader = shader;
}

std::shared_ptr<Material> Material::MakeSprite(std::string name, std::shared_ptr<Texture> texture) {
  auto m = std::make_shared<Material>(std::move(name), Color::White(), ShaderKind::Unlit);
  m->SetQueue(RenderQueue::Transparent);
  m->SetZWrite(false);
  // Both sides are drawn, so a sprite does not vanish when seen from behind.
  m->SetCull(CullMode::Off);
  m->SetMainTexture(std::move(texture));
  return m;
}

const std::shared_ptr<Material>& Material::Default() {
  // Created on first use and then shared, so changing it affects each renderer that falls back on
  // it.
  static std::shared_ptr<Material> m = std::make_shared<Material>("Default");
  return m;
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  // The copy constructor has copied the id as well, so it must be replaced or two materials would
  // share one. The texture itself stays shared with the source.
  m->_id = gNextMaterialId++;
  m->_name = _name + " (Instance)";
  return m;
}

std::shared_ptr<Material> Material::FromJson(std::string_view text, std::string_view source,
                                             std::shared_ptr<Texture> (*loadTexture)(const std::string&)) {
  Json j;
  if (!ParseJson(text, source, j) || !j.is_object()) {
    Log::Error("Material", std::string(source) + ": not a JSON object");
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  m->SetAssetPath(std::string(source));
  // The fallback name is the file name without its last extension: "mats/Ground.mat.json" gives
  // "Ground.mat".
  std::string name(source);
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  m->_name = j.value("Name", name);
  if (auto c = j.find("Color"); c != j.end()) {
    if (c->is_array() && (c->size() == 3 || c->size() == 4) &&
        std::all_of(c->begin(), c->end(), [](auto& e) { return e.is_number(); }))
      m->_color = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(),
                   c->size() == 4 ? (*c)[3].get<float>() : 1.0f};
    else
      Log::Error("Material", std::string(source) + ": Color must be [r, g, b] or [r, g, b, a]");
  }
  if (auto t = j.find("Texture"); t != j.end()) {
    // A null `loadTexture` also ends in the error below; the material is still returned, without a
    // texture.
    if (t->is_string() && loadTexture) m->_mainTexture = loadTexture(t->get<std::string>());
    if (!m->_mainTexture) Log::Error("Material", std::string(source) + ": cannot load texture " + t->dump());
  }
  static const std::pair<const char*, ShaderKind> shaders[] = {{"Lit", ShaderKind::Lit},
                                                               {"Unlit", ShaderKind::Unlit}};
  static const std::pair<const char*, RenderQueue> queues[] = {{"HoleMask", RenderQueue::HoleMask},
                                                               {"Opaque", RenderQueue::Opaque},
                                                               {"Decal", RenderQueue::Decal},
                                                               {"Transparent", RenderQueue::Transparent},
                                                               {"Overlay", RenderQueue::Overlay}};
  static const std::pair<const char*, StencilMode> stencils[] = {
      {"None", StencilMode::None}, {"Mask", StencilMode::Mask}, {"CutByHole", StencilMode::CutByHole}};
  static const std::pair<const char*, CullMode> culls[] = {
      {"Back", CullMode::Back}, {"Front", CullMode::Front}, {"Off", CullMode::Off}};
  static const std::pair<const char*, BlendMode> blends[] = {{"Alpha", BlendMode::Alpha},
                                                             {"Additive", BlendMode::Additive}};
  ParseEnum(j, "Shader", shaders, m->_shader, source);
  RenderQueue q{};
  if (ParseEnum(j, "Queue", queues, q, source)) {
    m->SetQueue(q);
    // Transparent surfaces blend over what is behind them and must not hide it.
    if (q == RenderQueue::Transparent || q == RenderQueue::Decal) m->_zWrite = false;
  }
  ParseEnum(j, "Stencil", stencils, m->_stencil, source);
  ParseEnum(j, "Cull", culls, m->_cull, source);
  ParseEnum(j, "Blend", blends, m->_blend, source);
  // Read after Queue so that an explicit value wins: "Transparent" has just turned depth writing
  // off, and "ZWrite": true turns it on again.
  if (auto z = j.find("ZWrite"); z != j.end()) {
    if (z->is_boolean())
      m->_zWrite = z->get<bool>();
    else
      Log::Error("Material", std::string(source) + ": ZWrite must be true or false");
  }
  return m;
}

}  // namespace zarn
