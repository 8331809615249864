// The answer of a service start-up that the boot sequence waits for: an engine async operation that
// finishes once, with a result or with an error (the stand-in for a task ending in an exception).
#pragma once

#include <memory>
#include <string>

#include "engine/core/routine.h"

namespace zarn {

class ServiceTask : public AsyncOperation {
 public:
  void Complete(bool result) {
    _result = result;
    Finish();
  }
  void Fail(std::string error) {
    _error = std::move(error);
    Finish();
  }
  bool Result() const { return _result; }
  bool Failed() const { return !_error.empty(); }
  const std::string& Error() const { return _error; }

 private:
  bool _result = false;
  std::string _error;
};

using ServiceTaskPtr = std::shared_ptr<ServiceTask>;

}  // namespace zarn
