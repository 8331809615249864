/*
 * Follows an asset from its name to a shared object: Paths chooses the folders, Files reads and
 * writes whole files, and Resources finds a file for the requested type, runs that type's loader
 * and caches the result. The path tests build a temporary tree and remove it at the end, while the
 * Resources tests hold an AssetRootGuard for their whole body. Path settings sit behind static
 * calls and outlive a test, so the test that changes them resets them before it ends.
 */
#include "engine/assets/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/assets/paths.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "support/asset_test_components.h"

namespace zarn::assets_test {
namespace {
namespace fs = std::filesystem;

// Other builds run these tests at the same time: every run gets folders of its own.
fs::path TempDir(const char* name) {
  // Only the name is made here. The caller creates the folder and removes it.
  return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(std::random_device{}()));
}

// Sets an environment variable for one scope and restores it.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : _name(name) {
    // The old value is copied because a later setenv or unsetenv may invalidate the pointer getenv
    // returned. _had tells a variable that was unset from one that was set to an empty value, so
    // the destructor can restore either state.
    if (const char* old = std::getenv(name)) _old = old, _had = true;
    // A null value means the variable is absent for the scope.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (_had) {
      setenv(_name, _old.c_str(), 1);
    } else {
      unsetenv(_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used here
  // do.
  const char* _name;
  std::string _old;
  bool _had = false;
};

TEST(AssetsPaths, EnvironmentChoosesTheFolders) {
  std::string tmp = TempDir("zarn_paths_test").string();
  fs::remove_all(tmp);
  {
    EnvGuard assets("ZARN_ASSETS", "/opt/zarn/assets");
    EnvGuard data("ZARN_DATA", (tmp + "/data").c_str());
    // The resets follow the environment changes, so the lookups below see the new values whether
    // the environment is read during the reset or on first use.
    Paths::SetAssetsRoot("");
    Paths::SetDataFolder("");
    EXPECT_EQ(Paths::AssetsRoot(), "/opt/zarn/assets");
    // Resource puts the path under Resources/ inside the assets root and keeps the extension as
    // given.
    EXPECT_EQ(Paths::Resource("LevelPieces/Easy/A.json"),
              "/opt/zarn/assets/Resources/LevelPieces/Easy/A.json");
    EXPECT_EQ(Paths::DataFolder(), tmp + "/data");
    EXPECT_TRUE(fs::is_directory(tmp + "/data")) << "the data folder is made on first use";
  }
  {
    // ZARN_DATA is used exactly as given, but XDG_DATA_HOME is shared between programs, so the
    // game's own folder name is added below it.
    EnvGuard data("ZARN_DATA", nullptr);
    EnvGuard xdg("XDG_DATA_HOME", (tmp + "/xdg").c_str());
    Paths::SetDataFolder("");
    EXPECT_EQ(Paths::DataFolder(), tmp + "/xdg/zarnball");
  }
  {
    // With both variables absent the folder falls back to .local/share below HOME. HOME is
    // redirected too, so the run does not touch the real user folder.
    EnvGuard data("ZARN_DATA", nullptr);
    EnvGuard xdg("XDG_DATA_HOME", nullptr);
    EnvGuard home("HOME", (tmp + "/home").c_str());
    Paths::SetDataFolder("");
    EXPECT_EQ(Paths::DataFolder(), tmp + "/home/.local/share/zarnball");
    EXPECT_EQ(Paths::Data("LastLevelMeta_3"), tmp + "/home/.local/share/zarnball/LastLevelMeta_3");
  }
  // The guards have restored the environment by now. Without these resets a later test could still
  // be pointed at the folder removed below.
  Paths::SetAssetsRoot("");
  Paths::SetDataFolder("");
  fs::remove_all(tmp);
}

TEST(AssetsPaths, AtomicWriteReplacesWholeFiles) {
  std::string dir = TempDir("zarn_files_test").string();
  fs::create_directories(dir);
  std::string file = dir + "/f.txt";
  ASSERT_TRUE(Files::WriteAtomic(file, "first"));
  // The second text is shorter on purpose: overwriting in place without truncating would leave
  // "2ndst".
  ASSERT_TRUE(Files::WriteAtomic(file, "2nd"));
  std::string text;
  ASSERT_TRUE(Files::ReadAll(file, text));
  EXPECT_EQ(text, "2nd");
  EXPECT_FALSE(Files::Exists(file + ".tmp"));
  // Missing parent folders are not created, so the write fails, unlike the data folder, which is
  // made on first use.
  EXPECT_FALSE(Files::WriteAtomic(dir + "/missing/folder/f.txt", "x"));
  EXPECT_FALSE(Files::ReadAll(dir + "/nothing", text));
  fs::remove_all(dir);
}

TEST(AssetsResources, LoadsByPathWithoutExtensionAndCaches) {
  AssetRootGuard root;
  auto hello = Resources::Load<TextAsset>("Texts/Hello");
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->text(), "hello world\n");
  EXPECT_EQ(hello->AssetPath(), "Texts/Hello");
  // Compares pointers, so the second load must return the same object and not just an equal text.
  EXPECT_EQ(Resources::Load<TextAsset>("Texts/Hello"), hello);
  EXPECT_EQ(Resources::Load<TextAsset>("Texts/Hello.txt"), hello) << "a named extension is the same asset";
  // The same file is a different asset per type: text here, a template elsewhere.
  auto asText = Resources::Load<TextAsset>("LevelPieces/Easy/B");
  auto asTemplate = Resources::Load<Template>("LevelPieces/Easy/B");
  ASSERT_TRUE(asText && asTemplate);
  EXPECT_NE(asText->text().find("AssetProbe"), std::string::npos);
  EXPECT_EQ(asTemplate->Name(), "B");
}

TEST(AssetsResources, MissingAndBrokenFilesGiveNullAndOneLineNamingTheFile) {
  AssetRootGuard root;
  struct Case {
    const char* path;
    const char* line;
  };
  // For the first path no file is found, so the line lists the extensions tried for a TextAsset.
  // For the second a file exists but does not parse, so the line names it with its extension.
  const Case cases[] = {
      {"Texts/Nope",
       "[Resources] missing or unreadable: Resources/Texts/Nope (.txt, .json, .csv, .md, .bytes)"},
      {"Broken/NotJson", "Broken/NotJson.json"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // The asset type is a template argument and cannot be stored in the table, so it is picked
    // from the path here.
    bool text = std::string(c.path) == "Texts/Nope";
    bool loaded =
        text ? Resources::Load<TextAsset>(c.path) != nullptr : Resources::Load<Template>(c.path) != nullptr;
    EXPECT_FALSE(loaded) << c.path;
    EXPECT_TRUE(log.Contains(c.line)) << log.Text();
  }
  // Both paths are now loaded as templates. Broken/NotJson already failed in the loop above and
  // must log again, so an earlier failure does not silence a later one.
  for (const char* path : {"Texts/Nope", "Broken/NotJson"}) {
    LogCapture log;
    EXPECT_FALSE(Resources::Load<Template>(path));
    EXPECT_EQ(std::count(log.Text().begin(), log.Text().end(), '\n'), 1) << log.Text();
  }
}

TEST(AssetsResources, LoadAllIsSortedByNameFiltersByTypeAndUsesTheCache) {
  AssetRootGuard root;
  auto all = Resources::LoadAll<Template>("LevelPieces/Easy");
  // The order is by character code, with capitals before small letters: A2, B, a10. Ignoring case
  // or comparing the digits as numbers would give another order.
  ASSERT_EQ(all.size(), 3u) << "notes.md is no template";
  EXPECT_EQ(all[0]->Name(), "A2");
  EXPECT_EQ(all[1]->Name(), "B");
  EXPECT_EQ(all[2]->Name(), "a10");
  EXPECT_EQ(Resources::Load<Template>("LevelPieces/Easy/B"), all[1]);
  // A trailing slash names the same folder and returns the same cached objects.
  auto again = Resources::LoadAll<Template>("LevelPieces/Easy/");
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i], all[i]);
  auto texts = Resources::LoadAll<TextAsset>("LevelPieces/Easy");
  // As text, notes.md counts along with the three template files.
  EXPECT_EQ(texts.size(), 4u);
  EXPECT_TRUE(Resources::LoadAll<Template>("No/Such/Folder").empty());
}

TEST(AssetsResources, RegisteredLoadersServeAssetFieldsAndRecords) {
  AssetRootGuard root;
  int loads = 0;
  Resources::RegisterLoader<KeyValueAsset>({".cfg"},
                                           [&loads](const AssetSource& s) -> std::shared_ptr<KeyValueAsset> {
                                             ++loads;
                                             std::string text(s.bytes);
                                             // Splits at the first '=' and ends the value at the
                                             // first newline. For "a=red\n", eq is 1 and the
                                             // newline is at 5, so the value has 5 - 1 - 1 = 3
                                             // characters. Without a newline the count becomes
                                             // huge and substr stops at the end of the text.
                                             size_t eq = text.find('=');
                                             // A null result tells Resources that the load failed.
                                             if (eq == std::string::npos) return nullptr;
                                             auto a = std::make_shared<KeyValueAsset>();
                                             a->key = text.substr(0, eq);
                                             a->value = text.substr(eq + 1, text.find('\n') - eq - 1);
                                             return a;
                                           });
  // The loaders are registered before the template is loaded, because asset fields are resolved
  // while a template is parsed and a type without a loader would end up in Errors().
  RegisterRecordAsset<SkinRecordAsset>();

  auto t = Resources::Load<Template>("Custom/UsesThing");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->Errors().empty());
  // Instantiate takes no engine argument, so an engine must exist before the first node is made.
  Engine engine;
  Node* a = Instantiate(*t);
  Node* b = Instantiate(*t);
  auto* ua = a->GetComponent<AssetUser>();
  ASSERT_TRUE(ua && ua->Data);
  EXPECT_EQ(ua->Data->value, "red");
  EXPECT_EQ(ua->Data, b->GetComponent<AssetUser>()->Data) << "instances share the loaded asset";
  // One run of the loader serves the template and both instances.
  EXPECT_EQ(loads, 1);

  auto red = Resources::Load<SkinRecordAsset>("Records/Red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->Name, "Red");
  EXPECT_EQ(red->Order, 2);
  EXPECT_FLOAT_EQ(red->Tint.r, 1);
  EXPECT_TRUE(Resources::HasLoader(typeid(SkinRecordAsset)));
}

TEST(AssetsPaths, AssetsFolderIsSearchedUpToFourParentsAbove) {
  fs::path tmp = TempDir("zarn_find_assets");
  fs::remove_all(tmp);
  fs::create_directories(tmp / "assets" / "Resources");
  fs::create_directories(tmp / "a" / "b" / "c" / "d" / "e");
  fs::create_directories(tmp / "a" / "assets");  // no Resources/: not the game's assets
  // The starting folder itself is searched before its parents.
  EXPECT_EQ(Paths::FindAssetsFolder(tmp.string()), (tmp / "assets").string());
  // From d the parents are c, b, a and the temporary root, so the match is on the fourth and last
  // step. The search also has to pass a/assets, which is nearer. Starting one level deeper, at e,
  // the root is a fifth parent and the result is empty.
  EXPECT_EQ(Paths::FindAssetsFolder((tmp / "a" / "b" / "c" / "d").string()), (tmp / "assets").string());
  EXPECT_EQ(Paths::FindAssetsFolder((tmp / "a" / "b" / "c" / "d" / "e").string()), "");
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace zarn::assets_test
