// The saved data folder in a browser: an IndexedDB-backed folder (Emscripten's IDBFS). The page reads
// it in before the game starts; afterwards every completed atomic save (the rename that makes the new
// file current) schedules a write-back, so a reload finds what was saved. Hiding the page writes back
// at once.
#pragma once

namespace zarn {

class WebStorage {
 public:
  /// Mounts `folder` on IndexedDB and starts reading it in; Ready() tells when that finished.
  static void Mount(const char* folder);
  static bool Ready();
  /// Writes the folder back to IndexedDB now (coalesced with one already running).
  static void Flush();
  /// Asks the browser, once, to keep the folder under storage pressure (call once there is progress).
  static void AskToPersist();
  /// Write-backs completed since start (the page's tests read it).
  static int Flushes();
};

}  // namespace zarn
