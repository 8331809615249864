// Settings of the build: service keys, ad-unit identifiers and addresses. The values here are
// placeholders of the right shape; a release build replaces this file's values, nothing else. Keys
// are never logged in the clear: log MaskSecret(key).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zarn::sdk::build {

/// Ad-mediation SDK key: 86 letters, digits, '-' and '_'.
inline constexpr std::string_view kAdSdkKey =
    "ZarnPlaceholderSdkKey_0123456789abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
/// Ad-unit identifiers: 16 lower-case hexadecimal digits each.
inline constexpr std::string_view kBannerAdUnit = "00000000000b0001";
inline constexpr std::string_view kInterstitialAdUnit = "00000000000f0001";
inline constexpr std::string_view kRewardedAdUnit = "00000000000e0001";
/// Install-attribution API key: 32 upper-case letters and digits.
inline constexpr std::string_view kAttributionApiKey = "ZARNPLACEHOLDERATTRIBUTIONKEY001";

inline constexpr std::string_view kStorePageUrl = "market://details?id=com.example.zarnball";
inline constexpr std::string_view kSupportEmail = "support@example.com";
inline constexpr std::string_view kPrivacyPolicyUrl = "https://example.com/zarnball/privacy";
/// Advertising identifiers of the devices that get the developer console (UUID form; matched
/// exactly, so the letter case is part of the identifier).
inline constexpr std::array<std::string_view, 5> kTestDeviceAdvertisingIds = {
    "0A1B2C3D-0000-4000-8000-00000000000A", "0A1B2C3D-0000-4000-8000-00000000000B",
    "0A1B2C3D-0000-4000-8000-00000000000C", "0A1B2C3D-0000-4000-8000-00000000000D",
    "0a1b2c3d-0000-4000-8000-00000000000e"};

/// The application's version text.
inline constexpr std::string_view kAppVersion = "1.0.0";

#ifndef ZARN_REMOTE_CONFIG_SOURCE
#define ZARN_REMOTE_CONFIG_SOURCE ""
#endif
/// Where remote configuration is fetched from: a file path or an http:// address; empty: nowhere
/// (every fetch fails and the bundled defaults stay in force). CMake: -DZARN_REMOTE_CONFIG_SOURCE=...
inline constexpr std::string_view kRemoteConfigSource = ZARN_REMOTE_CONFIG_SOURCE;

namespace detail {
constexpr bool AllOf(std::string_view s, bool (*ok)(char)) {
  for (char c : s)
    if (!ok(c)) return false;
  return true;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsSdkKeyChar(char c) { return IsDigit(c) || IsUpper(c) || IsLower(c) || c == '-' || c == '_'; }
constexpr bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
constexpr bool IsUpperOrDigit(char c) { return IsDigit(c) || IsUpper(c); }
constexpr bool IsAdUnit(std::string_view s) { return s.size() == 16 && AllOf(s, IsLowerHex); }
}  // namespace detail

static_assert(kAdSdkKey.size() == 86 && detail::AllOf(kAdSdkKey, detail::IsSdkKeyChar));
static_assert(detail::IsAdUnit(kBannerAdUnit) && detail::IsAdUnit(kInterstitialAdUnit) &&
              detail::IsAdUnit(kRewardedAdUnit));
static_assert(kAttributionApiKey.size() == 32 && detail::AllOf(kAttributionApiKey, detail::IsUpperOrDigit));

}  // namespace zarn::sdk::build

namespace zarn::sdk {
/// "ZARN…(32 chars)": enough to tell keys apart in a log, never the key itself.
inline std::string MaskSecret(std::string_view secret) {
  return std::string(secret.substr(0, 4)) + "...(" + std::to_string(secret.size()) + " chars)";
}
}  // namespace zarn::sdk
