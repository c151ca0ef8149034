#include "vkey/core/Sm2Derivation.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>

#include <memory>

#include "common/Crypto/OpenSslOwners.h"
#include "common/Secrets/Wipe.h"

namespace vkey::sm2 {
namespace {

constexpr char kHmacKey[] = "SM2 seed";
// The loop ends with probability 1 - 2^-256 per round; a bound keeps it finite.
constexpr int kMaxRounds = 1000;

using ossl::Bn;
using ossl::Group;
using ossl::Point;
using Ctx = ossl::BnCtx;

Group Sm2Group() {
  return Group(EC_GROUP_new_by_curve_name(NID_sm2));
}

// n - 1 for the SM2 curve.
Bn OrderMinusOne(const EC_GROUP* group) {
  Bn limit(BN_dup(EC_GROUP_get0_order(group)));
  if (limit && !BN_sub_word(limit.get(), 1)) limit.reset();
  return limit;
}

}  // namespace

bool IsValidPrivateKey(const Scalar& privateKey) {
  Group group = Sm2Group();
  if (!group) return false;
  Bn limit = OrderMinusOne(group.get());
  Bn d(BN_bin2bn(privateKey.data(), privateKey.size(), nullptr));
  if (!limit || !d) return false;
  return !BN_is_zero(d.get()) && BN_cmp(d.get(), limit.get()) < 0;
}

bool DerivePrivateKey(std::span<const uint8_t> seed, Scalar* privateKey) {
  std::array<uint8_t, 64> data{};
  std::array<uint8_t, 64> mac{};
  std::span<const uint8_t> input = seed;
  bool ok = false;
  for (int round = 0; round < kMaxRounds; ++round) {
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha512(), kHmacKey, sizeof(kHmacKey) - 1, input.data(), input.size(), mac.data(),
              &macLen) ||
        macLen != mac.size()) {
      break;
    }
    std::copy(mac.begin(), mac.begin() + 32, privateKey->begin());
    if (IsValidPrivateKey(*privateKey)) {
      ok = true;
      break;
    }
    data = mac;
    input = data;
  }
  secrets::Wipe(data.data(), data.size());
  secrets::Wipe(mac.data(), mac.size());
  if (!ok) secrets::Wipe(privateKey->data(), privateKey->size());
  return ok;
}

bool PublicKey(const Scalar& privateKey, Scalar* x, Scalar* y) {
  Group group = Sm2Group();
  Ctx ctx(BN_CTX_new());
  if (!group || !ctx) return false;
  Bn d(BN_bin2bn(privateKey.data(), privateKey.size(), nullptr));
  Point point(EC_POINT_new(group.get()));
  Bn bx(BN_new());
  Bn by(BN_new());
  if (!d || !point || !bx || !by) return false;
  if (!EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, ctx.get())) return false;
  if (!EC_POINT_get_affine_coordinates(group.get(), point.get(), bx.get(), by.get(), ctx.get())) {
    return false;
  }
  return BN_bn2binpad(bx.get(), x->data(), x->size()) == 32 &&
         BN_bn2binpad(by.get(), y->data(), y->size()) == 32;
}

}  // namespace vkey::sm2
