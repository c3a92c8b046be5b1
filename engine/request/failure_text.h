// A process whose failure has a text of its own (such as why a connection was refused), which the
// command line shows in place of the system's text for the error number.
#ifndef ENGINE_REQUEST_FAILURE_TEXT_H_
#define ENGINE_REQUEST_FAILURE_TEXT_H_

#include <string>

class FailureText {
 public:
  virtual ~FailureText() = default;
  // Empty unless the process failed for a reason with a text of its own.
  virtual std::string GetFailureText() const = 0;
};

#endif  // ENGINE_REQUEST_FAILURE_TEXT_H_
