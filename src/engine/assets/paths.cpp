/*
 * Finds the game's two base folders, turns relative names into paths under them, and does the file
 * work on those paths. Both folders are resolved on first use and kept in file-level variables,
 * where an empty string means "not resolved yet", so an override set before the first use skips
 * the search. File calls report trouble through their return value, using std::error_code
 * overloads where std::filesystem would otherwise throw.
 */
#include "engine/assets/paths.h"

// POSIX for fsync: present on every target (Linux, Android, Emscripten).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/log/log.h"

namespace zarn {
namespace fs = std::filesystem;

namespace {
std::string g_assetsRoot;
std::string g_dataFolder;
// True once creation of the current g_dataFolder was attempted, whether or not it succeeded.
bool g_dataFolderMade = false;

// An unset variable and one set to nothing both come back empty, so callers need a single test to
// fall through to their next choice.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A ZARN_ASSETS value is taken as it stands, without looking for Resources inside it. The final
// fallback is relative, so it depends on the working directory.
std::string FindAssetsRoot() {
  if (std::string env = Env("ZARN_ASSETS"); !env.empty()) return env;
  std::error_code ec;
  // /proc/self/exe exists on Linux and Android; elsewhere the platform layer calls SetAssetsRoot.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (std::string found = Paths::FindAssetsFolder(exe.parent_path().string()); !found.empty()) return found;
  }
  return "assets";
}

std::string FindDataFolder() {
  if (std::string env = Env("ZARN_DATA"); !env.empty()) return env;
  if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/zarnball";
  if (std::string home = Env("HOME"); !home.empty()) return home + "/.local/share/zarnball";
  return "zarnball-data";
}

// Adds a slash only where one is needed: "assets" and "assets/" joined with "a.json" both give
// "assets/a.json". An empty first part leaves the second unchanged.
std::string Join(const std::string& a, std::string_view b) {
  std::string out = a;
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(b);
  return out;
}
}  // namespace

const std::string& Paths::AssetsRoot() {
  if (g_assetsRoot.empty()) g_assetsRoot = FindAssetsRoot();
  return g_assetsRoot;
}

const std::string& Paths::DataFolder() {
  if (g_dataFolder.empty()) {
    g_dataFolder = FindDataFolder();
    g_dataFolderMade = false;
  }
  // Kept apart from the lookup above because SetDataFolder supplies a folder that has not been
  // created yet.
  if (!g_dataFolderMade) {
    std::error_code ec;
    fs::create_directories(g_dataFolder, ec);
    if (ec) Log::Error("Paths", "cannot create data folder " + g_dataFolder + ": " + ec.message());
    // Set after a failure too, so the error is logged once per folder and not on every call to
    // Data.
    g_dataFolderMade = true;
  }
  return g_dataFolder;
}

// Starting in /w/build/dev/src/app, the loop tests app, src, dev, build and then /w, which is up
// == 4. A relative path may end sooner, when its parent becomes empty.
std::string Paths::FindAssetsFolder(const std::string& folder) {
  std::error_code ec;
  fs::path dir = folder;
  // build/<preset>/src/app/<exe> sits four folders below the checkout.
  for (int up = 0; up <= 4 && !dir.empty(); ++up) {
    // Resources/ tells the game's assets from any other folder of that name (a build folder).
    if (fs::is_directory(dir / "assets" / "Resources", ec)) return (dir / "assets").string();
    // The filesystem root is its own parent, so going on would only repeat the same test.
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

void Paths::SetAssetsRoot(std::string root) { g_assetsRoot = std::move(root); }

// Nothing is created here; clearing the flag makes the next DataFolder call do it.
void Paths::SetDataFolder(std::string folder) {
  g_dataFolder = std::move(folder);
  g_dataFolderMade = false;
}

std::string Paths::Asset(std::string_view relative) { return Join(AssetsRoot(), relative); }

std::string Paths::Resource(std::string_view resourcePath) {
  return Join(Join(AssetsRoot(), "Resources"), resourcePath);
}

std::string Paths::Data(std::string_view name) { return Join(DataFolder(), name); }

// An empty file is a success with an empty `out`. After a false return `out` may already have been
// resized, so callers must not use its contents.
bool Files::ReadAll(const std::string& path, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(out.data(), size)) return false;
  return true;
}

// The temporary file sits beside the target because rename cannot cross filesystems. The target's
// folder must already exist, as nothing here creates it.
bool Files::WriteAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return fail("cannot write " + tmp);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked: if 6 of 10 are taken, the next round starts at byte
    // 6 with 4 left.
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close and unlink, since either call may overwrite errno.
      bool r = fail("write to " + tmp + " failed");
      ::close(fd);
      ::unlink(tmp.c_str());
      return r;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The bytes must be on disk before the rename makes them the file, or a crash could leave it empty.
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // A failed sync short-circuits the test, so the rename is not tried and the old file stays in
  // place.
  if (!synced || std::rename(tmp.c_str(), path.c_str()) != 0) {
    bool r = fail("cannot replace " + path);
    ::unlink(tmp.c_str());
    return r;
  }
  return true;
}

bool Files::Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Also false when nothing was there to remove, unlike RemoveAll, which counts a missing path as
// success.
bool Files::Remove(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool Files::RemoveAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !ec;
}

std::string Files::MakeScratchFolder(std::string_view prefix, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp) ? std::string(tmp) : std::string("/tmp");
  pattern.append("/").append(prefix).append("XXXXXX");
  // mkdtemp overwrites the six X characters inside `pattern` itself, which is why it needs a
  // writable buffer and why `pattern` is then the folder's real name.
  if (::mkdtemp(pattern.data())) return pattern;
  if (error) *error = "cannot make a folder " + pattern + ": " + std::strerror(errno);
  return {};
}

std::vector<std::string> Files::List(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // increment(ec), not ++: a folder that fails while being read ends the list instead of throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code per entry: one that cannot be examined is skipped, while `ec` would
    // end the whole loop.
    std::error_code fe;
    if (it->is_regular_file(fe)) names.push_back(it->path().filename().string());
  }
  // Directory iteration has no defined order, so sorting is what makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zarn
