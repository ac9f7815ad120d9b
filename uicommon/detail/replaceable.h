// A process-wide function that a test can replace: the desktop's dialogs and browser stand
// behind one, so that a test answers in their place.
#pragma once
#include <mutex>
#include <utility>

namespace uic {

template <class Function> class Replaceable {
public:
  /// Installs a function (an empty one restores the default) and returns the previous one.
  Function Set(Function function) {
    std::lock_guard<std::mutex> lock(lock_);
    std::swap(function, function_);
    return function;
  }
  /// A copy of the installed function, empty when the default serves.
  Function Get() const {
    std::lock_guard<std::mutex> lock(lock_);
    return function_;
  }

private:
  mutable std::mutex lock_;
  Function function_;
};

} // namespace uic
