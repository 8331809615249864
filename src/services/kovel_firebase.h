// Starts the Firebase service and forwards events to it. It is ready (IsInit) once Firebase
// reported every dependency available; events before that, or in a run where the check failed,
// are dropped.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "sdk/firebase/firebase_analytics.h"
#include "services/event_params.h"
#include "services/service_task.h"

namespace zarn {

class KovelFirebase : public Component {
  ZARN_COMPONENT(KovelFirebase)
 public:
  bool IsInit() const { return _isInit; }
  /// Checks Firebase's dependencies; the task completes (true) once the answer has been handled.
  ServiceTaskPtr Init();
  /// One optional parameter: none, a text, a 32-bit or a 64-bit integer; any other type sends nothing.
  void LogEvent(std::string_view eventName, std::string_view paramName,
                const std::optional<AnalyticsValue>& paramVal);
  void LogEvent(std::string_view eventName, const std::vector<sdk::FirebaseParameter>& parameters);

 private:
  bool _isInit = false;
};

}  // namespace zarn
