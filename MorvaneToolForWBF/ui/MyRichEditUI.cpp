#include "MorvaneToolForWBF/ui/MyRichEditUI.h"

#include "MorvaneToolForWBF/ui/LayoutChoice.h"

using namespace toolkit;

const wchar_t* MnemonicPlaceholder() {
  return ui::Tr(
      L"When recovering the encryption key pair, please enter here the mnemonic words to be "
      L"remembered when generating the encryption key pair, separated by spaces!",
      L"恢复加密密钥对时,请在此处输入产生加密密钥对时要求记住的助记词,助记词之间用空格隔开!");
}

void CMyRichEditUI::DoEvent(TEventUI& event) {
  // Exact, case-sensitive: anything the user changed in the prompt is kept.
  if (event.Type == UIEVENT_SETFOCUS && GetText() == MnemonicPlaceholder()) {
    SetText(L"");
    SetTextColor(kTypedTextColor);
  }
  CRichEditUI::DoEvent(event);
}
