// The process's security identity: its token and the user's SID. The user of uid u is
// the SID S-1-22-1-u. Handles are validated: a closed or made-up handle fails with
// ERROR_INVALID_HANDLE, never a crash. Failures set the thread's last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/LastError.h"
#include "platform/base/WinTypes.h"

namespace platform {

using HANDLE = void*;
using PSID = void*;
using BOOL = std::int32_t;

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_READ = 0x00020008;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;

enum TOKEN_INFORMATION_CLASS : std::uint32_t { TokenUser = 1 };

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};

// TokenUser's answer: the pointer leads to the SID, which is stored in the same
// buffer right after this structure.
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};

// The current process, as a pseudo-handle that needs no closing.
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle);
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         void* TokenInformation, DWORD TokenInformationLength, DWORD* ReturnLength);
// 0 for a SID that is not well formed.
DWORD GetLengthSid(PSID Sid);
BOOL CopySid(DWORD DestinationSidLength, PSID DestinationSid, PSID SourceSid);
BOOL CloseHandle(HANDLE Object);

// Closes a token handle when it leaves scope.
class TokenHandle {
 public:
  TokenHandle() = default;
  explicit TokenHandle(HANDLE handle) : handle_(handle) {}
  ~TokenHandle() { reset(); }
  TokenHandle(const TokenHandle&) = delete;
  TokenHandle& operator=(const TokenHandle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* receive() {
    reset();
    return &handle_;
  }
  void reset();

 private:
  HANDLE handle_ = nullptr;
};

// ---- SID helpers -------------------------------------------------------------------

// The binary SID S-1-22-1-uid (16 bytes).
std::size_t MakeUnixUserSid(std::uint32_t uid, std::uint8_t* out, std::size_t capacity);

// The text form "S-1-22-1-1000" of a binary SID of at most `size` bytes; empty when it
// is not well formed.
std::string SidToText(const void* sid, std::size_t size);

// The text of the process user's SID.
std::string CurrentUserSidText();

// ---- test seam ---------------------------------------------------------------------

enum class TokenCall { Open, Query };
// Makes the next calls of `call` fail with `error` (0 restores normal behaviour).
void SetTokenFailureForTest(TokenCall call, DWORD error);

}  // namespace platform
