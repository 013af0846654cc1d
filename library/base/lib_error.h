// The one exception class of the function library. Library routines report failures through
// their results; the few that raise an error of their own (a bad Roman numeral, a failed copy)
// throw this, and the dispatcher hands its CP1251 message on as the script's run-time error.
#pragma once

#include <stdexcept>
#include <string>

namespace kv::lib {

class LibraryError : public std::runtime_error {
 public:
  explicit LibraryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kv::lib
