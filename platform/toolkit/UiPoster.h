// What a worker thread holds to reach its window: the window's liveness token, taken on
// the UI thread when the worker starts. The worker never touches the window object
// itself, so a window that closes and deletes itself while the worker posts is safe:
// the posted work is dropped once the window is gone.
#pragma once

#include <functional>
#include <memory>

#include "WinTypes.h"

namespace toolkit {

class WindowImplBase;

class UiPoster {
 public:
  UiPoster() = default;
  // UI thread only: takes the window's liveness token.
  explicit UiPoster(WindowImplBase& window);

  // Runs `work` on the UI thread later, in posting order, unless the window is closed
  // or destroyed by then. Any thread.
  void Post(std::function<void()> work) const;
  // Asks the window to close with `code` (later requests are ignored). Any thread.
  void Close(UINT code) const;
  // Posts a message through the window's HandleMessage and the toolkit. Any thread.
  void PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const;

  explicit operator bool() const { return window_ != nullptr; }

 private:
  WindowImplBase* window_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

}  // namespace toolkit
