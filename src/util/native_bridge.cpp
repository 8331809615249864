/*
 * Wraps the calls that leave the engine for the platform: vibration, mail and opening addresses.
 * The Java bridge reports a failure as error text, and an empty text means success. Vibration
 * shares one Java object, which Init must create before Vibrate has any effect. Addresses pass
 * IsAllowed before they reach the system opener.
 */
#include "util/native_bridge.h"

#include <cctype>

#include "engine/log/log.h"

namespace zarn {
namespace {
// Returns a reference, so Init, Vibrate and ResetForTests all work on the same pointer.
std::shared_ptr<sdk::JavaObject>& VibrationsObject() {
  static std::shared_ptr<sdk::JavaObject> o;
  return o;
}
}  // namespace

std::shared_ptr<sdk::JavaObject> JniUtil::CurrentActivity() {
  std::string error;
  auto activity = sdk::JavaBridge::GetStaticObject(sdk::JavaBridge::kPlayerClass,
                                                   sdk::JavaBridge::kCurrentActivityField, error);
  return activity;
}

void KovelAndroidVibrations::Init() {
  std::string error;
  VibrationsObject() = sdk::JavaBridge::New(ClassName, {JniUtil::CurrentActivity()}, error);
  if (!VibrationsObject()) Log::Error("KovelAndroidVibrations", "Init failed: " + error);
}

int KovelAndroidVibrations::Amplitude(int intensity) {
  // The remainder keeps the sign in C++: -1 gives -1, then 2, so the amplitude is 255. An
  // intensity of 4 gives 1, so 128.
  int m = intensity % 3;
  if (m < 0) m += 3;  // a negative kind still picks one of the three strengths
  return m * 127 + 1;
}

void KovelAndroidVibrations::Vibrate(int intensity) {
  auto& o = VibrationsObject();
  if (!o) return;
  // One vector shared by every call, which relies on calls staying on the main thread.
  static std::vector<sdk::JavaArg> args(1);  // reused: play vibrates on most swallows
  args[0] = Amplitude(intensity);
  std::string error = o->Call("vibrate", args);
  if (!error.empty()) Log::Error("KovelAndroidVibrations", error);
}

bool KovelAndroidVibrations::IsInitialized() { return VibrationsObject() != nullptr; }

void KovelAndroidVibrations::ResetForTests() { VibrationsObject().reset(); }

bool Mail::SendMail(std::string_view email, std::string_view subject, std::string_view body) {
  std::string error = sdk::JavaBridge::CallStatic(
      PluginClass, "sendMail",
      {std::string(email), std::string(subject), std::string(body), std::string(ChooserTitle)});
  // True means the Java call went through, not that the mail was sent.
  if (error.empty()) return true;
  Log::Error("Mail", "sendMail failed: " + error);
  return false;
}

bool UrlOpener::IsAllowed(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  // The unsigned cast matters because tolower is undefined for negative char values.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(colon + 1);
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // no blanks or control characters anywhere
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
  if (scheme == "mailto" || scheme == "market") return !rest.empty();
  return false;
}

bool UrlOpener::OpenURL(std::string_view url) {
  if (!IsAllowed(url)) {
    Log::Error("UrlOpener",
               "Refused to open '" + std::string(url) + "': only http, https, mailto and market links");
    return false;
  }
  // The opener's outcome is not examined, so true means the address was accepted and handed over.
  sdk::SystemOpener::Open(std::string(url));
  return true;
}

}  // namespace zarn
