#include "vkey/core/Sm4Stream.h"

#include <openssl/evp.h>

#include <climits>

namespace vkey {

namespace {

EVP_CIPHER_CTX* Raw(const std::unique_ptr<void, Sm4CtxFree>& ctx) {
  return static_cast<EVP_CIPHER_CTX*>(ctx.get());
}

}  // namespace

void Sm4CtxFree::operator()(void* ctx) const {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx));
}

std::unique_ptr<Sm4Stream> Sm4Stream::Start(bool encrypt, Sm4Mode mode,
                                            std::span<const uint8_t> key,
                                            std::span<const uint8_t> iv, bool padding) {
  if (key.size() != kSm4KeyBytes) return nullptr;
  if (mode == Sm4Mode::Cbc && iv.size() != kSm4BlockBytes) return nullptr;
  std::unique_ptr<Sm4Stream> s(new Sm4Stream);
  s->ctx_.reset(EVP_CIPHER_CTX_new());
  if (!s->ctx_) return nullptr;
  const EVP_CIPHER* cipher = mode == Sm4Mode::Ecb ? EVP_sm4_ecb() : EVP_sm4_cbc();
  if (EVP_CipherInit_ex(Raw(s->ctx_), cipher, nullptr, key.data(),
                        mode == Sm4Mode::Cbc ? iv.data() : nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(Raw(s->ctx_), padding ? 1 : 0) != 1) {
    return nullptr;
  }
  s->encrypt_ = encrypt;
  s->padding_ = padding;
  return s;
}

std::unique_ptr<Sm4Stream> Sm4Stream::Copy() const {
  std::unique_ptr<Sm4Stream> s(new Sm4Stream);
  s->ctx_.reset(EVP_CIPHER_CTX_new());
  if (!s->ctx_ || EVP_CIPHER_CTX_copy(Raw(s->ctx_), Raw(ctx_)) != 1) return nullptr;
  s->encrypt_ = encrypt_;
  s->padding_ = padding_;
  s->total_ = total_;
  return s;
}

Sm4Stream::Result Sm4Stream::Update(std::span<const uint8_t> in, std::vector<uint8_t>* out) {
  if (in.size() > INT_MAX - kSm4BlockBytes) return Result::BadLength;
  const size_t start = out->size();
  out->resize(start + in.size() + kSm4BlockBytes);
  int written = 0;
  if (EVP_CipherUpdate(Raw(ctx_), out->data() + start, &written, in.data(),
                       static_cast<int>(in.size())) != 1) {
    out->resize(start);
    return Result::Failed;
  }
  out->resize(start + static_cast<size_t>(written));
  total_ += in.size();
  return Result::Ok;
}

Sm4Stream::Result Sm4Stream::Final(std::vector<uint8_t>* out) {
  // Without padding every mode needs whole blocks; decrypting always does.
  if ((!padding_ || !encrypt_) && total_ % kSm4BlockBytes != 0) return Result::BadLength;
  if (!encrypt_ && padding_ && total_ == 0) return Result::BadLength;
  const size_t start = out->size();
  out->resize(start + kSm4BlockBytes);
  int written = 0;
  if (EVP_CipherFinal_ex(Raw(ctx_), out->data() + start, &written) != 1) {
    out->resize(start);
    return encrypt_ ? Result::Failed : Result::BadPadding;
  }
  out->resize(start + static_cast<size_t>(written));
  return Result::Ok;
}

}  // namespace vkey
