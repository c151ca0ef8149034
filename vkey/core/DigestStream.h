// A hash computed in steps: SM3 (optionally preceded by a signer's Z value), SHA-1 or
// SHA-256.
#ifndef VKEY_CORE_DIGESTSTREAM_H
#define VKEY_CORE_DIGESTSTREAM_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vkey {

enum class DigestAlgorithm { Sm3, Sha1, Sha256 };

struct DigestCtxFree {
  void operator()(void* ctx) const;
};

class DigestStream {
 public:
  // prefix is hashed first (the Z value for a signer's SM3); may be empty.
  static std::unique_ptr<DigestStream> Start(DigestAlgorithm algorithm,
                                             std::span<const uint8_t> prefix);
  bool Update(std::span<const uint8_t> data);
  // The digest; the stream is finished afterwards.
  bool Final(std::vector<uint8_t>* digest);

 private:
  DigestStream() = default;
  std::unique_ptr<void, DigestCtxFree> ctx_;
};

}  // namespace vkey

#endif  // VKEY_CORE_DIGESTSTREAM_H
