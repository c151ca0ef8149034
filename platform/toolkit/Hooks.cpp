/*
 * Holds the process's hook slots and hands out copies taken under their mutex, so callers run a
 * hook after the lock is released. The fatal layout exit uses the same pattern, with a message box
 * when no hook is set.
 */
#include "HooksInternal.h"

#include <cstdio>
#include <cstdlib>

#include <QMessageBox>

namespace toolkit {

HookSlots& Hooks() {
  static HookSlots hooks;
  return hooks;
}

std::function<void(QObject*, int)> CurrentAccessibilityEventHook() {
  std::lock_guard lock(Hooks().mutex);
  return Hooks().accessibilityEvent;
}

std::function<void(WindowImplBase&)> CurrentModalHook() {
  std::lock_guard lock(Hooks().mutex);
  return Hooks().modal;
}

void FailLayoutAndExit() {
  const std::wstring text = L"加载资源文件失败";
  const std::wstring caption = L"Duilib";
  std::function<void(const std::wstring&, const std::wstring&)> hook;
  {
    // Copied out in its own scope: the mutex is not recursive, so a hook that read the slots while
    // it was held would deadlock.
    std::lock_guard lock(Hooks().mutex);
    hook = Hooks().errorBox;
  }
  if (hook) {
    hook(text, caption);
  } else {
    QMessageBox box(QMessageBox::Critical, QString::fromStdWString(caption),
                    QString::fromStdWString(text), QMessageBox::Ok);
    box.exec();
  }
  // _Exit need not flush stdio buffers, so pending output is written here.
  std::fflush(nullptr);
  // Other threads and half-built windows may still exist; skip static destructors.
  std::_Exit(1);
}

}  // namespace toolkit
