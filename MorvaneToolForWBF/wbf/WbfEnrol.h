// The login-fingerprint enrolment worker: picks a free identifier on the key, enrols
// the program user's template on the key's sensor under finger position id + 1, shows
// its progress through the sink and adds the new row when the template is committed.
#pragma once

#include <atomic>
#include <string>

#include "platform/winbio/WinBio.h"

// What the worker needs from the window that runs it.
class IWbfEnrolSink {
 public:
  virtual ~IWbfEnrolSink() = default;
  // Step 1: false when fpWbfEnrollMsgText or fpWbfEnrollTimeText is missing.
  virtual bool FindEnrolTexts() = 0;
  // Sets the page's message text; posted to the UI thread, never waits.
  virtual void SetEnrolMessage(const std::wstring& text) = 0;
  // UpdateFPList(FPLIST_ADD_PENDING); may run on the worker under the list mutex.
  virtual void AddPendingFingerprint() = 0;
  virtual std::atomic<bool>& EnrolRunning() = 0;
  virtual std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() = 0;
};

// The worker's body. Clears EnrolRunning() on every way out.
void WbfEnrolThread(IWbfEnrolSink& sink);

// Stopping from outside: clears the flag and cancels the capture of a running
// enrolment; safe against the thread closing its session meanwhile.
void CancelWbfEnrol(std::atomic<bool>& enrolRunning,
                    std::atomic<WINBIO_SESSION_HANDLE>& wbfSession);

// The page's prompts for the running language and OS version code. `counter` and
// `samples` fill the "(%d / %d)" of the more-data and bad-capture prompts.
enum class WbfPrompt { First, MoreData, BadCapture };
std::wstring WbfPromptText(WbfPrompt prompt, int counter, int samples);
