// Login proofs: a user's login fingerprint proves that user to a verifier (the PAM
// module) through a signature of the key's login key. No PIN: the finger is the proof.
#include "vkey/daemon/Dispatcher.h"
#include "vkey/protocol/LoginProof.h"

namespace vkey::daemon {

using namespace proto;

bool Dispatcher::loginProof(Reader& r, Writer& w, const Caller& caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::string named = r.str(kMaxIdentity);
  const std::vector<uint8_t> challenge = r.bytes(kLoginChallengeSize);
  if (!r.finish()) return false;
  // In the machine's daemon a user proves only itself; root (the login services) names
  // the user being logged in.
  std::string identity;
  if (!templateOwner(caller, named, identity)) {
    w.u32(kWinBioAccessDenied);
    return true;
  }
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  VirtualKey::LoginProof proof;
  const uint32_t code = key->ProveLogin(identity, challenge, &proof);
  w.u32(code);
  if (code == SAR_OK) {
    w.u32(proof.recordId);
    w.fixed(proof.r);
    w.fixed(proof.s);
  }
  return true;
}

bool Dispatcher::loginPublicKey(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  sm2::Scalar x{};
  sm2::Scalar y{};
  key->LoginPublicKey(&x, &y);
  w.u32(SAR_OK);
  w.fixed(x);
  w.fixed(y);
  return true;
}

}  // namespace vkey::daemon
