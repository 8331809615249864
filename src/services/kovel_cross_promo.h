// Cross promotion of the studio's other games: the list from remote configuration ("cross_promo",
// a JSON array of {"name", "video", "rank", "link"}), sorted by rank and handed out in rotation to
// the start screen's view. Every address carries the tracking query with the advertising id; the
// id arrives asynchronously, so addresses are rebuilt from the raw link when it does (never
// appended twice).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace zarn {

struct CrossPromoContentData {
  std::string GameName;
  std::string Url;  ///< Link with the tracking query
  std::string VideoName;
  int Rank = 0;
  std::string Link;  ///< the "link" as it came
};

class KovelCrossPromo : public Component {
  ZARN_COMPONENT(KovelCrossPromo)
 public:
  static constexpr const char* SiteId = "zarn_cross";
  /// More entries than the view could ever rotate through are refused, the rest kept.
  static constexpr size_t MaxEntries = 64;

  /// A clip name that can become a path: 1 to 64 of A-Z, a-z, 0-9, '_' and '-' (no folder, no dot).
  static bool IsSafeVideoName(std::string_view name);

  /// Asks the platform for the advertising identifier.
  void Init();
  void InitWithJson(std::string_view jsonString);
  /// The next entry in rank order (wrapping), or nothing with an empty list.
  const CrossPromoContentData* GetNextContent();
  /// The advertising identifier has arrived: every address is rebuilt with it.
  void OnAdvertisingId(std::string adId);

  /// `link` + "?advertising_id=" + id + "&site_id=zarn_cross&ad_network=&campaign_name=" + video
  /// ("&" instead of "?" when the link already has a query).
  static std::string TrackedUrl(std::string_view link, std::string_view adId, std::string_view video);
  const std::vector<CrossPromoContentData>& Contents() const { return _contents; }
  const std::optional<std::string>& AdId() const { return _adId; }

 private:
  std::optional<std::string> _adId;
  std::vector<CrossPromoContentData> _contents;
  int _currentIndex = -1;
};

}  // namespace zarn
