/*
 * Covers how a Material is built from JSON and how it is cloned. FromJson gets the text, a source
 * path and a texture loader, here a fake that knows one path, so no texture files are needed. A
 * full document must set each field, while a bad value must log a message and leave the default
 * without losing the material.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace zarn {
namespace {

// Null for other paths acts as a failed load, which the missing-texture case relies on. The asset
// path is set so a test can tell which texture the material received.
std::shared_ptr<Texture> FakeTexture(const std::string& path) {
  if (path != "Textures/Dots") return nullptr;
  auto t = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{1, 2, 3, 4});
  t->SetAssetPath(path);
  return t;
}

TEST(MaterialTest, JsonSetsEveryField) {
  auto m = Material::FromJson(R"({"Name": "Glass", "Color": [0.5, 0.25, 1, 0.5], "Texture": "Textures/Dots",
                                  "Shader": "Unlit", "Queue": "Transparent", "Stencil": "CutByHole",
                                  "Cull": "Off", "Blend": "Additive"})",
                              "Materials/Glass.json", &FakeTexture);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Name(), "Glass");
  EXPECT_EQ(m->GetColor(), Color(0.5f, 0.25f, 1, 0.5f));
  ASSERT_TRUE(m->MainTexture());
  EXPECT_EQ(m->MainTexture()->AssetPath(), "Textures/Dots");
  EXPECT_EQ(m->Shader(), ShaderKind::Unlit);
  EXPECT_TRUE(m->IsTransparent());
  EXPECT_FALSE(m->ZWrite()) << "transparent surfaces do not write depth unless told to";
  EXPECT_EQ(m->Stencil(), StencilMode::CutByHole);
  EXPECT_EQ(m->Cull(), CullMode::Off);
  EXPECT_EQ(m->Blend(), BlendMode::Additive);
}

// Each case has one bad key and no Name, so "Odd" must come from the file part of the source path.
// Checking the same defaults every time also shows that a bad value does not disturb the other
// fields.
TEST(MaterialTest, BadValuesAreLoggedAndLeaveDefaults) {
  struct Case {
    const char* json;
    const char* fragment;
  };
  const Case cases[] = {
      {R"({"Color": "red"})", "Color must be"},
      {R"({"Shader": "Toon"})", "unknown Shader"},
      {R"({"Queue": 7})", "unknown Queue"},
      {R"({"Texture": "Textures/Missing"})", "cannot load texture"},
      {R"({"ZWrite": "yes"})", "ZWrite must be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    LogCapture log;
    auto m = Material::FromJson(c.json, "Materials/Odd.json", &FakeTexture);
    ASSERT_TRUE(m);
    EXPECT_TRUE(log.Contains("Materials/Odd.json")) << log.Text();
    EXPECT_TRUE(log.Contains(c.fragment)) << log.Text();
    EXPECT_EQ(m->Name(), "Odd");
    EXPECT_EQ(m->GetColor(), Color::White());
    EXPECT_EQ(m->Shader(), ShaderKind::Lit);
    EXPECT_EQ(m->Queue(), static_cast<int>(RenderQueue::Opaque));
  }
}

TEST(MaterialTest, CloneIsIndependentAndNamedAsAnInstance) {
  Material a("Items0", {1, 0, 0, 1});
  auto b = a.Clone();
  b->SetColor({0, 1, 0, 1});
  EXPECT_EQ(a.GetColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(b->Name(), "Items0 (Instance)");
  EXPECT_NE(a.Id(), b->Id()) << "a clone batches apart from its source";
}

}  // namespace
}  // namespace zarn
