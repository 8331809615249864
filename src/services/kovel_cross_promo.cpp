/*
 * Turns a JSON array into cross promotion entries sorted by rank, each with a tracking address,
 * and hands them out in rotation. The advertising identifier arrives by callback, before or after
 * the parse: InitWithJson uses the one it has or an empty text, and OnAdvertisingId rebuilds the
 * addresses of entries already held. Pointers from GetNextContent should not be kept across
 * another InitWithJson, which appends to the list and sorts it again.
 */
#include "services/kovel_cross_promo.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/json.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "sdk/common/advertising_id.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelCrossPromo);

namespace {

// Deeply nested text would exhaust the stack of the recursive readers after the parse.
constexpr int kMaxJsonDepth = 64;

// A missing or null field gives empty text; a value of another type gives its JSON form, so the
// number 12 becomes "12".
std::string Text(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

int Rank(const nlohmann::json& obj) {
  auto it = obj.find("rank");
  if (it == obj.end()) return 0;
  if (it->is_number()) {
    double d = it->get<double>();
    // Clamped before the cast, because converting a double outside the int range is undefined: 3e9
    // gives 2000000000, while 2.7 is cut to 2.
    return d > 2e9 ? 2000000000 : d < -2e9 ? -2000000000 : static_cast<int>(d);
  }
  // Text counts by its leading number: "7" gives 7, and text without one gives 0.
  if (it->is_string()) return std::atoi(it->get<std::string>().c_str());
  return 0;
}

}  // namespace

bool KovelCrossPromo::IsSafeVideoName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '-';
  });
}

void KovelCrossPromo::Init() {
  Ref<KovelCrossPromo> self(this);
  sdk::AdvertisingId::RequestAsync([self](const std::string& id, bool, const std::string& error) {
    if (!error.empty()) Log::Warning("KovelCrossPromo", "no advertising identifier: " + error);
    // The component may be gone when the reply comes, hence the Ref. After an error the id is
    // still passed on.
    if (KovelCrossPromo* me = self.Get()) me->OnAdvertisingId(id);
  });
}

std::string KovelCrossPromo::TrackedUrl(std::string_view link, std::string_view adId,
                                        std::string_view video) {
  std::string url(link);
  // A store address often has a query of its own ("?id=..."): the tracking query then continues it.
  url.append(link.find('?') == std::string_view::npos ? "?" : "&").append("advertising_id=").append(adId);
  url.append("&site_id=").append(SiteId).append("&ad_network=&campaign_name=").append(video);
  return url;
}

void KovelCrossPromo::OnAdvertisingId(std::string adId) {
  _adId = std::move(adId);
  // Rebuilt from Link, not from the old Url, which already carries a tracking query.
  for (CrossPromoContentData& c : _contents) c.Url = TrackedUrl(c.Link, *_adId, c.VideoName);
}

void KovelCrossPromo::InitWithJson(std::string_view jsonString) {
  Log::Debug("<color=gray>[KovelCrossPromo]</color> Starting to parse cross promo json.");
  try {
    if (JsonNestingDepth(jsonString, kMaxJsonDepth) > kMaxJsonDepth)
      throw std::runtime_error("nested too deeply");
    nlohmann::json doc = nlohmann::json::parse(jsonString);
    if (!doc.is_array()) throw std::runtime_error("not an array");
    const std::string adId = _adId.value_or("");
    for (const nlohmann::json& e : doc) {
      if (!e.is_object()) throw std::runtime_error("an entry is not an object");
      // Entries from earlier calls count towards the limit too, since the list is not cleared
      // here.
      if (_contents.size() == MaxEntries) {
        Log::Error("KovelCrossPromo", std::to_string(doc.size()) + " entries, more than " +
                                          std::to_string(MaxEntries) + "; the rest are refused");
        break;
      }
      CrossPromoContentData c;
      c.GameName = Text(e, "name");
      c.VideoName = Text(e, "video");
      // An empty video name is accepted; only a non-empty one has to pass the check.
      if (!c.VideoName.empty() && !IsSafeVideoName(c.VideoName)) {
        // The name becomes a path under the clip folder: nothing may lead out of it.
        Log::Error("KovelCrossPromo", "refused the entry of " + c.GameName.substr(0, 64) + ": video name '" +
                                          c.VideoName.substr(0, 64) + "' is not a plain clip name");
        continue;
      }
      c.Rank = Rank(e);
      c.Link = Text(e, "link");
      c.Url = TrackedUrl(c.Link, adId, c.VideoName);
      _contents.push_back(std::move(c));
    }
    // Lowest rank first; the stable sort keeps entries of equal rank in the order they were added.
    std::stable_sort(_contents.begin(), _contents.end(), [](auto& a, auto& b) { return a.Rank < b.Rank; });
    Log::Debug("Parsing finished.");
  } catch (const std::exception& e) {
    Log::Debug("Could not parse cross promo json.");
    Log::Error("KovelCrossPromo", e.what());
    // Entries added before the failure stay, so they need sorting as well: if the third element is
    // not an object, the first two are kept.
    std::stable_sort(_contents.begin(), _contents.end(), [](auto& a, auto& b) { return a.Rank < b.Rank; });
  }
}

const CrossPromoContentData* KovelCrossPromo::GetNextContent() {
  if (_contents.empty()) return nullptr;
  // Steps before reading and wraps at the end: with 3 entries, index 2 is followed by 0. The empty
  // check above also prevents a modulo by zero.
  _currentIndex = (_currentIndex + 1) % static_cast<int>(_contents.size());
  return &_contents[_currentIndex];
}

}  // namespace zarn
