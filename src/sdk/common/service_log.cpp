/*
 * Turns each service event into a masked JSON record and keeps it twice: in a list of recent
 * entries and, when there is a data folder, as one line of a size-capped file. Append works in a
 * fixed order: normalise the parameters, mask them, remember them, write them. The folder override
 * and the write-failure flag belong to the whole process, while the recent list belongs to the
 * current engine and does not exist without one.
 */
#include "sdk/common/service_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/common/secrets.h"

namespace zarn::sdk {
namespace {

constexpr size_t kRecentLimit = 512;

// The files follow the process's data folder; the recent entries are the current engine's.
struct State {
  std::string folder;
  // Tells an override with an empty folder, which turns file writing off, from no override, which
  // falls back to Paths::DataFolder().
  bool folderSet = false;
  // Set by the first failed append, so a folder that cannot be written gives one error line
  // instead of one per event.
  bool reportedWriteFailure = false;
};

State& S() {
  static State s;
  return s;
}

struct Recent {
  std::vector<ServiceEvent> entries;
};

std::vector<ServiceEvent>* RecentHere() {
  Engine* e = Engine::Current();
  return e ? &e->State<Recent>().entries : nullptr;
}

std::string WallClockText() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace

void ServiceLog::SetDataFolder(std::string folder) {
  S().folder = std::move(folder);
  S().folderSet = true;
}

std::string ServiceLog::DataFolder() {
  if (S().folderSet) return S().folder;
  return Paths::DataFolder();
}

std::string ServiceLog::DataFile(std::string_view name) {
  std::string folder = DataFolder();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / name).string();
}

void ServiceLog::Append(std::string_view service, std::string_view event, nlohmann::json params) {
  if (!params.is_object()) params = nlohmann::json::object();
  // Masked before anything keeps it: the file is shared with whoever reads the data folder.
  Secrets::MaskJson(params);
  // Copies the masked parameters, so moving them into the file line below leaves the remembered
  // entry whole.
  ServiceEvent entry{std::string(service), std::string(event), params};
  if (std::vector<ServiceEvent>* recent = RecentHere()) {
    if (recent->size() >= kRecentLimit) recent->erase(recent->begin());
    recent->push_back(entry);
  }

  std::string path = DataFile(kFileName);
  if (path.empty()) return;
  nlohmann::json line = {{"time", WallClockText()},
                         {"game_time", Engine::Current() ? Engine::Current()->TimeData().unscaledTime : 0.0},
                         {"service", entry.service},
                         {"event", entry.event},
                         {"params", std::move(params)}};
  // Invalid UTF-8 in a text is written as a replacement character; nlohmann's default handler
  // would throw out of Append.
  const bool written = AppendRotating(
      path, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kMaxFileBytes);
  if (!written && !S().reportedWriteFailure) {
    S().reportedWriteFailure = true;
    Log::Error("ServiceLog", "Could not append to " + path);
  }
}

bool AppendRotating(const std::string& path, std::string_view line, size_t maxBytes) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // With maxBytes 100 and 90 bytes on disk, a 9-byte line still fits (90 + 9 + 1 = 100), while a
  // 10-byte line rotates first. An empty or missing file is not rotated, so a single line over the
  // cap is still written.
  if (!ec && size > 0 && size + line.size() + 1 > maxBytes) std::filesystem::rename(path, path + ".1", ec);
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (out) out << line << '\n';
  return static_cast<bool>(out);
}

const std::vector<ServiceEvent>& ServiceLog::Recent() {
  static const std::vector<ServiceEvent> none;
  const std::vector<ServiceEvent>* recent = RecentHere();
  return recent ? *recent : none;
}

std::vector<ServiceEvent> ServiceLog::Find(std::string_view service, std::string_view event) {
  std::vector<ServiceEvent> out;
  for (const auto& e : Recent())
    if (e.service == service && e.event == event) out.push_back(e);
  return out;
}

void ServiceLog::ClearRecent() {
  if (std::vector<ServiceEvent>* recent = RecentHere()) recent->clear();
}

}  // namespace zarn::sdk
