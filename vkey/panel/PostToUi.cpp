#include "vkey/panel/PostToUi.h"

#include <QMetaObject>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VKEY_PANEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VKEY_PANEL_TSAN 1
#endif
#endif

#ifdef VKEY_PANEL_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vkey::panel {

namespace {

// Qt orders a queued call before its run, and frees it afterwards on whichever thread
// drops it last, with its own lock and atomics, which ThreadSanitizer cannot see when Qt
// is not built with it. The marks tell it about both hand-overs; elsewhere they are empty.
void handOver([[maybe_unused]] const void* shared) {
#ifdef VKEY_PANEL_TSAN
  __tsan_release(const_cast<void*>(shared));
#endif
}

void takeOver([[maybe_unused]] const void* shared) {
#ifdef VKEY_PANEL_TSAN
  __tsan_acquire(const_cast<void*>(shared));
#endif
}

// The marks sit on this object's own address, read before any member: every
// construction (Qt moves the call into an object of its own after it was built) hands
// over to the run, and the run to whoever destroys it.
class Posted {
 public:
  explicit Posted(std::function<void()> work)
      : work_(std::make_shared<std::function<void()>>(std::move(work))) {
    handOver(this);
  }
  Posted(const Posted& other) : work_(other.work_) { handOver(this); }
  Posted(Posted&& other) noexcept : work_(std::move(other.work_)) { handOver(this); }
  Posted& operator=(const Posted&) = delete;
  Posted& operator=(Posted&&) = delete;
  ~Posted() { takeOver(this); }

  void run() const {
    takeOver(this);
    if (work_) (*work_)();
    handOver(this);
  }

 private:
  std::shared_ptr<std::function<void()>> work_;
};

}  // namespace

void postToUi(QObject* receiver, std::function<void()> work) {
  QMetaObject::invokeMethod(
      receiver, [posted = Posted(std::move(work))] { posted.run(); }, Qt::QueuedConnection);
}

}  // namespace vkey::panel
