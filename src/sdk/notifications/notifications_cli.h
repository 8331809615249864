// `notifications list --data-dir DIR`: prints the notifications file of a data folder.
#pragma once

#include <ostream>

namespace zarn::sdk {

/// Handles the arguments after "notifications"; returns the process exit code.
int NotificationsCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace zarn::sdk
