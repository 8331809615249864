// libFuzzer entry for the HTTP answer parser: any bytes end in a body within the cap or a refusal
// with a reason, never a crash; a redirect is never followed.
//   build/fuzz/tests/fuzz/http_response_fuzz -max_total_time=300 -dict=tests/fuzz/http_response.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/http_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn::net::HttpLimits limits;
  limits.maxBodyBytes = 256;
  zarn::net::HttpResponse response;
  std::string error;
  const bool ok = zarn::net::ParseHttpResponse(std::string_view(reinterpret_cast<const char*>(data), size),
                                               limits, response, error);
  if (ok && (response.status != 200 || response.body.size() > limits.maxBodyBytes)) std::abort();
  if (!ok && error.empty()) std::abort();
  return 0;
}
