// Work that a thread posts through Qt's event queue is ordered before its run on the UI
// thread by a lock inside Qt, which ThreadSanitizer cannot see when Qt is not built
// with it. These marks tell it about that order on an address both sides share; in
// other builds they are empty.
#pragma once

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

}  // namespace toolkit::handoff
