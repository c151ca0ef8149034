#include "MorvaneToolForWBF/core/KeyPairTasks.h"

#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "common/Secrets/Wipe.h"

namespace core {

namespace {

ECCPUBLICKEYBLOB FreshBlob() {
  ECCPUBLICKEYBLOB blob{};
  blob.BitLen = 256;
  return blob;
}

// The question, then a free and connected session; Done when the task may go on.
KeyPairEnd Prepare(KeyPairFrontEnd& frontEnd, bool generate) {
  if (frontEnd.KeyPairPresent() &&
      !frontEnd.ConfirmReplacement(generate ? texts::QuestionRegenerate()
                                            : texts::QuestionRecover()))
    return KeyPairEnd::Declined;
  if (!frontEnd.SessionFree()) return KeyPairEnd::Busy;
  if (!frontEnd.Connect()) return KeyPairEnd::NotStarted;
  return KeyPairEnd::Done;
}

// A declined or busy task never used the session, which may belong to another task.
bool TouchedSession(KeyPairEnd end) {
  return end != KeyPairEnd::Declined && end != KeyPairEnd::Busy;
}

KeyPairResult Generate(CFPDev& session, KeyPairFrontEnd& frontEnd) {
  if (const KeyPairEnd end = Prepare(frontEnd, true); end != KeyPairEnd::Done) return {end, {}};
  if (!frontEnd.Authenticate()) return {KeyPairEnd::NotStarted, {}};
  ECCPUBLICKEYBLOB blob = FreshBlob();
  KeyPairResult result;
  // The session hands the words over as a plain string; it goes at once.
  std::wstring generated;
  const std::uint32_t rc = session.Mnemonic_GenECCKeyPair(generated, blob);
  result.mnemonic.append(generated);
  secrets::Wipe(generated);
  if (rc != SAR_OK) {
    return {KeyPairEnd::KeyRefused, texts::Format(texts::GenerateFailed(), GetDevErrorText(rc))};
  }
  if (!HasKeyPair(session)) {
    return {KeyPairEnd::NoPublicKey,
            texts::Format(texts::NoPublicKey(), GetDevErrorText(SAR_KEYNOTFOUNTERR))};
  }
  result.end = KeyPairEnd::Done;
  return result;
}

KeyPairResult Recover(CFPDev& session, KeyPairFrontEnd& frontEnd) {
  if (const KeyPairEnd end = Prepare(frontEnd, false); end != KeyPairEnd::Done) return {end, {}};
  const secrets::SecretWString typed = frontEnd.ReadMnemonic();
  const std::wstring_view words = TrimTrailingReturns(typed);
  if (const wchar_t* refusal = CheckMnemonic(words)) return {KeyPairEnd::WordsRefused, refusal};
  if (!frontEnd.Authenticate()) return {KeyPairEnd::NotStarted, {}};
  ECCPUBLICKEYBLOB blob = FreshBlob();
  const std::uint32_t rc = session.Mnemonic_RecoverECCKeyPair(words, blob);
  if (rc != SAR_OK)
    return {KeyPairEnd::KeyRefused, texts::Format(texts::RecoverFailed(), GetDevErrorText(rc))};
  return {KeyPairEnd::Done, texts::RecoverSucceeded()};
}

}  // namespace

bool HasKeyPair(CFPDev& session) {
  ECCPUBLICKEYBLOB blob{};
  return session.ExportPublicKey(blob) != SAR_KEYNOTFOUNTERR;
}

KeyPairResult GenerateKeyPair(CFPDev& session, KeyPairFrontEnd& frontEnd) {
  KeyPairResult result = Generate(session, frontEnd);
  if (TouchedSession(result.end)) session.Disconnect();
  return result;
}

KeyPairResult RecoverKeyPair(CFPDev& session, KeyPairFrontEnd& frontEnd) {
  KeyPairResult result = Recover(session, frontEnd);
  if (TouchedSession(result.end)) session.Disconnect();
  return result;
}

}  // namespace core
