/*
 * Keeps one client per API key in a process-wide map and counts its Connect calls, each of which
 * is written to the service log. Reset destroys the clients, so a reference from GetInstance must
 * not be used after it.
 */
#include "sdk/attribution/attribution_client.h"

#include <map>
#include <memory>

#include "engine/log/log.h"
#include "sdk/build_settings.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
std::map<std::string, std::unique_ptr<AttributionClient>, std::less<>>& Clients() {
  static std::map<std::string, std::unique_ptr<AttributionClient>, std::less<>> clients;
  return clients;
}
}  // namespace

AttributionClient& AttributionClient::GetInstance(std::string_view apiKey) {
  auto& clients = Clients();
  auto it = clients.find(apiKey);
  if (it == clients.end()) {
    // A key of another length only causes a warning; its client is still created.
    if (apiKey.size() != 32)
      Log::Warning("AttributionClient", "API key is not 32 characters: " + MaskSecret(apiKey));
    // Uses plain new because the constructor is private and std::make_unique could not reach it.
    it = clients
             .emplace(std::string(apiKey),
                      std::unique_ptr<AttributionClient>(new AttributionClient(std::string(apiKey))))
             .first;
  }
  return *it->second;
}

void AttributionClient::Connect() {
  ++_connects;
  ServiceLog::Append("attribution", "connect", {{"api_key", MaskSecret(_apiKey)}, {"count", _connects}});
}

void AttributionClient::Reset() { Clients().clear(); }

}  // namespace zarn::sdk
