// What a run of the game is started with: the scene, the data folder, a level to start at, a
// random seed and how the boot scene is run (region, consent answer). Plain data, so the runner's
// option parsing needs no engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zarn {

/// What a harness run answers when the consent question appears.
enum class ConsentAnswer { Yes, No, Wait };

struct SessionOptions {
  std::string scene = "Game";
  std::string dataDir;  ///< empty: the user's data folder
  /// Start at this level (stored before the scene loads); a negative one starts that bonus level,
  /// which the game would skip if it were only saved.
  std::optional<int> level;
  std::optional<uint32_t> seed;  ///< seeds the shared random generator
  /// Two-letter country code deciding whether the consent question applies; empty: the locale's.
  std::string region;
  ConsentAnswer consentAnswer = ConsentAnswer::Yes;
  /// The boot scene runs to the hand-over inside Start (harness runs), answering consent with
  /// consentAnswer; otherwise it runs in the caller's frames and the player answers.
  bool bootBeforeFirstFrame = false;
  /// Full-screen test ads wait for the player's close button (a window with a person at it);
  /// otherwise they close by themselves, so scripted and headless runs never stick on one.
  bool playerClosesAds = false;
  /// Asked between boot frames: true ends a harness boot early (a stop signal), so the run can stop
  /// and save at once instead of after the whole boot.
  std::function<bool()> stopRequested;
};

}  // namespace zarn
