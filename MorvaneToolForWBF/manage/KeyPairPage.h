// The key-pair page: its mnemonic box, the generated words held on the clipboard, and
// the window's view of whether the key holds a key pair.
#pragma once

#include <memory>

#include "MorvaneToolForWBF/manage/ManageSession.h"
#include "platform/toolkit/Toolkit.h"

namespace ui {
class SecretClipboard;
}

class KeyPairPage {
 public:
  KeyPairPage(ManageSession& shared, bool keyPairPresent);
  ~KeyPairPage();

  void AttachControls();
  void GenerateOrRecoverKeyPair(bool generate);
  void RecoverFollowUpCheck();
  // Start-up and the end of first use: asks the key whether it holds a key pair (the
  // session must be connected; it is disconnected after) and, without one, shows the
  // page with the first-time text. Copies the box's text either way.
  void CheckKeyPair();

  // The mnemonic box's focus, menu and chord actions.
  void FocusMnemonic();
  void CopyMnemonic();
  void PasteMnemonic();
  void ReplaceMnemonicWithClipboard();
  // Takes the generated words off the clipboard now.
  void WithdrawMnemonic();

  // The window's own view: set at start and after each generation or check.
  bool KeyPairPresent() const { return keyPairPresent; }
  ui::SecretClipboard& MnemonicClipboard() { return *mnemonicClipboard; }

 private:
  class FrontEnd;

  ManageSession& shared;
  std::unique_ptr<CFPDev>& session;
  toolkit::CRichEditUI* mnemonicBox = nullptr;
  bool keyPairPresent;
  // Holds a generated mnemonic on the clipboard for a minute, and never past the window.
  std::unique_ptr<ui::SecretClipboard> mnemonicClipboard;
};
