/*
 * Verifies an SM2 signature over a login proof with OpenSSL. The raw key point becomes an EVP key,
 * the raw r and s become a DER signature, and the message is rebuilt from the caller's own values,
 * so a proof made for other values does not verify. Any OpenSSL failure on the way ends in false,
 * the same answer as a wrong signature.
 */
#include "MorvaneToolForWBF/pam/ProofCheck.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

#include "common/Crypto/OpenSslOwners.h"
#include "vkey/protocol/LoginProof.h"

namespace pam_morvane {
namespace {

using ossl::MdCtx;
using ossl::ParamBld;
using ossl::Params;
using ossl::Pkey;
using ossl::PkeyCtx;
using ossl::Sig;

Pkey PublicKey(const LoginPublicKey& point) {
  ParamBld bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                        point.size())) {
    return nullptr;
  }
  // The builder keeps only a reference to the point's bytes until this call copies them, so point
  // must stay alive up to here.
  Params params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return nullptr;
  }
  return Pkey(key);
}

// The DER signature OpenSSL verifies.
std::vector<uint8_t> SignatureDer(const std::array<uint8_t, 32>& r,
                                  const std::array<uint8_t, 32>& s) {
  Sig sig(ECDSA_SIG_new());
  // The numbers are big-endian and have no owner until ECDSA_SIG_set0 succeeds; after that sig
  // frees them. On the failure path they are freed here, where BN_free accepts null.
  BIGNUM* rn = BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr);
  BIGNUM* sn = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
  if (!sig || !rn || !sn || ECDSA_SIG_set0(sig.get(), rn, sn) != 1) {
    BN_free(rn);
    BN_free(sn);
    return {};
  }
  // The first call only measures. The size varies: an r and s that both have the top bit set take
  // 33 bytes each, so 2 + 2 * (2 + 33) = 72 in all.
  const int size = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (size <= 0) return {};
  std::vector<uint8_t> der(static_cast<size_t>(size));
  // i2d_ECDSA_SIG advances the pointer it is given, hence a copy of der.data().
  uint8_t* out = der.data();
  if (i2d_ECDSA_SIG(sig.get(), &out) != size) return {};
  return der;
}

}  // namespace

bool VerifyLoginProof(const LoginPublicKey& key, std::span<const uint8_t> challenge,
                      std::string_view identity, uint32_t recordId, std::string_view serial,
                      const std::array<uint8_t, 32>& r, const std::array<uint8_t, 32>& s) {
  Pkey pkey = PublicKey(key);
  const std::vector<uint8_t> der = SignatureDer(r, s);
  if (!pkey || der.empty()) return false;
  const std::vector<uint8_t> message =
      vkey::proto::loginProofMessage(challenge, identity, recordId, serial);
  // The digest context borrows pctx (it does not free it), so pctx outlives it.
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  MdCtx md(EVP_MD_CTX_new());
  if (!md || !pctx) return false;
  const auto id = vkey::proto::kLoginSignerId;
  // The signer id is hashed into Z ahead of the message, so it must be set before verification
  // starts and must equal the id used when signing.
  if (EVP_PKEY_CTX_set1_id(pctx.get(), id.data(), id.size()) <= 0) return false;
  EVP_MD_CTX_set_pkey_ctx(md.get(), pctx.get());
  if (EVP_DigestVerifyInit(md.get(), nullptr, EVP_sm3(), nullptr, pkey.get()) != 1) return false;
  // Only 1 means verified; 0 is a mismatch and a negative value an error, so a plain truth test
  // would accept errors.
  return EVP_DigestVerify(md.get(), der.data(), der.size(), message.data(), message.size()) == 1;
}

}  // namespace pam_morvane
