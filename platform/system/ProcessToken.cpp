/*
 * Tells who the process runs as, through token handles and binary SIDs built from the Unix uid.
 * Opening records the uid and the requested access in a mutex-guarded table and hands out a
 * number; a query looks that number up and writes the SID into the caller's buffer; closing erases
 * the entry. A caller can query once without a buffer to learn the size and again to fill it.
 * Length, copy and text conversion all rely on one check of the SID's shape.
 */
#include "platform/system/ProcessToken.h"

#include "platform/base/LastError.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

constexpr std::uint8_t kSidRevision = 1;
constexpr std::size_t kSidHeaderBytes = 8;  // revision, count, 48-bit authority
constexpr std::size_t kMaxSubAuthorities = 15;
constexpr std::uint64_t kUnixUserAuthority = 22;
constexpr std::uint32_t kUnixUserKind = 1;

// A value no real handle takes: the process pseudo-handle.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Errors forced by the test seam, for all threads; 0 means none, and a set value stays until it is
// replaced.
std::atomic<DWORD> g_openFailure{0};
std::atomic<DWORD> g_queryFailure{0};

// A snapshot from the time of opening: a later change of the process's uid does not show in a
// token already open.
struct Token {
  std::uint32_t uid = 0;
  DWORD access = 0;
};

// Open tokens by handle value. A handle is a number, never dereferenced, so a stale
// or forged one is simply not found.
class TokenTable {
 public:
  // The first handles are 0x1000 and 0x1004, so they differ from null, which TokenHandle treats as
  // holding nothing.
  HANDLE add(const Token& token) {
    std::lock_guard lock(mutex_);
    const std::uintptr_t value = next_;
    next_ += 4;
    tokens_[value] = token;
    return reinterpret_cast<HANDLE>(value);
  }
  // Copies the entry out under the lock, so the caller can go on using it even if another thread
  // closes the handle.
  bool find(HANDLE handle, Token& token) {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == tokens_.end()) return false;
    token = it->second;
    return true;
  }
  bool remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    return tokens_.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
  }

 private:
  std::mutex mutex_;
  // Handle values climb and are not reused; multiples of 4 as the platform's are.
  std::uintptr_t next_ = 0x1000;
  std::unordered_map<std::uintptr_t, Token> tokens_;
};

TokenTable& Tokens() {
  static TokenTable* table = new TokenTable;  // outlives every static destructor
  return *table;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Size of a well-formed SID within `capacity` bytes, else 0.
std::size_t SidSize(const std::uint8_t* sid, std::size_t capacity) {
  // The capacity is checked before the first bytes are read. A count of 2 gives 8 + 4 * 2 = 16
  // bytes, so a capacity of 15 yields 0.
  if (!sid || capacity < kSidHeaderBytes || sid[0] != kSidRevision) return 0;
  const std::size_t count = sid[1];
  if (count > kMaxSubAuthorities) return 0;
  const std::size_t size = kSidHeaderBytes + 4 * count;
  return size <= capacity ? size : 0;
}

}  // namespace

HANDLE GetCurrentProcess() {
  return kCurrentProcess;
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) {
  if (!TokenHandle) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD error = g_openFailure.load()) return Fail(error);
  // Only the pseudo-handle is accepted. On any failure `*TokenHandle` is left untouched.
  if (ProcessHandle != kCurrentProcess) return Fail(ERROR_INVALID_HANDLE);
  *TokenHandle = Tokens().add({static_cast<std::uint32_t>(::getuid()), DesiredAccess});
  return 1;
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         void* TokenInformation, DWORD TokenInformationLength,
                         DWORD* ReturnLength) {
  Token token;
  if (!Tokens().find(TokenHandle, token)) return Fail(ERROR_INVALID_HANDLE);
  if (!ReturnLength) return Fail(ERROR_INVALID_PARAMETER);
  // Checked after the lookup, so an unknown handle still reports ERROR_INVALID_HANDLE while a
  // failure is forced.
  if (const DWORD error = g_queryFailure.load()) return Fail(error);
  if (TokenInformationClass != TokenUser) return Fail(ERROR_INVALID_PARAMETER);
  // Access is recorded at opening and enforced here. TOKEN_READ (0x00020008) contains the 0x0008
  // bit, so it passes as well.
  if ((token.access & TOKEN_QUERY) == 0) return Fail(ERROR_ACCESS_DENIED);

  std::uint8_t sid[kSidHeaderBytes + 8];
  const std::size_t sidSize = MakeUnixUserSid(token.uid, sid, sizeof(sid));
  // Reported before the buffer is checked, so a call that fails for lack of room still tells the
  // size. With 8-byte pointers it is 16 + 16 = 32.
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sidSize);
  *ReturnLength = needed;
  if (!TokenInformation || TokenInformationLength < needed) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* bytes = static_cast<std::uint8_t*>(TokenInformation);
  std::memcpy(bytes + sizeof(TOKEN_USER), sid, sidSize);
  TOKEN_USER user{};
  // Points into the caller's own buffer, so it is valid only while that buffer lives, and a byte
  // copy of the buffer still points at the old one.
  user.User.Sid = bytes + sizeof(TOKEN_USER);
  user.User.Attributes = 0;
  std::memcpy(bytes, &user, sizeof(user));
  return 1;
}

// No buffer length is passed, so the caller must vouch that the memory holds a SID. Null gives 0,
// and the last error is not set here.
DWORD GetLengthSid(PSID Sid) {
  // A SID's own count says how long it is; 8 + 4 * 15 bytes at most.
  return static_cast<DWORD>(
      SidSize(static_cast<const std::uint8_t*>(Sid), kSidHeaderBytes + 4 * kMaxSubAuthorities));
}

BOOL CopySid(DWORD DestinationSidLength, PSID DestinationSid, PSID SourceSid) {
  const DWORD size = GetLengthSid(SourceSid);
  if (size == 0 || !DestinationSid) return Fail(ERROR_INVALID_PARAMETER);
  if (DestinationSidLength < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // memmove, so source and destination may overlap.
  std::memmove(DestinationSid, SourceSid, size);
  return 1;
}

BOOL CloseHandle(HANDLE Object) {
  if (Object == kCurrentProcess) return 1;
  return Tokens().remove(Object) ? 1 : Fail(ERROR_INVALID_HANDLE);
}

// Clearing the handle keeps a second reset, or the destructor after one, from closing it again.
void TokenHandle::reset() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

std::size_t MakeUnixUserSid(std::uint32_t uid, std::uint8_t* out, std::size_t capacity) {
  constexpr std::size_t kSize = kSidHeaderBytes + 8;
  if (!out || capacity < kSize) return 0;
  out[0] = kSidRevision;
  out[1] = 2;
  for (int i = 0; i < 6; ++i) {
    // The authority is stored with its highest byte first: 22 becomes 00 00 00 00 00 16 in hex.
    out[2 + i] = static_cast<std::uint8_t>(kUnixUserAuthority >> (8 * (5 - i)));
  }
  const std::uint32_t subs[2] = {kUnixUserKind, uid};
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 4; ++i) {
      // Sub-authorities are stored the other way round, lowest byte first: uid 1000 (0x3E8)
      // becomes E8 03 00 00.
      out[kSidHeaderBytes + 4 * s + i] = static_cast<std::uint8_t>(subs[s] >> (8 * i));
    }
  }
  return kSize;
}

std::string SidToText(const void* sid, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(sid);
  if (SidSize(bytes, size) == 0) return {};
  std::uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = authority << 8 | bytes[2 + i];
  std::string text = "S-" + std::to_string(bytes[0]) + "-" + std::to_string(authority);
  for (std::size_t s = 0; s < bytes[1]; ++s) {
    const std::uint8_t* p = bytes + kSidHeaderBytes + 4 * s;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot turn
    // the value negative.
    const std::uint32_t value =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    text += "-" + std::to_string(value);
  }
  return text;
}

// Reads the uid directly without opening a token, so failures forced for tests do not affect it.
std::string CurrentUserSidText() {
  std::uint8_t sid[kSidHeaderBytes + 8];
  const std::size_t size =
      MakeUnixUserSid(static_cast<std::uint32_t>(::getuid()), sid, sizeof(sid));
  return SidToText(sid, size);
}

void SetTokenFailureForTest(TokenCall call, DWORD error) {
  (call == TokenCall::Open ? g_openFailure : g_queryFailure).store(error);
}

}  // namespace platform
