#include "vkey/core/DigestStream.h"

#include <openssl/evp.h>

namespace vkey {

namespace {

EVP_MD_CTX* Raw(const std::unique_ptr<void, DigestCtxFree>& ctx) {
  return static_cast<EVP_MD_CTX*>(ctx.get());
}

const EVP_MD* MdOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Sm3:
      return EVP_sm3();
    case DigestAlgorithm::Sha1:
      return EVP_sha1();
    case DigestAlgorithm::Sha256:
      return EVP_sha256();
  }
  return nullptr;
}

}  // namespace

void DigestCtxFree::operator()(void* ctx) const {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx));
}

std::unique_ptr<DigestStream> DigestStream::Start(DigestAlgorithm algorithm,
                                                  std::span<const uint8_t> prefix) {
  std::unique_ptr<DigestStream> s(new DigestStream);
  s->ctx_.reset(EVP_MD_CTX_new());
  if (!s->ctx_ || EVP_DigestInit_ex(Raw(s->ctx_), MdOf(algorithm), nullptr) != 1) return nullptr;
  if (!prefix.empty() && !s->Update(prefix)) return nullptr;
  return s;
}

bool DigestStream::Update(std::span<const uint8_t> data) {
  return EVP_DigestUpdate(Raw(ctx_), data.data(), data.size()) == 1;
}

bool DigestStream::Final(std::vector<uint8_t>* digest) {
  digest->assign(EVP_MAX_MD_SIZE, 0);
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(Raw(ctx_), digest->data(), &len) != 1) return false;
  digest->resize(len);
  return true;
}

}  // namespace vkey
