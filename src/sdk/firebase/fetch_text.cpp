// Reading the remote-configuration source. Files go through the standard library; http://
// addresses through the client the platform registers (SetHttpClient), which bounds the exchange
// in time and size. Without one, an address fails with a reason and the defaults stay.
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "sdk/firebase/remote_config.h"

namespace zarn::sdk {
namespace {

std::mutex g_clientMutex;  // fetches run on a worker thread
HttpClient g_client;

}  // namespace

void SetHttpClient(HttpClient client) {
  std::lock_guard lock(g_clientMutex);
  g_client = std::move(client);
}

bool FetchText(const std::string& source, std::string& out, std::string& error) {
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
    return client(source, out, error);
  }
  if (source.rfind("https://", 0) == 0) {
    error = "https:// sources are not supported; use a file or an http:// address";
    return false;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    error = "cannot open " + source;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace zarn::sdk
