#pragma once
// The one way the score library and the programs over it say whether
// something worked: success, or a failure with the message that says why.
#include <string>
#include <utility>

namespace fretwright::score {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status failure(std::string message) {
    Status status;
    status.failed_ = true;
    status.message_ = std::move(message);
    return status;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Empty on success.
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

}  // namespace fretwright::score
