// The bridge to the platform's native side: the current activity, vibration at a strength, handing
// a prepared e-mail to the system's mail composer, and opening addresses. Calls go through the Java
// bridge by class and method name; on the desktop its stand-ins log, rumble a game controller and
// open the desktop's mail composer. All calls are made on the main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdk/android/java_bridge.h"

namespace zarn {

class JniUtil {
 public:
  /// The current activity, read from the engine's Java player class; null on any failure.
  static std::shared_ptr<sdk::JavaObject> CurrentActivity();
};

class KovelAndroidVibrations {
 public:
  static constexpr const char* ClassName = "com.dravelnor.kovelnativeandroid.Vibrations";
  /// Creates the Java object with the current activity; a failure is logged and leaves it missing.
  static void Init();
  /// Vibrates at amplitude (intensity mod 3) * 127 + 1: 0 -> 1, 1 -> 128, 2 -> 255. Nothing before Init.
  static void Vibrate(int intensity);
  static int Amplitude(int intensity);
  static bool IsInitialized();
  /// Drops the Java object (tests).
  static void ResetForTests();
};

class Mail {
 public:
  static constexpr const char* PluginClass = "com.mycompany.mail.Plugin";
  static constexpr const char* ChooserTitle = "Send via...";
  /// Hands the mail to the system's composer; false (logged) when the Java call failed.
  static bool SendMail(std::string_view email, std::string_view subject, std::string_view body);
};

class UrlOpener {
 public:
  /// Opens http, https, mailto and market addresses; anything else is logged and refused (false).
  static bool OpenURL(std::string_view url);
  static bool IsAllowed(std::string_view url);
};

}  // namespace zarn
