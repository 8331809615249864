// Fuzz target for what a remote-configuration fetch reads: the HTTP response (status line, headers,
// body) and the JSON object of values in its body. Any bytes are refused with a reason or give a body
// and values; every value is text, a string as it is or another value as its JSON.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "engine/log/log.h"
#include "platform/net/http_fetch.h"
#include "sdk/firebase/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zarn::Log::SetStderrEnabled(false), true);
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  zarn::net::HttpResponse response;
  const bool http = zarn::net::ParseHttpResponse(bytes, zarn::net::HttpLimits{}, response, error);
  if (http != error.empty()) std::abort();  // a reason exactly when refused
  const std::string& body = response.body;
  if (http && body.size() > bytes.size()) std::abort();
  // The values parser sees the body of a good answer, else the bytes themselves (a file source).
  std::map<std::string, std::string, std::less<>> values;
  error.clear();
  const bool ok = zarn::sdk::ParseRemoteConfigValues(http ? body : std::string(bytes), values, error);
  if (ok == !error.empty() || (!ok && !values.empty())) std::abort();
  return 0;
}
