#include "MorvaneToolForWBF/ui/MyRichEditUI.h"

#include "MorvaneToolForWBF/texts/Texts.h"

using namespace toolkit;

const wchar_t* MnemonicPlaceholder() {
  return texts::MnemonicBoxPrompt();
}

void CMyRichEditUI::DoEvent(TEventUI& event) {
  // Exact, case-sensitive: anything the user changed in the prompt is kept.
  if (event.Type == UIEVENT_SETFOCUS && GetText() == MnemonicPlaceholder()) {
    SetText(L"");
    SetTextColor(kTypedTextColor);
  }
  CRichEditUI::DoEvent(event);
}
