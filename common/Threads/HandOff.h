// Work that a thread posts through Qt's event queue is ordered before its run on the UI
// thread by a lock inside Qt, which ThreadSanitizer cannot see when Qt is not built
// with it. These marks tell it about that order on an address both sides share; in
// other builds they are empty.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define HANDOFF_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HANDOFF_TSAN 1
#endif
#endif

#ifdef HANDOFF_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace handoff {

// Before posting: everything written so far belongs to the work at `shared`.
inline void Release([[maybe_unused]] const void* shared) {
#ifdef HANDOFF_TSAN
  __tsan_release(const_cast<void*>(shared));
#endif
}

// First thing when the posted work runs.
inline void Acquire([[maybe_unused]] const void* shared) {
#ifdef HANDOFF_TSAN
  __tsan_acquire(const_cast<void*>(shared));
#endif
}

// Work posted to run on the UI thread, with the liveness token of the window it is for
// (none: it always runs). Qt moves the call into an object of its own after the poster
// built it, and frees that object on whichever thread drops it last, often the poster's
// after the UI thread ran it; its locks and atomics are invisible to the sanitizer. So
// the marks sit on this object's own address, read before any member: every
// construction hands over to the run, and the run to whoever destroys it.
class PostedWork {
 public:
  PostedWork(std::shared_ptr<const bool> alive, std::function<void()> work)
      : alive_(std::move(alive)), work_(std::make_shared<std::function<void()>>(std::move(work))) {
    Release(this);
  }
  PostedWork(const PostedWork& other) : alive_(other.alive_), work_(other.work_) { Release(this); }
  PostedWork(PostedWork&& other) noexcept
      : alive_(std::move(other.alive_)), work_(std::move(other.work_)) {
    Release(this);
  }
  PostedWork& operator=(const PostedWork&) = delete;
  PostedWork& operator=(PostedWork&&) = delete;
  ~PostedWork() { Acquire(this); }

  // Runs the work unless its window is gone.
  void Run() const {
    Acquire(this);
    if (work_ && (!alive_ || *alive_)) (*work_)();
    Release(this);
  }

 private:
  std::shared_ptr<const bool> alive_;
  std::shared_ptr<std::function<void()>> work_;
};

}  // namespace handoff
