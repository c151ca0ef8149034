// Work that a thread posts through Qt's event queue is ordered before its run on the UI
// thread by a lock inside Qt, which ThreadSanitizer cannot see when Qt is not built
// with it. These marks tell it about that order on an address both sides share; in
// other builds they are empty.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define TOOLKIT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOOLKIT_TSAN 1
#endif
#endif

#ifdef TOOLKIT_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace toolkit::handoff {

// Before posting: everything written so far belongs to the work at `shared`.
inline void Release([[maybe_unused]] const void* shared) {
#ifdef TOOLKIT_TSAN
  __tsan_release(const_cast<void*>(shared));
#endif
}

// First thing when the posted work runs.
inline void Acquire([[maybe_unused]] const void* shared) {
#ifdef TOOLKIT_TSAN
  __tsan_acquire(const_cast<void*>(shared));
#endif
}

// Work posted to run on the UI thread. Qt keeps the call in an object that it counts
// with its own atomics and frees on whichever thread drops it last, often the poster's
// after the UI thread ran it; so the hand-over is marked both ways: the poster's writes
// to the run, and the run to whoever frees the work.
class PostedWork {
 public:
  explicit PostedWork(std::function<void()> work)
      : work_(std::make_shared<std::function<void()>>(std::move(work))) {
    Release(work_.get());
  }
  PostedWork(const PostedWork&) = default;
  PostedWork(PostedWork&&) noexcept = default;
  PostedWork& operator=(const PostedWork&) = delete;
  PostedWork& operator=(PostedWork&&) = delete;
  ~PostedWork() {
    if (work_) Acquire(work_.get());
  }

  void Run() const {
    Acquire(work_.get());
    (*work_)();
    Release(work_.get());
  }

 private:
  std::shared_ptr<std::function<void()>> work_;
};

}  // namespace toolkit::handoff
