#include "sdk/android/java_bridge.h"

#include <cstdlib>
#include <map>

#include "engine/log/log.h"

namespace zarn::sdk {
namespace {

constexpr const char* kVibrationsClass = "com.dravelnor.kovelnativeandroid.Vibrations";
constexpr const char* kMailClass = "com.mycompany.mail.Plugin";
constexpr const char* kActivityClass = "android.app.Activity";
constexpr size_t kVibrationLogSize = 64;

struct Registry {
  // The transparent std::less<> lets find take a string_view without building a std::string first.
  std::map<std::string, JavaBridge::Constructor, std::less<>> constructors;
  std::map<std::string, JavaBridge::StaticMethod, std::less<>> statics;  // "class#method"
  int apiLevel = 33;
  bool hasActivity = true;
  std::shared_ptr<JavaObject> activity = std::make_shared<JavaObject>(kActivityClass);
  SystemOpener::Handler opener;
  bool desktopLaunch = false;
  DesktopRumble::Handler rumble;
  std::vector<int> vibrations;
};

void RegisterBuiltIns(Registry& r);

Registry& R() {
  static Registry* r = [] {
    auto* reg = new Registry();  // lives for the whole program: statics of other files may call in at exit
    // The registry is passed in by reference because calling R() here would re-enter the
    // initialisation of its own static.
    RegisterBuiltIns(*reg);
    return reg;
  }();
  return *r;
}

// Registration and lookup must both build keys here: class "a.B" and method "run" give "a.B#run".
std::string StaticKey(std::string_view c, std::string_view m) {
  return std::string(c) + "#" + std::string(m);
}

/// The maker's vibration class: vibrate(int amplitude 1..255).
class DesktopVibrations : public JavaObject {
 public:
  DesktopVibrations() : JavaObject(kVibrationsClass) {}
  std::string Call(std::string_view method, const std::vector<JavaArg>& args) override {
    if (method != "vibrate") return JavaObject::Call(method, args);
    if (args.size() != 1 || !std::holds_alternative<int>(args[0])) return "vibrate(int) expects one integer";
    int amplitude = std::get<int>(args[0]);
    auto& log = R().vibrations;
    if (log.size() == kVibrationLogSize) log.erase(log.begin());
    log.push_back(amplitude);
    bool rumbled = DesktopRumble::Rumble(static_cast<float>(amplitude) / 255.0f, 40);
    // Every swallow vibrates: at Info each would be a stderr line and a crash-log file append, and
    // its text a few allocations per frame of play.
    if (Log::Enabled(LogLevel::Debug))
      Log::Debug("[Vibrations] vibrate amplitude " + std::to_string(amplitude) +
                 (rumbled ? " (controller)" : ""));
    return {};
  }
};

void RegisterBuiltIns(Registry& r) {
  r.constructors[kVibrationsClass] = [](const std::vector<JavaArg>& args,
                                        std::string& error) -> std::shared_ptr<JavaObject> {
    const auto* activity = args.size() == 1 ? std::get_if<std::shared_ptr<JavaObject>>(&args[0]) : nullptr;
    // Two cases are refused: the argument is missing or of another type (get_if gave null), or it
    // is an object pointer that is itself null. The activity is only checked, not kept.
    if (!activity || !*activity) {
      error = "Vibrations(Activity) needs the current activity";
      return nullptr;
    }
    return std::make_shared<DesktopVibrations>();
  };
  r.statics[StaticKey(kMailClass, "sendMail")] = [](const std::vector<JavaArg>& args) -> std::string {
    if (args.size() != 4) return "sendMail expects four texts";
    // Every argument is checked before the std::get calls below, which would throw on another
    // type.
    for (const auto& a : args)
      if (!std::holds_alternative<std::string>(a)) return "sendMail expects four texts";
    const auto& to = std::get<std::string>(args[0]);
    // Only the recipient keeps "@". Encoding the subject and body stops their text from starting a
    // new field: "a&b" becomes "a%26b".
    std::string url = "mailto:" + PercentEncode(to, "@") +
                      "?subject=" + PercentEncode(std::get<std::string>(args[1])) +
                      "&body=" + PercentEncode(std::get<std::string>(args[2]));
    // The fourth text goes to the log only and is not part of the address.
    Log::Info("MailPlugin", std::get<std::string>(args[3]) + " " + to);
    SystemOpener::Open(url);
    return {};
  };
}

}  // namespace

// Fallback for names a derived class does not handle; DesktopVibrations forwards everything but
// "vibrate" to it.
std::string JavaObject::Call(std::string_view method, const std::vector<JavaArg>&) {
  return "no method " + std::string(method) + " on " + _className;
}

std::shared_ptr<JavaObject> JavaBridge::New(std::string_view className, const std::vector<JavaArg>& args,
                                            std::string& error) {
  auto it = R().constructors.find(className);
  if (it == R().constructors.end()) {
    error = "ClassNotFoundException: " + std::string(className);
    return nullptr;
  }
  // The constructor sets the error itself when it refuses. An error text left from an earlier call
  // is not cleared here, so judge success by the returned pointer.
  return it->second(args, error);
}

std::string JavaBridge::CallStatic(std::string_view className, std::string_view method,
                                   const std::vector<JavaArg>& args) {
  auto it = R().statics.find(StaticKey(className, method));
  if (it == R().statics.end())
    return "no static method " + std::string(method) + " on " + std::string(className);
  return it->second(args);
}

std::shared_ptr<JavaObject> JavaBridge::GetStaticObject(std::string_view className, std::string_view field,
                                                        std::string& error) {
  if (className == kPlayerClass && field == kCurrentActivityField) {
    // Each successful read shares the same activity object. SetHasActivity(false) only hides it,
    // so the same object is back after SetHasActivity(true).
    if (R().hasActivity) return R().activity;
    error = "no current activity";
    return nullptr;
  }
  error = "no static field " + std::string(field) + " on " + std::string(className);
  return nullptr;
}

int JavaBridge::GetStaticInt(std::string_view className, std::string_view field, int fallback) {
  if (className == "android.os.Build$VERSION" && field == "SDK_INT") return R().apiLevel;
  return fallback;
}

void JavaBridge::RegisterClass(std::string className, Constructor constructor) {
  R().constructors[std::move(className)] = std::move(constructor);
}

void JavaBridge::RegisterStaticMethod(std::string className, std::string method, StaticMethod fn) {
  R().statics[StaticKey(className, method)] = std::move(fn);
}

void JavaBridge::SetApiLevel(int level) { R().apiLevel = level; }
void JavaBridge::SetHasActivity(bool has) { R().hasActivity = has; }

void SystemOpener::Open(const std::string& url) {
  // An installed handler takes over completely: nothing is logged or launched here.
  if (R().opener) return R().opener(url);
  Log::Info("SystemOpener", "Open " + url);
  if (!R().desktopLaunch) return;
  // Only percent-encoded addresses reach here, but quote anyway: a single quote ends the shell word.
  if (url.find('\'') != std::string::npos) {
    Log::Error("SystemOpener", "Refusing an address with a quote");
    return;
  }
  // The trailing "&" puts the opener in the background, so std::system returns without waiting for
  // the browser or mail program to close.
  std::string command = "xdg-open '" + url + "' >/dev/null 2>&1 &";
  if (std::system(command.c_str()) != 0) Log::Warning("SystemOpener", "xdg-open could not be started");
}

void SystemOpener::SetHandler(Handler handler) { R().opener = std::move(handler); }
void SystemOpener::SetDesktopLaunchEnabled(bool enabled) { R().desktopLaunch = enabled; }

void DesktopRumble::SetHandler(Handler handler) { R().rumble = std::move(handler); }
bool DesktopRumble::Rumble(float strength, int durationMs) {
  // Without a handler this is false, and the empty std::function, which would throw, is not
  // called.
  return R().rumble && R().rumble(strength, durationMs);
}

// This is the live vector, not a copy: later vibrations change it, so copy it to compare states.
const std::vector<int>& DesktopVibrationLog() { return R().vibrations; }
void ClearDesktopVibrationLog() { R().vibrations.clear(); }

std::string PercentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case every byte becomes three characters, so the string does not grow again in
  // the loop.
  out.reserve(text.size() * 3);
  // Reading bytes as unsigned matters for UTF-8: a negative char would index outside kHex. The
  // bytes C3 A9 of "é" become "%C3%A9".
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' ||
                 keep.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace zarn::sdk
