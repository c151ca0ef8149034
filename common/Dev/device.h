// CFPDev: the one session through which the tool drives the key.
//
// It owns the loaded device library, the connection to the first key listed and the
// key's application and container "DEFAULT". Every operation answers a 32-bit result
// code (0 = success; library codes pass through unchanged); nothing throws. The
// session has no lock: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Dev/DevCodes.h"
#include "common/SkfAbi/SkfApi.h"
#include "platform/base/Library.h"

class CFPDev {
 public:
  /// Loads "SKF.dll" from the program's folder (libSKF.so beside the program); when
  /// that folder cannot be found, nothing is loaded (FPDEV_LOAD_DLL_FAIL).
  CFPDev();
  /// Loads the device library from `libraryPath` ("X.dll" maps to "libX.so"). A path
  /// without a folder is refused rather than searched for.
  explicit CFPDev(const std::string& libraryPath);
  ~CFPDev();
  CFPDev(const CFPDev&) = delete;
  CFPDev& operator=(const CFPDev&) = delete;

  bool IsConnected() const { return connected_ != 0; }
  /// A name list the library reports as larger than 4 KiB gives SAR_INDATALENERR and
  /// leaves the session as it was, like any failed enumeration.
  ULONG Connect();
  /// The same with the key of that name (one of ListKeys()).
  ULONG ConnectTo(const std::string& name);
  /// The names of the plugged keys, in the library's order; FPDEV_NO_DEVICE when none.
  ULONG ListKeys(std::vector<std::string>& names);
  ULONG Disconnect();
  /// The name of the key the last Connect() chose, or null before any.
  const wchar_t* GetDevName() const { return hasDevName_ ? devName_.c_str() : nullptr; }

  ULONG GetPINInfo(bool& isDefault);
  /// The same, with the user PIN's tries: the most it allows and how many are left.
  ULONG GetPINInfo(bool& isDefault, ULONG& maxRetries, ULONG& remaining);
  /// PINs whose UTF-8 form with terminator exceeds 32 bytes are refused with
  /// SAR_PIN_LEN_RANGE before the library is called.
  ULONG VerifyPIN(std::wstring_view pin, ULONG& retryCount);
  /// Each PIN's UTF-8 form with terminator must fit 20 bytes, else SAR_PIN_LEN_RANGE.
  ULONG ChangePIN(std::wstring_view oldPin, std::wstring_view newPin, ULONG& retryCount);
  /// Sets a new user PIN with a full counter, allowed by the administrator PIN; the user
  /// PIN need not be locked. `retryCount` receives the administrator PIN's tries left.
  /// The same 20-byte bound as ChangePIN.
  ULONG UnblockPIN(std::wstring_view adminPin, std::wstring_view newUserPin, ULONG& retryCount);
  ULONG ExportPublicKey(ECCPUBLICKEYBLOB& blob);

  // Fingerprint operations. They do not check the session state: callers connect first.
  // A missing vendor entry answers SAR_NOTSUPPORTYETERR, except FP_GetInfo which
  // answers 0 and leaves `info` as it was.
  ULONG FP_GetInfo(FP_INFO& info);
  /// The smallest free identifier 0 to 9, or -1.
  int32_t FP_GetFreeId();
  /// Checks a proposed name against `info`'s records: 0 fine, -1 bad arguments, -2
  /// empty, -3 too long (30 UTF-8 bytes at most), -4 a stored fingerprint has it
  /// (ASCII letters compared without case). `nameOut` (32 bytes) receives the UTF-8.
  static int32_t FP_CheckName(const std::wstring& name, const FP_INFO* info, char* nameOut);
  ULONG FP_ToggleBind(ULONG uId, ULONG uAttr);
  ULONG FP_Register(FP_RECORD& record);
  ULONG FP_StopRegister(ULONG uId);
  /// 0, or FPDEV_FINGER_ON_SENSOR while a finger rests, or the library's error.
  ULONG FP_GetStatus();
  ULONG FP_Match(ULONG& value);

  // Mnemonic key pair in container "DEFAULT".
  /// On success `mnemonicOut` receives the words; on failure it is left untouched.
  ULONG Mnemonic_GenECCKeyPair(std::wstring& mnemonicOut, ECCPUBLICKEYBLOB& blob);
  ULONG Mnemonic_RecoverECCKeyPair(std::wstring_view mnemonic, ECCPUBLICKEYBLOB& blob);

  // Session keys, with the standard's functions only.
  /// Imports an SM4 key that `cipherBlob` (the standard's ECCCIPHERBLOB bytes) holds
  /// encrypted to the container's key pair, decrypts `size` bytes (whole blocks, ECB,
  /// no padding) from `in` to `out` with it, and closes the key. The key allows it only
  /// after the PIN or a bound fingerprint in this session.
  ULONG DecryptWithWrappedKey(const std::vector<uint8_t>& cipherBlob, const uint8_t* in, ULONG size,
                              uint8_t* out);

 private:
  ULONG CheckSession() const;
  void CloseHandles();

  platform::ModuleHandle library_;
  DEVHANDLE device_ = nullptr;
  PSKF_FUNCLIST funcList_ = nullptr;
  HAPPLICATION application_ = nullptr;
  HCONTAINER container_ = nullptr;
  ULONG connected_ = 0;
  std::wstring devName_;
  bool hasDevName_ = false;
};

/// A record's name for display: at most 32 bytes, stopping at the first zero, with
/// invalid UTF-8 replaced.
std::wstring FP_RecordName(const FP_RECORD& record);
