// The start of a fingerprint enrolment into the key's own store, which the window's
// pages and both enrol commands share: the session, the room on the key, the front
// end's last word, the owner's proof, the name, and the record to register. Also the
// words for the end of an encryption enrolment.
#pragma once

#include <cstdint>
#include <string>

#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"
#include "MorvaneToolForWBF/core/TaskFrontEnd.h"
#include "common/Dev/DevCodes.h"
#include "common/SkfAbi/SkfApi.h"

class CFPDev;

namespace core {

struct FingerprintRecords;

/// What an enrolment's start asks of its front end beyond the session and the proof.
class EnrolFrontEnd : public virtual TaskFrontEnd {
 public:
  /// The key's list as last read, asked once the session is connected; it must stay
  /// valid until the start returns.
  virtual const FingerprintRecords& LastRead() = 0;
  /// Asked once the key has room, before the owner's proof (the window's question about
  /// unbound login fingers, the command line's check of the name it was given); false
  /// gives the enrolment up.
  virtual bool ReadyForProof(std::uint32_t /*attribute*/) { return true; }
  /// An encryption fingerprint's name, asked after the proof: its UTF-8 into `nameOut`
  /// (32 bytes), checked against the key's list; false gives the enrolment up.
  virtual bool ChooseName(char* nameOut) = 0;
};

enum class EnrolSetupEnd {
  Ready,         // `record` and `enrollCount` are set; the session stays connected
  Busy,          // the session is in use; nothing was touched
  NotConnected,  // the front end said why
  NoRoom,        // `refusal` says why (the store is full, or no identifier is free)
  GivenUp,       // the front end declined or the proof failed; it said why
};

struct EnrolSetup {
  EnrolSetupEnd end = EnrolSetupEnd::GivenUp;
  const wchar_t* refusal = nullptr;
  FP_RECORD record{};
  std::uint32_t enrollCount = 0;  // the key's count now, else the last list's
};

/// Prepares an enrolment of a record with `attribute`. Ends other than Ready that come
/// after the connection leave the session connected; the caller decides about it.
EnrolSetup PrepareEnrolment(CFPDev& session, std::uint32_t attribute, EnrolFrontEnd& frontEnd);

/// Checks `name` against the records of `list` and writes its UTF-8 into `nameOut`.
NameCheck CheckFingerprintName(const std::wstring& name, const FingerprintRecords& list,
                               char* nameOut);

/// What a person is told at the end of an encryption enrolment, or null when nothing is
/// to be said (success, a cancel, or a refusal its sink already reported).
const wchar_t* CryptoEnrolEndText(const CryptoEnrolResult& result);

}  // namespace core
