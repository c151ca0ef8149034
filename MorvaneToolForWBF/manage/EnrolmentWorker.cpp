/*
 * Runs one body at a time on its own thread, with a flag through which it can be asked to stop.
 */
#include "MorvaneToolForWBF/manage/EnrolmentWorker.h"

void EnrolmentWorker::Start(std::function<void()> body) {
  // Assigning to a std::thread that is still joinable would terminate the program.
  Join();
  enrolRunning = true;
  workerActive = true;
  enrolThread = std::thread([this, body = std::move(body)] {
    body();
    enrolRunning = false;
    workerActive = false;
  });
}

void EnrolmentWorker::Join() {
  if (enrolThread.joinable()) enrolThread.join();
}

void EnrolmentWorker::Cancel(const CancelCapture& cancelCapture) {
  if (cancelCapture) {
    cancelCapture(enrolRunning, wbfSession);
  } else {
    enrolRunning = false;
  }
}
