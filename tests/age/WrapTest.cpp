// Wrapping on the host: what the plugin writes decrypts with OpenSSL and a test key,
// and what OpenSSL writes becomes the standard's cipher blob that the key imports.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>

#include "MorvaneToolForWBF/age/HostWrap.h"
#include "MorvaneToolForWBF/age/Sm2Stanza.h"

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

struct TestKey {
  Pkey key{EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2")};

  core::CompressedPoint Point() const {
    uint8_t encoded[65];
    size_t length = 0;
    EXPECT_EQ(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded,
                                              sizeof encoded, &length),
              1);
    EXPECT_EQ(length, 65u);
    core::CompressedPoint point{};
    point[0] = (encoded[64] & 1) ? 0x03 : 0x02;
    std::copy(encoded + 1, encoded + 33, point.begin() + 1);
    return point;
  }

  std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain) const {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t length = 0;
    EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
    EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, plain.data(), plain.size()), 1);
    std::vector<uint8_t> out(length);
    EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, plain.data(), plain.size()), 1);
    out.resize(length);
    return out;
  }

  std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& der) const {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t length = 0;
    if (EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &length, der.data(), der.size()) != 1) {
      return {};
    }
    std::vector<uint8_t> out(length);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, der.data(), der.size()) != 1) return {};
    out.resize(length);
    return out;
  }
};

std::vector<uint8_t> Sm4DecryptBlock(const std::vector<uint8_t>& key, const uint8_t* in) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  std::vector<uint8_t> out(32);
  int written = 0;
  int last = 0;
  EXPECT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_sm4_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &written, in, 16), 1);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last), 1);
  out.resize(static_cast<size_t>(written + last));
  return out;
}

TEST(HostWrap, StanzaOpensWithTheRecipientsPrivateKeyOnly) {
  const TestKey key;
  const TestKey other;
  const agep::FileKey fileKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::string error;
  const auto stanza = agep::WrapFileKey(key.Point(), fileKey, error);
  ASSERT_TRUE(stanza) << error;
  EXPECT_EQ(stanza->args, (std::vector<std::string>{
                              "morvane-sm2", agep::KeyTagText(agep::KeyTagOf(key.Point()))}));

  const std::vector<uint8_t> der(stanza->body.begin() + 16, stanza->body.end());
  const std::vector<uint8_t> sessionKey = key.Decrypt(der);
  ASSERT_EQ(sessionKey.size(), 16u);
  EXPECT_EQ(Sm4DecryptBlock(sessionKey, stanza->body.data()),
            std::vector<uint8_t>(fileKey.begin(), fileKey.end()));
  EXPECT_TRUE(other.Decrypt(der).empty());

  // Each wrap draws a new session key.
  const auto again = agep::WrapFileKey(key.Point(), fileKey, error);
  ASSERT_TRUE(again);
  EXPECT_NE(again->body, stanza->body);
  EXPECT_TRUE(agep::ParseSm2Stanza(*stanza));
}

TEST(HostWrap, PointOffTheCurveIsRefused) {
  core::CompressedPoint point = TestKey().Point();
  point[32] ^= 1;
  // Half of all X have no point; flip more bits until one of them misses the curve.
  bool refused = false;
  for (int i = 0; i < 16 && !refused; ++i) {
    point[31] = static_cast<uint8_t>(point[31] + 1);
    refused = !agep::IsSm2Point(point);
  }
  ASSERT_TRUE(refused);
  std::string error;
  EXPECT_FALSE(agep::WrapFileKey(point, agep::FileKey{}, error));
  EXPECT_NE(error.find("SM2 curve"), std::string::npos);
}

TEST(Sm2Stanza, OpensslCiphertextBecomesTheStandardCipherBlob) {
  const TestKey key;
  const std::vector<uint8_t> sessionKey(16, 0x5a);
  const std::vector<uint8_t> der = key.Encrypt(sessionKey);
  const auto blob = agep::DerCiphertextToCipherBlob(der);
  ASSERT_TRUE(blob);
  ASSERT_EQ(blob->size(), 64u + 64u + 32u + 4u + 16u);
  // The C1 point sits right-aligned in its fields; CipherLen is little-endian.
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ((*blob)[i], 0);
    EXPECT_EQ((*blob)[64 + i], 0);
  }
  EXPECT_EQ(std::vector<uint8_t>(blob->begin() + 160, blob->begin() + 164),
            (std::vector<uint8_t>{16, 0, 0, 0}));
  // X, Y, hash and ciphertext are the DER's own bytes: rebuilding the DER from the blob
  // gives a ciphertext OpenSSL still decrypts.
  auto element = [](uint8_t tag, std::vector<uint8_t> contents) {
    std::vector<uint8_t> out;
    out.push_back(tag);
    out.push_back(static_cast<uint8_t>(contents.size()));
    for (uint8_t b : contents) out.push_back(b);
    return out;
  };
  auto integer = [&](const uint8_t* field) {
    std::vector<uint8_t> value(field + 32, field + 64);
    while (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) value.erase(value.begin());
    if (value[0] & 0x80) value.insert(value.begin(), uint8_t{0});
    return element(0x02, value);
  };
  std::vector<uint8_t> inner;
  for (const std::vector<uint8_t>& part :
       {integer(blob->data()), integer(blob->data() + 64),
        element(0x04, std::vector<uint8_t>(blob->begin() + 128, blob->begin() + 160)),
        element(0x04, std::vector<uint8_t>(blob->begin() + 164, blob->end()))}) {
    for (uint8_t b : part) inner.push_back(b);
  }
  const std::vector<uint8_t> rebuilt = element(0x30, inner);
  EXPECT_EQ(key.Decrypt(rebuilt), sessionKey);
}

TEST(Sm2Stanza, MalformedStanzasAreRefused) {
  const TestKey key;
  std::string error;
  const auto good = agep::WrapFileKey(key.Point(), agep::FileKey{}, error);
  ASSERT_TRUE(good);
  auto with = [&](auto change) {
    agep::Stanza stanza = *good;
    change(stanza);
    return agep::ParseSm2Stanza(stanza).has_value();
  };
  EXPECT_TRUE(with([](agep::Stanza&) {}));
  EXPECT_FALSE(with([](agep::Stanza& s) { s.args.push_back("x"); }));
  EXPECT_FALSE(with([](agep::Stanza& s) { s.args.pop_back(); }));
  EXPECT_FALSE(with([](agep::Stanza& s) { s.args[1] = "AAAAAAA"; }));  // 5 bytes
  EXPECT_FALSE(with([](agep::Stanza& s) { s.body.push_back(0); }));    // after the DER
  EXPECT_FALSE(with([](agep::Stanza& s) { s.body.resize(16); }));      // no DER
  EXPECT_FALSE(with([](agep::Stanza& s) { s.body.erase(s.body.begin()); }));
  EXPECT_FALSE(with([](agep::Stanza& s) { s.body[16] = 0x31; }));  // not a SEQUENCE
  // A ciphertext of another length than a 16-byte key.
  const std::vector<uint8_t> der = key.Encrypt(std::vector<uint8_t>(17, 1));
  EXPECT_FALSE(with([&](agep::Stanza& s) {
    s.body.resize(16);
    s.body.insert(s.body.end(), der.begin(), der.end());
  }));
}

}  // namespace
