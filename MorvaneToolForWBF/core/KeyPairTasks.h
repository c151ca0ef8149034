// Generating the key pair with new mnemonic words, or recovering it from typed words.
// Both destroy an earlier key pair, so a present one needs the person's yes first, and
// the owner authenticates right before the key acts.
#pragma once

#include <string>

#include "MorvaneToolForWBF/core/TaskFrontEnd.h"
#include "common/Secrets/SecretString.h"

class CFPDev;

namespace core {

class KeyPairFrontEnd : public virtual TaskFrontEnd {
 public:
  /// Whether the key holds a key pair that the task would replace.
  virtual bool KeyPairPresent() = 0;
  /// The person agrees to replace it after `question`.
  virtual bool ConfirmReplacement(const wchar_t* question) = 0;
  /// The words to recover from, as typed (asked only by a recovery).
  virtual secrets::SecretWString ReadMnemonic() = 0;
};

enum class KeyPairEnd {
  Declined,      // the person kept the present key pair
  Busy,          // another task holds the session
  NotStarted,    // the session did not connect, or authentication failed
  WordsRefused,  // the typed words failed the local checks
  KeyRefused,    // the key's generation or recovery failed
  NoPublicKey,   // generated, yet the key exports no public key
  Done,
};

/// The end, the text to tell the person, and the generated words.
struct KeyPairResult {
  KeyPairEnd end = KeyPairEnd::NotStarted;
  std::wstring text;
  secrets::SecretWString mnemonic;
  KeyPairResult() = default;
  KeyPairResult(KeyPairEnd e, std::wstring t) : end(e), text(std::move(t)) {}
};

/// Whether the connected key exports a public key, i.e. holds a key pair.
bool HasKeyPair(CFPDev& session);

/// Both tasks disconnect the session before they return, unless declined or busy: then
/// they never touched it.
KeyPairResult GenerateKeyPair(CFPDev& session, KeyPairFrontEnd& frontEnd);
KeyPairResult RecoverKeyPair(CFPDev& session, KeyPairFrontEnd& frontEnd);

}  // namespace core
