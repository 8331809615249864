// The log report a tester mails to the developers: every captured message in order (exceptions with
// their stack traces) under a few lines naming the app version and platform.
#pragma once

#include <string>

#include "sdk/common/local_time.h"

namespace zarn {

/// "ZarnBallLogs " + short time + " " + long date, as the device writes them in English.
std::string LogReportSubject(const sdk::LocalDateTime& now);
std::string LogReportBody();
/// "Android" on the phone, the desktop player's name elsewhere.
std::string PlatformName();
/// Hands the report to the mail composer through the native bridge (empty recipient).
void SendLogs();

}  // namespace zarn
