// The remote-configuration stand-in. Values are texts by key: the bundled defaults, overlaid by the
// last activated fetch. A fetch reads the configured source (a file path or an http:// address, a
// JSON object of key to value) on a worker thread and answers on the main thread in a later frame;
// a fetch younger than the cache expiration is answered from the cache. Activate makes the fetched
// values the ones GetString returns. Each engine has its own values and fetch; a fetch in flight
// stops with its engine.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zarn::sdk {

class RemoteConfig {
 public:
  /// The source fetched from; defaults to the build setting kRemoteConfigSource.
  static void SetSource(std::string source);
  static const std::string& Source();
  static void SetDefaults(std::map<std::string, std::string> defaults);
  /// `done(true)` once the values are fetched (not yet active); false on a failed fetch.
  static void FetchAsync(double cacheExpirationSeconds, std::function<void(bool)> done);
  /// `done(true)` when fetched values were activated, false when there was nothing new.
  static void ActivateAsync(std::function<void(bool)> done);
  /// The active value, else the default, else empty text.
  static std::string GetString(std::string_view key);
};

/// Fetches an http:// address: the body into `out`, or false with the reason. Called on a worker.
/// Gets at most `timeoutSeconds` in all and ends early once `cancel` turns true.
using HttpClient = std::function<bool(const std::string& url, double timeoutSeconds,
                                      const std::atomic<bool>* cancel, std::string& out, std::string& error)>;
/// The platform's HTTP client (it owns the sockets and the time-outs); empty: addresses fail.
void SetHttpClient(HttpClient client);

/// Reads `source` (a file path or an http:// address) into `out`; on failure returns false and
/// puts the reason into `error`. Blocking: an address is given `timeoutSeconds` in all, less when
/// `cancel` becomes true; the HTTP client bounds it further (connect, silence, size).
bool FetchText(const std::string& source, std::string& out, std::string& error, double timeoutSeconds = 5,
               const std::atomic<bool>* cancel = nullptr);
/// The values of a fetched JSON object: strings as they are, any other value as its JSON text.
/// False with the reason (nothing stored) for anything else.
/// A payload with more values is refused whole: the game reads a handful.
inline constexpr size_t kMaxRemoteConfigValues = 1024;
bool ParseRemoteConfigValues(const std::string& text, std::map<std::string, std::string, std::less<>>& out,
                             std::string& error);

}  // namespace zarn::sdk
