// The pages' side of the core's tasks: the session guard, the connection and the
// authentication window of CMorvaneWin, its question box, the mnemonic box and the list
// of the last read.
#pragma once

#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"

class CMorvaneWin::PageFrontEnd : public core::KeyPairFrontEnd, public core::FingerprintFrontEnd {
 public:
  explicit PageFrontEnd(CMorvaneWin& window) : window_(window) {}

  bool SessionFree() override { return window_.SessionFreeForUi(); }
  bool Connect() override { return window_.ConnectOrTellUser(); }
  bool Authenticate() override { return window_.Authenticate(); }

  // The window's own view: set at start and after each generation or check.
  bool KeyPairPresent() override { return window_.keyPairPresent; }
  bool ConfirmReplacement(const wchar_t* question) override {
    return ShowQuestionBox(window_.GetHWND(), question) == toolkit::IDYES;
  }
  // The box's text with its line breaks as carriage returns, the form the key expects.
  std::wstring ReadMnemonic() override {
    std::wstring text = window_.mnemonicBox != nullptr ? window_.mnemonicBox->GetText() : L"";
    for (wchar_t& c : text) {
      if (c == L'\n' || c == L'\u2029') c = L'\r';
    }
    return text;
  }

  bool FindRecord(int id, FP_RECORD& record) override { return window_.fpList.Find(id, &record); }

 private:
  CMorvaneWin& window_;
};
