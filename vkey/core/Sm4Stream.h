// SM4 in ECB or CBC mode as a stream of updates, for the key's session keys.
#ifndef VKEY_CORE_SM4STREAM_H
#define VKEY_CORE_SM4STREAM_H

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vkey {

inline constexpr size_t kSm4KeyBytes = 16;
inline constexpr size_t kSm4BlockBytes = 16;

enum class Sm4Mode { Ecb, Cbc };

struct Sm4CtxFree {
  void operator()(void* ctx) const;
};

// One encryption or decryption under one key. Copyable, so a caller can run a step on
// a copy and keep it only when the output fits the caller's buffer.
class Sm4Stream {
 public:
  enum class Result { Ok, Failed, BadLength, BadPadding };

  // iv is used in CBC mode only and must then be 16 bytes. padding: PKCS#5 (PKCS#7 on
  // 16-byte blocks); without it the total length must be a multiple of 16.
  static std::unique_ptr<Sm4Stream> Start(bool encrypt, Sm4Mode mode, std::span<const uint8_t> key,
                                          std::span<const uint8_t> iv, bool padding);
  std::unique_ptr<Sm4Stream> Copy() const;

  // Appends the output of this step to out.
  Result Update(std::span<const uint8_t> in, std::vector<uint8_t>* out);
  Result Final(std::vector<uint8_t>* out);

  bool encrypting() const { return encrypt_; }

 private:
  Sm4Stream() = default;
  std::unique_ptr<void, Sm4CtxFree> ctx_;
  bool encrypt_ = true;
  bool padding_ = false;
  uint64_t total_ = 0;  // input bytes so far
};

}  // namespace vkey

#endif  // VKEY_CORE_SM4STREAM_H
