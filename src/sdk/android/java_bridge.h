// The Java bridge as the game sees it on Android: create objects of named Java classes, call their
// methods by name, read static fields. On the desktop the Java side is stood in for by C++ classes
// registered under the same names: the engine's player class (its current activity), the build
// version, the maker's vibration class and the mail plug-in. Unknown classes and methods fail the
// way a missing class fails on a device: the call reports an error and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarn::sdk {

class JavaObject;
using JavaArg = std::variant<int, std::string, std::shared_ptr<JavaObject>>;

class JavaObject {
 public:
  explicit JavaObject(std::string className) : _className(std::move(className)) {}
  virtual ~JavaObject() = default;
  const std::string& ClassName() const { return _className; }
  /// Calls an instance method; an error text when the method is missing or its arguments wrong.
  virtual std::string Call(std::string_view method, const std::vector<JavaArg>& args);

 private:
  std::string _className;
};

class JavaBridge {
 public:
  using Constructor =
      std::function<std::shared_ptr<JavaObject>(const std::vector<JavaArg>& args, std::string& error)>;
  using StaticMethod = std::function<std::string(const std::vector<JavaArg>& args)>;

  /// The engine's Java player class and its static field holding the current activity.
  static constexpr const char* kPlayerClass = "org.zarn.engine.ZarnPlayer";
  static constexpr const char* kCurrentActivityField = "currentActivity";

  /// New instance; null with `error` set when the class is unknown or the constructor refuses.
  static std::shared_ptr<JavaObject> New(std::string_view className, const std::vector<JavaArg>& args,
                                         std::string& error);
  /// Calls a static method; returns an error text, empty on success.
  static std::string CallStatic(std::string_view className, std::string_view method,
                                const std::vector<JavaArg>& args);
  /// Reads a static object field; null with `error` set when missing.
  static std::shared_ptr<JavaObject> GetStaticObject(std::string_view className, std::string_view field,
                                                     std::string& error);
  /// Reads a static integer field (android.os.Build$VERSION.SDK_INT); `fallback` when missing.
  static int GetStaticInt(std::string_view className, std::string_view field, int fallback);

  // Desktop stand-ins.
  static void RegisterClass(std::string className, Constructor constructor);
  static void RegisterStaticMethod(std::string className, std::string method, StaticMethod fn);
  /// The device's Android API level as the desktop reports it (default 33).
  static void SetApiLevel(int level);
  /// Whether the player class has a current activity (default yes).
  static void SetHasActivity(bool has);
};

/// Opens addresses with the system (browser, mail composer, store). By default it only logs; the
/// desktop runner enables launching the desktop's opener, tests install a handler.
class SystemOpener {
 public:
  using Handler = std::function<void(const std::string& url)>;
  static void Open(const std::string& url);
  static void SetHandler(Handler handler);  ///< empty: the default
  static void SetDesktopLaunchEnabled(bool enabled);
};

/// Game-controller rumble for vibrations on the desktop; the platform layer installs the handler
/// (strength 0..1, duration in milliseconds; returns whether a controller rumbled).
class DesktopRumble {
 public:
  using Handler = std::function<bool(float strength, int durationMs)>;
  static void SetHandler(Handler handler);
  static bool Rumble(float strength, int durationMs);
};

/// The vibration amplitudes the desktop vibration class received, oldest first (last 64).
const std::vector<int>& DesktopVibrationLog();
void ClearDesktopVibrationLog();

/// RFC 3986 percent-encoding of UTF-8 text: everything but letters, digits and "-._~" (and the
/// characters in `keep`) becomes %XX.
std::string PercentEncode(std::string_view text, std::string_view keep = "");

}  // namespace zarn::sdk
