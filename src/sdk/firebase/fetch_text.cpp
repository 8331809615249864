// Reading the remote-configuration source. Files go through the standard library; http://
// addresses through the client the platform registers (SetHttpClient), which bounds the exchange
// in time and size. Without one, an address fails with a reason and the defaults stay.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "sdk/firebase/remote_config.h"

namespace zarn::sdk {
namespace {

constexpr size_t kMaxResponseBytes = 4 << 20;  // a file source is held to what an answer may be

std::mutex g_clientMutex;  // fetches run on a worker thread
HttpClient g_client;

}  // namespace

void SetHttpClient(HttpClient client) {
  std::lock_guard lock(g_clientMutex);
  g_client = std::move(client);
}

bool FetchText(const std::string& source, std::string& out, std::string& error, double timeoutSeconds,
               const std::atomic<bool>* cancel) {
  if (source.rfind("http://", 0) == 0) {
    HttpClient client;
    {
      std::lock_guard lock(g_clientMutex);
      client = g_client;
    }
    if (!client) {
      error = "no HTTP client on this platform";
      return false;
    }
    return client(source, timeoutSeconds, cancel, out, error);
  }
  if (source.rfind("https://", 0) == 0) {
    error = "https:// sources are not supported; use a file or an http:// address";
    return false;
  }
  std::error_code ec;
  std::ifstream in(source, std::ios::binary);
  if (std::filesystem::is_directory(source, ec) || !in) {
    error = "cannot open " + source;
    return false;
  }
  out.clear();
  char buf[65536];
  while (in && out.size() <= kMaxResponseBytes) {
    in.read(buf, sizeof buf);
    out.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (out.size() > kMaxResponseBytes) {
    error = source + " is larger than " + std::to_string(kMaxResponseBytes) + " bytes";
    return false;
  }
  return true;
}

}  // namespace zarn::sdk
