// Fuzz target for the check before a link is opened: only http(s)://, mailto: and market: links
// without blanks or control characters pass.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/native_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (!zarn::UrlOpener::IsAllowed(url)) return 0;
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) std::abort();
  std::string lower;
  for (char c : url.substr(0, 9)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:") &&
      !lower.starts_with("market:"))
    std::abort();
  return 0;
}
