// Session keys through libSKF's function list: unwrapping with the container's key
// pair only in the user state (PIN or a bound finger), SM4 decryption with the
// standard's length and padding rules, and closing key handles.
#include <cstring>

#include "DaemonFixture.h"
#include "TokenCrypto.h"

namespace vkey::test {
namespace {

constexpr char kPin[] = "740352";

const SKF_FUNCLIST& fl() {
  return *skf().list;
}

// Made in a session of its own that the PIN puts in the user state, as generating asks,
// so that the sessions of a test start without it.
ECCPUBLICKEYBLOB generateKeyPair(std::string* words = nullptr) {
  SkfSession owner;
  EXPECT_EQ(owner.login(kPin), SAR_OK);
  ECCPUBLICKEYBLOB blob{};
  BYTE mnemonic[256] = {};
  ULONG len = sizeof mnemonic;
  EXPECT_EQ(skf().genKeyPair(owner.con, SGD_SM2_1, &blob, mnemonic, &len), SAR_OK);
  if (words) *words = reinterpret_cast<char*>(mnemonic);
  return blob;
}

ULONG verifyPin(const SkfSession& s, const char* pin) {
  ULONG left = 0;
  return fl().SKF_VerifyPIN(s.app, SKF_USER_TYPE, const_cast<char*>(pin), &left);
}

ULONG importKey(HCONTAINER con, std::vector<uint8_t>& blob, HANDLE* key, ULONG alg = SGD_SM4_CBC) {
  return fl().SKF_ImportSessionKey(con, alg, blob.data(), static_cast<ULONG>(blob.size()), key);
}

BLOCKCIPHERPARAM param(std::span<const uint8_t> iv, ULONG padding) {
  BLOCKCIPHERPARAM p{};
  if (!iv.empty()) std::memcpy(p.IV, iv.data(), iv.size());
  p.IVLen = static_cast<ULONG>(iv.size());
  p.PaddingType = padding;
  return p;
}

void touch(const std::string& finger) {
  ASSERT_EQ(runVkey({"touch", finger}).exitCode, 0);
}

void lift() {
  ASSERT_EQ(runVkey({"lift"}).exitCode, 0);
}

TEST_F(KeyFixture, AWrappedKeyIsUnwrappedOnlyInTheUserStateAndDecrypts) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  const ECCPUBLICKEYBLOB pub = generateKeyPair();
  const std::vector<uint8_t> sessionKey = randomBytes(16);
  std::vector<uint8_t> blob = wrapForKey(pub, sessionKey);
  ASSERT_FALSE(blob.empty());
  HANDLE key = nullptr;

  EXPECT_EQ(importKey(s.con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  EXPECT_EQ(verifyPin(s, "000000"), SAR_PIN_INCORRECT);
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
  ASSERT_EQ(importKey(s.con, blob, &key), SAR_OK);
  ASSERT_NE(key, nullptr);

  const std::vector<uint8_t> plain = randomBytes(37);
  const std::vector<uint8_t> iv = randomBytes(16);
  const std::vector<uint8_t> cipher = sm4(true, true, sessionKey, iv, true, plain);
  BLOCKCIPHERPARAM p = param(iv, SKF_PKCS5_PADDING);
  ASSERT_EQ(fl().SKF_DecryptInit(key, p), SAR_OK);
  std::vector<uint8_t> out(64);
  ULONG len = 0;
  // Asking for the length, then a buffer too small: neither ends the operation.
  ASSERT_EQ(fl().SKF_Decrypt(key, const_cast<BYTE*>(cipher.data()), 48, nullptr, &len), SAR_OK);
  EXPECT_EQ(len, 37u);
  len = 10;
  EXPECT_EQ(fl().SKF_Decrypt(key, const_cast<BYTE*>(cipher.data()), 48, out.data(), &len),
            SAR_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, 37u);
  len = static_cast<ULONG>(out.size());
  ASSERT_EQ(fl().SKF_Decrypt(key, const_cast<BYTE*>(cipher.data()), 48, out.data(), &len), SAR_OK);
  out.resize(len);
  EXPECT_EQ(out, plain);
  len = 64;
  EXPECT_EQ(fl().SKF_Decrypt(key, const_cast<BYTE*>(cipher.data()), 48, out.data(), &len),
            SAR_NOTINITIALIZEERR)
      << "a finished decryption needs a new DecryptInit";

  EXPECT_EQ(fl().SKF_CloseHandle(key), SAR_OK);
  EXPECT_EQ(fl().SKF_CloseHandle(key), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(fl().SKF_DecryptInit(key, p), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(fl().SKF_CloseHandle(s.app), SAR_INVALIDHANDLEERR) << "not a key or hash handle";
  EXPECT_EQ(fl().SKF_CloseHandle(reinterpret_cast<HANDLE>(0x12345)), SAR_INVALIDHANDLEERR);

  // Clearing the state, and closing the application, leave the user state.
  EXPECT_EQ(fl().SKF_ClearSecureState(s.app), SAR_OK);
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
  ASSERT_EQ(fl().SKF_CloseApplication(s.app), SAR_OK);
  s.app = nullptr;
  s.con = nullptr;
  HAPPLICATION app = nullptr;
  HCONTAINER con = nullptr;
  ASSERT_EQ(fl().SKF_OpenApplication(s.dev, const_cast<char*>("DEFAULT"), &app), SAR_OK);
  ASSERT_EQ(fl().SKF_OpenContainer(app, const_cast<char*>("DEFAULT"), &con), SAR_OK);
  EXPECT_EQ(importKey(con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  s.app = app;
  s.con = con;
}

TEST_F(KeyFixture, UnwrappingRefusesMalformedAndForeignBlobs) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  const ECCPUBLICKEYBLOB pub = generateKeyPair();
  ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
  std::vector<uint8_t> blob = wrapForKey(pub, randomBytes(16));
  HANDLE key = nullptr;

  EXPECT_EQ(importKey(s.con, blob, &key, SGD_SM1_ECB), SAR_NOTSUPPORTYETERR);
  std::vector<uint8_t> shortBlob(blob.begin(), blob.end() - 1);  // CipherLen runs past it
  EXPECT_EQ(importKey(s.con, shortBlob, &key), SAR_INDATALENERR);
  std::vector<uint8_t> header(blob.begin(), blob.begin() + 100);
  EXPECT_EQ(importKey(s.con, header, &key), SAR_INDATALENERR);
  std::vector<uint8_t> tampered = blob;
  tampered.back() ^= 1;  // C2 changed: C3 no longer matches
  EXPECT_EQ(importKey(s.con, tampered, &key), SAR_INDATAERR);
  ECCPUBLICKEYBLOB other{};
  newSm2Key(other);
  std::vector<uint8_t> foreign = wrapForKey(other, randomBytes(16));
  EXPECT_EQ(importKey(s.con, foreign, &key), SAR_INDATAERR);
  std::vector<uint8_t> longKey = wrapForKey(pub, randomBytes(24));
  EXPECT_EQ(importKey(s.con, longKey, &key), SAR_INDATALENERR) << "an SM4 key is 16 bytes";
  // A caller passing the size of a larger buffer is fine: only the blob is read.
  std::vector<uint8_t> padded = blob;
  padded.resize(blob.size() + 40, 0xEE);
  EXPECT_EQ(importKey(s.con, padded, &key), SAR_OK);
  EXPECT_EQ(fl().SKF_ImportSessionKey(s.app, SGD_SM4_ECB, blob.data(),
                                      static_cast<ULONG>(blob.size()), &key),
            SAR_INVALIDHANDLEERR);
}

TEST_F(KeyFixture, EcbStepsAndThePaddingRule) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  const ECCPUBLICKEYBLOB pub = generateKeyPair();
  ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
  const std::vector<uint8_t> sessionKey = randomBytes(16);
  std::vector<uint8_t> blob = wrapForKey(pub, sessionKey);
  HANDLE key = nullptr;
  ASSERT_EQ(importKey(s.con, blob, &key, SGD_SM4_ECB), SAR_OK);

  const std::vector<uint8_t> plain = randomBytes(48);
  std::vector<uint8_t> cipher = sm4(true, false, sessionKey, {}, false, plain);
  BLOCKCIPHERPARAM none = param({}, SKF_NO_PADDING);
  // In steps of 20 and 28 bytes: whole blocks come out as they are complete.
  ASSERT_EQ(fl().SKF_DecryptInit(key, none), SAR_OK);
  std::vector<uint8_t> out(64);
  ULONG len = 64;
  ASSERT_EQ(fl().SKF_DecryptUpdate(key, cipher.data(), 20, out.data(), &len), SAR_OK);
  EXPECT_EQ(len, 16u);
  ULONG len2 = 48;
  ASSERT_EQ(fl().SKF_DecryptUpdate(key, cipher.data() + 20, 28, out.data() + len, &len2), SAR_OK);
  EXPECT_EQ(len2, 32u);
  ULONG len3 = 16;
  ASSERT_EQ(fl().SKF_DecryptFinal(key, out.data() + 48, &len3), SAR_OK);
  EXPECT_EQ(len3, 0u);
  out.resize(48);
  EXPECT_EQ(out, plain);

  // Without padding the data must be whole blocks.
  ASSERT_EQ(fl().SKF_DecryptInit(key, none), SAR_OK);
  out.assign(64, 0);
  len = 64;
  EXPECT_EQ(fl().SKF_Decrypt(key, cipher.data(), 47, out.data(), &len), SAR_INDATALENERR);
  // With padding, a last block that does not end in valid padding is refused.
  BLOCKCIPHERPARAM pkcs5 = param({}, SKF_PKCS5_PADDING);
  ASSERT_EQ(fl().SKF_DecryptInit(key, pkcs5), SAR_OK);
  len = 64;
  // A last block that decrypts to zeros ends in 0, never a padding length.
  cipher = sm4(true, false, sessionKey, {}, false, std::vector<uint8_t>(32, 0));
  EXPECT_EQ(fl().SKF_Decrypt(key, cipher.data(), 32, out.data(), &len), SAR_DECRYPTPADERR);
  // CBC needs a 16-byte IV.
  HANDLE cbc = nullptr;
  ASSERT_EQ(importKey(s.con, blob, &cbc, SGD_SM4_CBC), SAR_OK);
  BLOCKCIPHERPARAM noIv = param({}, SKF_PKCS5_PADDING);
  EXPECT_EQ(fl().SKF_DecryptInit(cbc, noIv), SAR_INVALIDPARAMERR);
  BLOCKCIPHERPARAM badPadding = param(randomBytes(16), 7);
  EXPECT_EQ(fl().SKF_DecryptInit(cbc, badPadding), SAR_INVALIDPARAMERR);
}

TEST_F(KeyFixture, ABoundFingerPutsTheApplicationInTheUserState) {
  const ECCPUBLICKEYBLOB pub = generateKeyPair();
  std::vector<uint8_t> blob = wrapForKey(pub, randomBytes(16));
  // The owner enrols and binds in a session of their own, in the user state.
  SkfSession owner;
  ASSERT_EQ(owner.result(), SAR_OK);
  ASSERT_EQ(owner.login(kPin), SAR_OK);
  FP_RECORD rec{};
  rec.uId = 0;
  std::strcpy(rec.name, "thumb");
  rec.uAttr = FP_ATTR_CRYPTO;
  for (int i = 0; i < 4; ++i) {
    touch("thumb");
    ASSERT_EQ(skf().registerFinger(owner.app, &rec), SAR_OK);
    lift();
  }
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  HANDLE key = nullptr;
  ULONG matched = 99;
  // Bound for encryption off: the finger is known but allows nothing.
  ASSERT_EQ(skf().setAttr(owner.dev, 0, 0), SAR_OK);
  touch("thumb");
  EXPECT_EQ(skf().match(s.app, &matched), FP_ERR_NO_PERMISSION);
  lift();
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(skf().setAttr(owner.dev, 0, FP_ATTR_CRYPTO), SAR_OK);
  touch("thumb");
  ASSERT_EQ(skf().match(s.app, &matched), SAR_OK);
  lift();
  EXPECT_EQ(matched, 0u);
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_OK);
}

TEST_F(KeyFixture, TheWordsRestoreUnwrappingAfterAReset) {
  const std::string serial = firstSerial();
  std::vector<uint8_t> blob;
  std::string words;
  {
    SkfSession s;
    ASSERT_EQ(s.result(), SAR_OK);
    blob = wrapForKey(generateKeyPair(&words), randomBytes(16));
    ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
    ASSERT_EQ(runVkey({"reset", serial}).exitCode, 0);
    // The reset ended the user state along with the key pair.
    HANDLE key = nullptr;
    EXPECT_EQ(importKey(s.con, blob, &key), SAR_USER_NOT_LOGGED_IN);
  }
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(verifyPin(s, kPin), SAR_OK);
  HANDLE key = nullptr;
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_KEYNOTFOUNTERR);
  generateKeyPair();  // a fresh pair is not the one the file was wrapped for
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_INDATAERR);
  ASSERT_EQ(skf().recoverKeyPair(s.con, SGD_SM2_1, words.data(), nullptr), SAR_OK);
  EXPECT_EQ(importKey(s.con, blob, &key), SAR_OK);
}

}  // namespace
}  // namespace vkey::test
