/*
 * Replaces known secrets in text and JSON with the short form from MaskSecret. The list starts
 * with the keys and identifiers from the build settings, Add extends it, and Reset returns it to
 * that start. One mutex guards the list for all of them.
 */
#include "sdk/common/secrets.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sdk/build_settings.h"

namespace zarn::sdk {
namespace {

struct State {
  std::mutex mutex;  // log listeners may run on worker threads
  std::vector<std::string> secrets;
};

std::vector<std::string> BuildSecrets() {
  std::vector<std::string> out = {std::string(build::kAdSdkKey), std::string(build::kBannerAdUnit),
                                  std::string(build::kInterstitialAdUnit),
                                  std::string(build::kRewardedAdUnit),
                                  std::string(build::kAttributionApiKey)};
  for (std::string_view id : build::kTestDeviceAdvertisingIds) out.emplace_back(id);
  return out;
}

State& S() {
  static State s{{}, BuildSecrets()};
  return s;
}

}  // namespace

void Secrets::Add(std::string_view secret) {
  // Very short texts are ignored, since they could match inside ordinary words.
  if (secret.size() < 8) return;
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (std::find(s.secrets.begin(), s.secrets.end(), secret) == s.secrets.end())
    s.secrets.emplace_back(secret);
  // Longest first, so a secret that contains another is masked whole.
  std::sort(s.secrets.begin(), s.secrets.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
}

std::string Secrets::Mask(std::string_view text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  std::string out(text);
  for (const std::string& secret : s.secrets) {
    const std::string masked = MaskSecret(secret);
    // The search goes on behind the inserted mask, so replaced text is not scanned again for the
    // same secret. "abcdefgh" becomes "abcd...(8 chars)".
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + masked.size()))
      out.replace(at, secret.size(), masked);
  }
  return out;
}

// Walks nested values and leaves numbers, booleans and null as they are. It must not hold the
// mutex itself, because Mask locks it for each string and std::mutex cannot be locked twice by one
// thread.
void Secrets::MaskJson(nlohmann::json& value) {
  if (value.is_string()) {
    value = Mask(value.get<std::string>());
  } else if (value.is_array()) {
    for (auto& v : value) MaskJson(v);
  } else if (value.is_object()) {
    // Keys can contain secrets too and cannot be changed in place, so the object is rebuilt under
    // masked keys.
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      nlohmann::json v = it.value();
      MaskJson(v);
      out[Mask(it.key())] = std::move(v);
    }
    value = std::move(out);
  }
}

void Secrets::Reset() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.secrets = BuildSecrets();
}

}  // namespace zarn::sdk
