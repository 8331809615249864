/*
 * Runs the Firebase dependency check and opens the gate for events when it succeeds. Both LogEvent
 * overloads test _isInit, which is set only in the check's callback, and nothing queues events
 * that come earlier.
 */
#include "services/kovel_firebase.h"

#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "sdk/firebase/firebase_app.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelFirebase);

ServiceTaskPtr KovelFirebase::Init() {
  auto task = std::make_shared<ServiceTask>();
  Ref<KovelFirebase> self(this);
  sdk::FirebaseApp::CheckAndFixDependenciesAsync([self, task](sdk::DependencyStatus status) {
    KovelFirebase* me = self.Get();
    // Failing the task gives whoever waits on it an outcome even though the component is gone.
    if (!me) return task->Fail("KovelFirebase was destroyed before Firebase answered");
    if (status == sdk::DependencyStatus::Available) {
      me->_isInit = true;
      sdk::FirebaseAnalytics::LogEvent(sdk::FirebaseAnalytics::kEventLogin);
      Log::Info("Firebase On Init Completed");
    } else {
      Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                 sdk::DependencyStatusName(status));
    }
    // Completes with true even when dependencies are unavailable, so start-up can go on. IsInit,
    // not the task's result, tells whether Firebase is usable.
    task->Complete(true);
  });
  return task;
}

// Without a value the event goes out bare and paramName is ignored. An int32_t is widened to
// int64_t before sending, while float, double and RewardType match no branch and the whole event
// is dropped.
void KovelFirebase::LogEvent(std::string_view eventName, std::string_view paramName,
                             const std::optional<AnalyticsValue>& paramVal) {
  if (!_isInit) return;
  if (!paramVal) return sdk::FirebaseAnalytics::LogEvent(eventName);
  std::string name(paramName);
  if (const auto* s = std::get_if<std::string>(&*paramVal))
    return sdk::FirebaseAnalytics::LogEvent(eventName, {{name, *s}});
  if (const auto* i = std::get_if<int32_t>(&*paramVal))
    return sdk::FirebaseAnalytics::LogEvent(eventName, {{name, static_cast<int64_t>(*i)}});
  if (const auto* l = std::get_if<int64_t>(&*paramVal))
    return sdk::FirebaseAnalytics::LogEvent(eventName, {{name, *l}});
}

void KovelFirebase::LogEvent(std::string_view eventName,
                             const std::vector<sdk::FirebaseParameter>& parameters) {
  if (!_isInit) return;
  sdk::FirebaseAnalytics::LogEvent(eventName, parameters);
}

}  // namespace zarn
