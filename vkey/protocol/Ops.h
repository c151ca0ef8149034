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
#include <iterator>

namespace vkey::proto {

// Every operation of the protocol, once: X(name, number, side, family).
//
// The number is what travels in a frame and never changes; a retired number is never
// given again (11 was a PIN check that made no login). The side is the socket that
// serves the op: Token (what programs use), Control (the fingers, the plug, making and
// resetting keys) or Both. The family is who answers it in the daemon: the key's device
// access (Device), the token's own functions (Token, TokenOps.h; objects such as
// logins, device sessions, keys and hashes are u64 ids that belong to the asking
// process), or the event stream (Stream: after Subscribe is answered, the daemon sends
// only Event frames).
//
// The enum, the known-op check, the socket split and the daemon's dispatch are made
// from this list.
#define VKEY_PROTOCOL_OPS(X)                                                                       \
  /* Keys and device access. Per-key ops address the key by serial. */                             \
  X(ListKeys, 1, Token, Device)         /* -> u32 count, KeyInfo... */                             \
  X(ResolveKey, 2, Token, Device)       /* str name (serial or device-interface name)              \
                                           -> str serial */                                        \
  X(GetPinInfo, 10, Token, Device)      /* serial -> u32 max, u32 remaining, bool isDefault */     \
  X(ChangePin, 12, Token, Device)       /* serial, str old, str new -> u32 remaining */            \
  X(ExportPublicKey, 20, Token, Device) /* serial -> 64 bytes X||Y */                              \
  X(GenKeyPair, 21, Token, Device)      /* serial, id login -> 64 bytes X||Y, str words */         \
  X(RecoverKeyPair, 22, Token, Device)  /* serial, str words, id login -> 64 bytes X||Y */         \
  X(FpGetInfo, 30, Token, Device)       /* serial -> FpInfo */                                     \
  X(FpSetAttr, 31, Token, Device)       /* serial, u32 id, u32 attr, id login */                   \
  X(FpRegister, 32, Token, Device)      /* serial, u32 id, str name, u32 attr, id login            \
                                           (waits ~250 ms for a touch) */                          \
  X(FpStopRegister, 33, Token, Device)  /* serial, u32 id */                                       \
  X(FpGetStatus, 34, Token, Device)     /* serial -> u32 status (waits ~20 ms for a change) */     \
  X(FpMatch, 35, Token, Device)         /* serial -> u32 matched id (waits ~250 ms) */             \
  /* Biometric-framework side of the sensor (units are plugged keys). */                           \
  X(ListUnits, 40, Token, Device)       /* -> u32 count, UnitInfo... */                            \
  X(EnrollBegin, 41, Token, Device)     /* serial, str identity, u8 subFactor                      \
                                           (needs a login of the caller) */                        \
  X(EnrollCapture, 42, Token, Device)   /* serial -> u32 rejectDetail (waits ~250 ms;              \
                                           code may be MORE_DATA) */                               \
  X(EnrollCommit, 43, Token, Device)    /* serial (needs a login of the caller) */                 \
  X(EnrollDiscard, 44, Token, Device)   /* serial */                                               \
  X(Cancel, 45, Token, Device)          /* serial */                                               \
  X(EnumEnrollments, 46, Token, Device) /* serial, str identity -> u32 count, u8 subFactor */      \
  X(DeleteTemplate, 47, Token, Device)  /* serial, str identity, u8 subFactor (0xFF = any;         \
                                           needs a login) */                                       \
  X(ControlUnit, 48, Token, Device)     /* serial, bytes command -> bytes response                 \
                                           (0x72, 0x76: need a login) */                           \
  /* Driving the key by hand. Status is served on both sides; the token side leaves                \
     the resting finger out. */                                                                    \
  X(Status, 60, Both, Device)       /* -> u32 count, KeyStatus... */                               \
  X(CreateKey, 61, Control, Device) /* u16 vid, u32 enrollCount, u32 captureCount                  \
                                       -> str serial */                                            \
  X(Plug, 62, Control, Device)      /* serial */                                                   \
  X(Unplug, 63, Control, Device)    /* serial */                                                   \
  X(Reset, 64, Control, Device)     /* serial */                                                   \
  X(Touch, 65, Control, Device)     /* serial ("" = first plugged key), str finger,                \
                                       bool bad */                                                 \
  X(Lift, 66, Control, Device)      /* serial ("" = first plugged key) */                          \
  X(Subscribe, 70, Token, Stream)                                                                  \
  X(Event, 71, Token, Stream) /* DeviceEvent */                                                    \
  /* A token's own functions. */                                                                   \
  X(TokenLogin, 100, Token, Token)            /* serial, str pin -> u32 remaining, id login */     \
  X(TokenMatchLogin, 101, Token, Token)       /* serial -> u32 matched finger id, id login */      \
  X(TokenRelease, 102, Token, Token)          /* id (any object) */                                \
  X(TokenSign, 103, Token, Token)             /* id login, bytes digest -> 32 r, 32 s */           \
  X(TokenImportSessionKey, 104, Token, Token) /* id login, u32 alg, bytes blob -> id key */        \
  X(TokenSetSymmKey, 105, Token, Token)       /* serial, u32 alg, bytes key -> id key */           \
  X(TokenCipherInit, 106, Token, Token)       /* id key, bool decrypt, bytes iv, u32 padding */    \
  X(TokenCipher, 107, Token, Token)     /* id key, bool decrypt, u8 step, bytes in, u32 room,      \
                                           bool sizeOnly -> u32 outLen, bytes out */               \
  X(TokenDigestInit, 108, Token, Token) /* serial, u32 alg, bool withZ, 64 bytes X||Y,             \
                                           bytes id -> id hash */                                  \
  X(TokenDigest, 109, Token, Token)     /* id hash, u8 step, bytes in                              \
                                           -> bytes digest (when finishing) */                     \
  X(TokenOpenDevice, 110, Token, Token) /* serial -> id device */                                  \
  X(TokenRandom, 111, Token, Token)     /* id device, u32 length -> bytes */                       \
  X(TokenDevAuth, 112, Token, Token)    /* id device, bytes cryptogram */                          \
  X(TokenChangeDevAuthKey, 113, Token, Token) /* id device, bytes key */                           \
  X(TokenLock, 114, Token, Token)             /* id device, u32 wait ms */                         \
  X(TokenUnlock, 115, Token, Token)           /* id device */                                      \
  X(TokenDevInfo, 116, Token, Token)          /* serial -> str label, u32 total, u32 free */       \
  X(TokenSetLabel, 117, Token, Token)         /* serial, str label, id login */                    \
  X(TokenVerify, 118, Token, Token)           /* 64 bytes X||Y, bytes digest, 32 r, 32 s */        \
  X(TokenEncrypt, 119, Token, Token)       /* 64 bytes X||Y, bytes plain -> bytes ECCCIPHERBLOB */ \
  X(TokenContainerType, 120, Token, Token) /* serial -> u32 type */                                \
  /* The administrator PIN of the key's application; remaining counts its own tries. */            \
  X(GetAdminPinInfo, 130, Token, Device) /* serial -> u32 max, u32 remaining, bool isDefault */    \
  X(VerifyAdminPin, 131, Token, Device)  /* serial, str pin -> u32 remaining */                    \
  X(ChangeAdminPin, 132, Token, Device)  /* serial, str old, str new -> u32 remaining */           \
  X(UnblockPin, 133, Token, Device)      /* serial, str adminPin, str newUserPin                   \
                                            -> u32 remaining */                                    \
  /* Which daemon answers, and on which of its sockets. */                                         \
  X(Hello, 140, Both, Device) /* -> u8 DaemonMode, u8 SocketSide */                                \
  /* Logging a user in with a login fingerprint (LoginProof.h); no PIN: the finger is              \
     the proof. The identity is the caller's own in the machine's daemon (root names               \
     anyone; "" = the caller). */                                                                  \
  X(LoginProof, 150, Token, Device)     /* serial, str identity, bytes challenge (32)              \
                                           -> u32 record id, 32 r, 32 s (waits ~250 ms) */         \
  X(LoginPublicKey, 151, Token, Device) /* serial -> 64 bytes X||Y of the key's login key */

enum class Op : uint16_t {
  Invalid = 0,
#define VKEY_OP_ENUM(name, number, side, family) name = number,
  VKEY_PROTOCOL_OPS(VKEY_OP_ENUM)
#undef VKEY_OP_ENUM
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

// Which sockets serve an op (the side column of the list).
enum class OpSides : uint8_t { Token, Control, Both };

// An op's row of the list; nullptr for a number that names no op.
struct OpInfo {
  Op op;
  OpSides sides;
};

inline constexpr OpInfo kOps[] = {
#define VKEY_OP_INFO(name, number, side, family) {Op::name, OpSides::side},
    VKEY_PROTOCOL_OPS(VKEY_OP_INFO)
#undef VKEY_OP_INFO
};

// The op's place in kOps, or -1 for a number no op has. Constant expressions compare
// indexes rather than pointers into kOps: GCC does not fold such a pointer's comparison
// with null in a build with the undefined-behaviour sanitizer.
constexpr int opIndex(uint16_t v) {
  for (size_t i = 0; i < std::size(kOps); ++i) {
    if (static_cast<uint16_t>(kOps[i].op) == v) return static_cast<int>(i);
  }
  return -1;
}

constexpr const OpInfo* findOp(uint16_t v) {
  const int i = opIndex(v);
  return i < 0 ? nullptr : &kOps[i];
}

constexpr bool isKnownOp(uint16_t v) {
  return opIndex(v) >= 0;
}

// Ops that only the control side serves.
constexpr bool isControlOp(Op op) {
  const int i = opIndex(static_cast<uint16_t>(op));
  return i >= 0 && kOps[i].sides == OpSides::Control;
}

// Whether a socket of that side serves the op at all.
constexpr bool isServedOn(Op op, SocketSide side) {
  const int i = opIndex(static_cast<uint16_t>(op));
  if (i < 0) return false;
  switch (kOps[i].sides) {
    case OpSides::Both:
      return true;
    case OpSides::Control:
      return side == SocketSide::Control;
    case OpSides::Token:
      return side == SocketSide::Token;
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
