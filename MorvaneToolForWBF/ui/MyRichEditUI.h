// CMyRichEditUI (layout tag "MyRichEdit"): the mnemonic field. The layout fills it with
// a grey prompt; the first focus on it removes the prompt, never text the user typed.
#pragma once

#include "platform/toolkit/RichEdit.h"

/// The prompt shown in the empty mnemonic field, in the language of the run.
const wchar_t* MnemonicPlaceholder();

class CMyRichEditUI : public toolkit::CRichEditUI {
 public:
  // Colour of the user's own text once the prompt is gone.
  static constexpr toolkit::DWORD kTypedTextColor = 0xFF3C4652;

  ~CMyRichEditUI() override = default;
  void DoEvent(toolkit::TEventUI& event) override;
};
