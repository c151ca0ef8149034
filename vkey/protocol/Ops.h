// Operations of the key protocol and the bounds of their fields.
//
// Every response payload starts with a u32 result code (0 = success, otherwise a
// device-library code); the fields after it are listed per op below.
//
// Ops that change or reveal the owner's assets carry the login (TokenLogin,
// TokenMatchLogin) of the caller's application, or, for the biometric-framework ops,
// need the caller to hold a login on that key; otherwise the key answers
// SAR_USER_NOT_LOGGED_IN and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkey::proto {

enum class Op : uint16_t {
  Invalid = 0,
  // Keys and device access. Per-key ops address the key by serial.
  ListKeys = 1,          // -> u32 count, KeyInfo...
  ResolveKey = 2,        // str name (serial or device-interface name) -> str serial
  GetPinInfo = 10,       // serial -> u32 max, u32 remaining, bool isDefault
  VerifyPin = 11,        // serial, str pin -> u32 remaining
  ChangePin = 12,        // serial, str old, str new -> u32 remaining
  ExportPublicKey = 20,  // serial -> 64 bytes X||Y
  GenKeyPair = 21,       // serial, id login -> 64 bytes X||Y, str words
  RecoverKeyPair = 22,   // serial, str words, id login -> 64 bytes X||Y
  FpGetInfo = 30,        // serial -> FpInfo
  FpSetAttr = 31,        // serial, u32 id, u32 attr, id login
  FpRegister = 32,       // serial, u32 id, str name, u32 attr, id login (waits ~250 ms for a touch)
  FpStopRegister = 33,   // serial, u32 id
  FpGetStatus = 34,      // serial -> u32 status (waits ~20 ms for a change)
  FpMatch = 35,          // serial -> u32 matched id (waits ~250 ms for a touch)
  // Biometric-framework side of the sensor (units are plugged keys).
  ListUnits = 40,        // -> u32 count, UnitInfo...
  EnrollBegin = 41,      // serial, str identity, u8 subFactor (needs a login of the caller)
  EnrollCapture = 42,    // serial -> u32 rejectDetail (waits ~250 ms; code may be MORE_DATA)
  EnrollCommit = 43,     // serial (needs a login of the caller)
  EnrollDiscard = 44,    // serial
  Cancel = 45,           // serial
  EnumEnrollments = 46,  // serial, str identity -> u32 count, u8 subFactor...
  DeleteTemplate = 47,   // serial, str identity, u8 subFactor (0xFF = any; needs a login)
  ControlUnit = 48,      // serial, bytes command -> bytes response (0x72, 0x76: need a login)
  // Driving the key by hand.
  Status = 60,     // -> u32 count, KeyStatus...
  CreateKey = 61,  // u16 vid, u32 enrollCount, u32 captureCount -> str serial
  Plug = 62,       // serial
  Unplug = 63,     // serial
  Reset = 64,      // serial
  Touch = 65,      // serial ("" = first plugged key), str finger, bool bad
  Lift = 66,       // serial ("" = first plugged key)
  // Event stream: after Subscribe is answered, the daemon sends only Event frames.
  Subscribe = 70,
  Event = 71,  // DeviceEvent
  // A token's own functions (TokenOps.h). Objects (logins, device sessions, keys,
  // hashes) are u64 ids that belong to the asking process.
  TokenLogin = 100,             // serial, str pin -> u32 remaining, id login
  TokenMatchLogin = 101,        // serial -> u32 matched finger id, id login
  TokenRelease = 102,           // id (any object)
  TokenSign = 103,              // id login, bytes digest -> 32 r, 32 s
  TokenImportSessionKey = 104,  // id login, u32 alg, bytes blob -> id key
  TokenSetSymmKey = 105,        // serial, u32 alg, bytes key -> id key
  TokenCipherInit = 106,        // id key, bool decrypt, bytes iv, u32 padding
  TokenCipher = 107,            // id key, bool decrypt, u8 step, bytes in, u32 room, bool sizeOnly
                                //   -> u32 outLen, bytes out
  TokenDigestInit = 108,        // serial, u32 alg, bool withZ, 64 bytes X||Y, bytes id -> id hash
  TokenDigest = 109,            // id hash, u8 step, bytes in -> bytes digest (when finishing)
  TokenOpenDevice = 110,        // serial -> id device
  TokenRandom = 111,            // id device, u32 length -> bytes
  TokenDevAuth = 112,           // id device, bytes cryptogram
  TokenChangeDevAuthKey = 113,  // id device, bytes key
  TokenLock = 114,              // id device, u32 wait ms
  TokenUnlock = 115,            // id device
  TokenDevInfo = 116,           // serial -> str label, u32 total, u32 free
  TokenSetLabel = 117,          // serial, str label, id login
  TokenVerify = 118,            // 64 bytes X||Y, bytes digest, 32 r, 32 s
  TokenEncrypt = 119,           // 64 bytes X||Y, bytes plain -> bytes ECCCIPHERBLOB
  TokenContainerType = 120,     // serial -> u32 type
  // The administrator PIN of the key's application; remaining counts its own tries.
  GetAdminPinInfo = 130,  // serial -> u32 max, u32 remaining, bool isDefault
  VerifyAdminPin = 131,   // serial, str pin -> u32 remaining
  ChangeAdminPin = 132,   // serial, str old, str new -> u32 remaining
  UnblockPin = 133,       // serial, str adminPin, str newUserPin -> u32 remaining
  // Which daemon answers, and on which of its sockets.
  Hello = 140,  // -> u8 DaemonMode, u8 SocketSide
  // Logging a user in with a login fingerprint (LoginProof.h); no PIN: the finger is
  // the proof. The identity is the caller's own in the machine's daemon (root names
  // anyone; "" = the caller).
  LoginProof = 150,      // serial, str identity, bytes challenge (32) -> u32 record id, 32 r, 32 s
                         //   (waits ~250 ms for a touch)
  LoginPublicKey = 151,  // serial -> 64 bytes X||Y of the key's login key
};

// A daemon serves the keys of one user (its own), or of the whole machine.
enum class DaemonMode : uint8_t { User = 0, Machine = 1 };
// The token side is what programs use; the control side moves the fingers and the
// plug, makes and resets keys, and shows the finger resting on the sensor.
enum class SocketSide : uint8_t { Token = 0, Control = 1 };

// The answer to an op that the socket it came on does not serve: control ops on the
// token socket, token ops on the control socket. Outside every code space the key
// answers with.
inline constexpr uint32_t kNotOnThisSocket = 0xE0000002u;

// Ops that only the control side serves. Status is served on both sides; the token
// side leaves the resting finger out.
inline bool isControlOp(Op op) {
  switch (op) {
    case Op::CreateKey:
    case Op::Plug:
    case Op::Unplug:
    case Op::Reset:
    case Op::Touch:
    case Op::Lift:
      return true;
    default:
      return false;
  }
}

inline bool isKnownOp(uint16_t v) {
  switch (static_cast<Op>(v)) {
    case Op::ListKeys:
    case Op::ResolveKey:
    case Op::GetPinInfo:
    case Op::VerifyPin:
    case Op::ChangePin:
    case Op::ExportPublicKey:
    case Op::GenKeyPair:
    case Op::RecoverKeyPair:
    case Op::FpGetInfo:
    case Op::FpSetAttr:
    case Op::FpRegister:
    case Op::FpStopRegister:
    case Op::FpGetStatus:
    case Op::FpMatch:
    case Op::ListUnits:
    case Op::EnrollBegin:
    case Op::EnrollCapture:
    case Op::EnrollCommit:
    case Op::EnrollDiscard:
    case Op::Cancel:
    case Op::EnumEnrollments:
    case Op::DeleteTemplate:
    case Op::ControlUnit:
    case Op::Status:
    case Op::CreateKey:
    case Op::Plug:
    case Op::Unplug:
    case Op::Reset:
    case Op::Touch:
    case Op::Lift:
    case Op::Subscribe:
    case Op::Event:
    case Op::TokenLogin:
    case Op::TokenMatchLogin:
    case Op::TokenRelease:
    case Op::TokenSign:
    case Op::TokenImportSessionKey:
    case Op::TokenSetSymmKey:
    case Op::TokenCipherInit:
    case Op::TokenCipher:
    case Op::TokenDigestInit:
    case Op::TokenDigest:
    case Op::TokenOpenDevice:
    case Op::TokenRandom:
    case Op::TokenDevAuth:
    case Op::TokenChangeDevAuthKey:
    case Op::TokenLock:
    case Op::TokenUnlock:
    case Op::TokenDevInfo:
    case Op::TokenSetLabel:
    case Op::TokenVerify:
    case Op::TokenEncrypt:
    case Op::TokenContainerType:
    case Op::GetAdminPinInfo:
    case Op::VerifyAdminPin:
    case Op::ChangeAdminPin:
    case Op::UnblockPin:
    case Op::Hello:
    case Op::LoginProof:
    case Op::LoginPublicKey:
      return true;
    case Op::Invalid:
      break;
  }
  return false;
}

// Field bounds, checked on decode.
inline constexpr size_t kMaxSerial = 32;
inline constexpr size_t kMaxDeviceName = 256;
inline constexpr size_t kMaxPin = 64;
inline constexpr size_t kMaxMnemonic = 1024;
inline constexpr size_t kMaxRecordName = 32;
inline constexpr size_t kMaxFinger = 64;
inline constexpr size_t kMaxIdentity = 128;
inline constexpr size_t kMaxFingerprintText = 64;
inline constexpr uint32_t kMaxKeys = 64;
inline constexpr uint32_t kMaxRecords = 16;
inline constexpr size_t kControlFrameSize = 512;
inline constexpr size_t kPublicKeySize = 64;

}  // namespace vkey::proto
