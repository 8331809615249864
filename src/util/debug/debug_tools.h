// DebugTools: adds the developer console to developer builds and to the test devices whose
// advertising identifier is listed in AllowedIds (exact, case-sensitive match).
#pragma once

#include <array>
#include <string_view>

namespace zarn {

class Node;

struct DebugTools {
  /// The test devices (a setting of the build).
  static const std::array<std::string_view, 5>& AllowedIds();

  static void Init();
  /// Creates the console from the resource "DeviceConsole_Dark"; null when it cannot be loaded.
  static Node* AddDeviceConsole();
  static bool IsAllowedId(std::string_view advertisingId);
};

}  // namespace zarn
