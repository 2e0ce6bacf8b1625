// The one error that reading or writing an image file reports.
#pragma once

#include <stdexcept>
#include <string>

namespace win16::detail {

// A missing, unreadable, corrupt or oversized image file, or a write that failed. The message
// names the file and says what went wrong.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace win16::detail
