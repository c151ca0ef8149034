// libSKF as any standard client sees it: loaded with dlopen, every function looked
// up by its name, the usual call sequence from connecting to disconnecting, published
// SM4 and SM3 vectors, results checked with OpenSSL, and the refusals.
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "DaemonFixture.h"
#include "TokenCrypto.h"
#include "vkey/core/Sm2Token.h"

namespace vkey::test {
namespace {

// The standard's functions in the order of the function list.
const char* const kNames[] = {"SKF_WaitForDevEvent",
                              "SKF_CancelWaitForDevEvent",
                              "SKF_EnumDev",
                              "SKF_ConnectDev",
                              "SKF_DisConnectDev",
                              "SKF_GetDevState",
                              "SKF_SetLabel",
                              "SKF_GetDevInfo",
                              "SKF_LockDev",
                              "SKF_UnlockDev",
                              "SKF_Transmit",
                              "SKF_ChangeDevAuthKey",
                              "SKF_DevAuth",
                              "SKF_ChangePIN",
                              "SKF_GetPINInfo",
                              "SKF_VerifyPIN",
                              "SKF_UnblockPIN",
                              "SKF_ClearSecureState",
                              "SKF_CreateApplication",
                              "SKF_EnumApplication",
                              "SKF_DeleteApplication",
                              "SKF_OpenApplication",
                              "SKF_CloseApplication",
                              "SKF_CreateFile",
                              "SKF_DeleteFile",
                              "SKF_EnumFiles",
                              "SKF_GetFileInfo",
                              "SKF_ReadFile",
                              "SKF_WriteFile",
                              "SKF_CreateContainer",
                              "SKF_DeleteContainer",
                              "SKF_OpenContainer",
                              "SKF_CloseContainer",
                              "SKF_EnumContainer",
                              "SKF_GetContainerType",
                              "SKF_ImportCertificate",
                              "SKF_ExportCertificate",
                              "SKF_GenRandom",
                              "SKF_GenExtRSAKey",
                              "SKF_GenRSAKeyPair",
                              "SKF_ImportRSAKeyPair",
                              "SKF_RSASignData",
                              "SKF_RSAVerify",
                              "SKF_RSAExportSessionKey",
                              "SKF_ExtRSAPubKeyOperation",
                              "SKF_ExtRSAPriKeyOperation",
                              "SKF_GenECCKeyPair",
                              "SKF_ImportECCKeyPair",
                              "SKF_ECCSignData",
                              "SKF_ECCVerify",
                              "SKF_ECCExportSessionKey",
                              "SKF_ExtECCEncrypt",
                              "SKF_ExtECCDecrypt",
                              "SKF_ExtECCSign",
                              "SKF_ExtECCVerify",
                              "SKF_GenerateAgreementDataWithECC",
                              "SKF_GenerateAgreementDataAndKeyWithECC",
                              "SKF_GenerateKeyWithECC",
                              "SKF_ExportPublicKey",
                              "SKF_ImportSessionKey",
                              "SKF_SetSymmKey",
                              "SKF_EncryptInit",
                              "SKF_Encrypt",
                              "SKF_EncryptUpdate",
                              "SKF_EncryptFinal",
                              "SKF_DecryptInit",
                              "SKF_Decrypt",
                              "SKF_DecryptUpdate",
                              "SKF_DecryptFinal",
                              "SKF_DigestInit",
                              "SKF_Digest",
                              "SKF_DigestUpdate",
                              "SKF_DigestFinal",
                              "SKF_MacInit",
                              "SKF_Mac",
                              "SKF_MacUpdate",
                              "SKF_MacFinal",
                              "SKF_CloseHandle"};

void* library() {
  static void* const handle = ::dlopen((binDir() + "/libSKF.so").c_str(), RTLD_NOW);
  return handle;
}

// Looks a function up by its name, typed like its slot in the function list.
#define SKF(name) reinterpret_cast<decltype(SKF_FUNCLIST::name)>(::dlsym(library(), #name))

std::vector<uint8_t> unhex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

template <typename... Args>
ULONG callWithNothing(ULONG (*fn)(Args...)) {
  return fn(Args{}...);
}

// A connection with application and container open, by name.
struct Token {
  DEVHANDLE dev = nullptr;
  HAPPLICATION app = nullptr;
  HCONTAINER con = nullptr;
  ULONG open(const std::string& name) {
    ULONG rc = SKF(SKF_ConnectDev)(const_cast<char*>(name.c_str()), &dev);
    if (rc == SAR_OK) rc = SKF(SKF_OpenApplication)(dev, const_cast<char*>("DEFAULT"), &app);
    if (rc == SAR_OK) rc = SKF(SKF_OpenContainer)(app, const_cast<char*>("DEFAULT"), &con);
    return rc;
  }
  ~Token() {
    if (dev) SKF(SKF_DisConnectDev)(dev);
  }
};

// Device authentication as a client does it: a random from the key, zero-padded to a
// block, encrypted under the authentication key in SM4-ECB by the key itself.
ULONG authenticate(DEVHANDLE dev, const std::string& authKey, ULONG randomLen = 8) {
  BYTE random[16] = {};
  ULONG rc = SKF(SKF_GenRandom)(dev, random, randomLen);
  if (rc != SAR_OK) return rc;
  HANDLE key = nullptr;
  rc = SKF(SKF_SetSymmKey)(dev, reinterpret_cast<BYTE*>(const_cast<char*>(authKey.data())),
                           SGD_SM4_ECB, &key);
  if (rc != SAR_OK) return rc;
  BLOCKCIPHERPARAM param{};
  BYTE cryptogram[16] = {};
  ULONG len = sizeof cryptogram;
  rc = SKF(SKF_EncryptInit)(key, param);
  if (rc == SAR_OK) rc = SKF(SKF_Encrypt)(key, random, 16, cryptogram, &len);
  SKF(SKF_CloseHandle)(key);
  if (rc != SAR_OK) return rc;
  return SKF(SKF_DevAuth)(dev, cryptogram, len);
}

std::string runOpenssl(const std::string& args) {
  const std::string command = "openssl " + args + " 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "cannot run openssl";
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  out += "exit " + std::to_string(::pclose(p));
  return out;
}

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// DER of an SM2 signature blob (r and s right-aligned), for openssl.
std::vector<uint8_t> signatureDer(const ECCSIGNATUREBLOB& sig) {
  auto integer = [](const BYTE* v) {
    std::vector<uint8_t> i(v, v + 32);
    while (i.size() > 1 && i[0] == 0 && !(i[1] & 0x80)) i.erase(i.begin());
    if (i[0] & 0x80) i.insert(i.begin(), 0);
    i.insert(i.begin(), static_cast<uint8_t>(i.size()));
    i.insert(i.begin(), 0x02);
    return i;
  };
  std::vector<uint8_t> body = integer(sig.r + 32);
  const std::vector<uint8_t> s = integer(sig.s + 32);
  body.insert(body.end(), s.begin(), s.end());
  body.insert(body.begin(), static_cast<uint8_t>(body.size()));
  body.insert(body.begin(), 0x30);
  return body;
}

TEST(SkfByName, EveryStandardNameIsExportedAndIsItsFunctionListSlot) {
  ASSERT_NE(library(), nullptr) << ::dlerror();
  const SKF_FUNCLIST* list = skf().list;
  const auto* slots =
      reinterpret_cast<const unsigned char*>(list) + offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent);
  ASSERT_EQ(std::size(kNames), 78u);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    void* slot = nullptr;
    std::memcpy(&slot, slots + i * sizeof(void*), sizeof slot);
    EXPECT_EQ(::dlsym(library(), kNames[i]), slot) << kNames[i] << " at slot " << i;
  }
}

TEST(SkfByName, FunctionsTheKeyDoesNotOfferAnswerNotSupported) {
  ASSERT_NE(library(), nullptr);
  const ULONG answers[] = {
      callWithNothing(SKF(SKF_Transmit)),
      callWithNothing(SKF(SKF_CreateApplication)),
      callWithNothing(SKF(SKF_DeleteApplication)),
      callWithNothing(SKF(SKF_CreateFile)),
      callWithNothing(SKF(SKF_DeleteFile)),
      callWithNothing(SKF(SKF_EnumFiles)),
      callWithNothing(SKF(SKF_GetFileInfo)),
      callWithNothing(SKF(SKF_ReadFile)),
      callWithNothing(SKF(SKF_WriteFile)),
      callWithNothing(SKF(SKF_CreateContainer)),
      callWithNothing(SKF(SKF_DeleteContainer)),
      callWithNothing(SKF(SKF_ImportCertificate)),
      callWithNothing(SKF(SKF_ExportCertificate)),
      callWithNothing(SKF(SKF_GenExtRSAKey)),
      callWithNothing(SKF(SKF_GenRSAKeyPair)),
      callWithNothing(SKF(SKF_ImportRSAKeyPair)),
      callWithNothing(SKF(SKF_RSASignData)),
      callWithNothing(SKF(SKF_RSAVerify)),
      callWithNothing(SKF(SKF_RSAExportSessionKey)),
      callWithNothing(SKF(SKF_ExtRSAPubKeyOperation)),
      callWithNothing(SKF(SKF_ExtRSAPriKeyOperation)),
      callWithNothing(SKF(SKF_GenECCKeyPair)),
      callWithNothing(SKF(SKF_ImportECCKeyPair)),
      callWithNothing(SKF(SKF_ECCExportSessionKey)),
      callWithNothing(SKF(SKF_ExtECCDecrypt)),
      callWithNothing(SKF(SKF_ExtECCSign)),
      callWithNothing(SKF(SKF_GenerateAgreementDataWithECC)),
      callWithNothing(SKF(SKF_GenerateAgreementDataAndKeyWithECC)),
      callWithNothing(SKF(SKF_GenerateKeyWithECC)),
      callWithNothing(SKF(SKF_MacInit)),
      callWithNothing(SKF(SKF_Mac)),
      callWithNothing(SKF(SKF_MacUpdate)),
      callWithNothing(SKF(SKF_MacFinal)),
  };
  for (size_t i = 0; i < std::size(answers); ++i) {
    EXPECT_EQ(answers[i], SAR_NOTSUPPORTYETERR) << "entry " << i;
  }
}

TEST_F(KeyFixture, TheStandardCallSequenceSignsWhatOpensslVerifies) {
  const std::string name = interfaceNameOf(firstSerial());
  Token t;
  ASSERT_EQ(t.open(name), SAR_OK);

  DEVINFO info{};
  ASSERT_EQ(SKF(SKF_GetDevInfo)(t.dev, &info), SAR_OK);
  EXPECT_STREQ(info.SerialNumber, firstSerial().c_str());
  // DEVINFO is packed: its fields are read by value, never bound to a reference.
  const ULONG devAuthAlg = info.DevAuthAlgId, total = info.TotalSpace, freeSpace = info.FreeSpace;
  EXPECT_EQ(devAuthAlg, SGD_SM4_ECB);
  EXPECT_EQ(info.AlgSymCap & SGD_SM4_CBC, SGD_SM4_CBC);
  EXPECT_EQ(info.AlgAsymCap & SGD_SM2_1, SGD_SM2_1);
  EXPECT_EQ(info.AlgHashCap & SGD_SM3, SGD_SM3);
  EXPECT_GT(total, freeSpace);
  EXPECT_GT(freeSpace, 0u);

  ASSERT_EQ(SKF(SKF_LockDev)(t.dev, 1000), SAR_OK);
  ASSERT_EQ(authenticate(t.dev, "1234567812345678"), SAR_OK);

  ULONG left = 0;
  ASSERT_EQ(SKF(SKF_VerifyPIN)(t.app, SKF_USER_TYPE, const_cast<char*>("740352"), &left), SAR_OK);
  ULONG type = 99;
  ASSERT_EQ(SKF(SKF_GetContainerType)(t.con, &type), SAR_OK);
  EXPECT_EQ(type, SKF_CONTAINER_EMPTY);
  auto genKeyPair = reinterpret_cast<PFN_V_Mnemonic_GenECCKeyPair>(
      ::dlsym(library(), "V_Mnemonic_GenECCKeyPair"));
  ECCPUBLICKEYBLOB made{};
  BYTE words[256];
  ULONG wordsLen = sizeof words;
  ASSERT_EQ(genKeyPair(t.con, SGD_SM2_1, &made, words, &wordsLen), SAR_OK);
  ASSERT_EQ(SKF(SKF_GetContainerType)(t.con, &type), SAR_OK);
  EXPECT_EQ(type, SKF_CONTAINER_ECC);

  // Both flags give the one key pair the words make.
  ECCPUBLICKEYBLOB pub{};
  ECCPUBLICKEYBLOB encPub{};
  ULONG len = sizeof pub;
  ASSERT_EQ(SKF(SKF_ExportPublicKey)(t.con, 1, reinterpret_cast<BYTE*>(&pub), &len), SAR_OK);
  len = sizeof encPub;
  ASSERT_EQ(SKF(SKF_ExportPublicKey)(t.con, 0, reinterpret_cast<BYTE*>(&encPub), &len), SAR_OK);
  EXPECT_EQ(std::memcmp(&pub, &made, sizeof pub), 0);
  EXPECT_EQ(std::memcmp(&encPub, &made, sizeof pub), 0);

  // SM3 of Z (default ID) and the message, signed by the key.
  const std::string message = "a message signed by the software key";
  const std::string id = "1234567812345678";
  HANDLE hash = nullptr;
  ASSERT_EQ(SKF(SKF_DigestInit)(t.dev, SGD_SM3, &pub,
                                reinterpret_cast<BYTE*>(const_cast<char*>(id.data())),
                                static_cast<ULONG>(id.size()), &hash),
            SAR_OK);
  BYTE digest[32];
  ULONG digestLen = sizeof digest;
  ASSERT_EQ(SKF(SKF_Digest)(hash, reinterpret_cast<BYTE*>(const_cast<char*>(message.data())),
                            static_cast<ULONG>(message.size()), digest, &digestLen),
            SAR_OK);
  ASSERT_EQ(SKF(SKF_CloseHandle)(hash), SAR_OK);
  ECCSIGNATUREBLOB sig{};
  ASSERT_EQ(SKF(SKF_ECCSignData)(t.con, digest, 32, &sig), SAR_OK);
  EXPECT_EQ(SKF(SKF_ECCVerify)(t.dev, &pub, digest, 32, &sig), SAR_OK);
  EXPECT_EQ(SKF(SKF_ExtECCVerify)(t.dev, &pub, digest, 32, &sig), SAR_OK);
  ECCSIGNATUREBLOB forged = sig;
  forged.s[63] ^= 1;
  EXPECT_EQ(SKF(SKF_ECCVerify)(t.dev, &pub, digest, 32, &forged), SAR_FAIL);

  const std::filesystem::path dir = processRoot() / "openssl-verify";
  std::filesystem::create_directories(dir);
  const std::string pem = publicPem(pub);
  writeFile(dir / "pub.pem", {reinterpret_cast<const uint8_t*>(pem.data()), pem.size()});
  writeFile(dir / "message", {reinterpret_cast<const uint8_t*>(message.data()), message.size()});
  writeFile(dir / "sig.der", signatureDer(sig));
  const std::string out =
      runOpenssl("pkeyutl -verify -pubin -inkey " + (dir / "pub.pem").string() +
                 " -rawin -digest sm3" + " -pkeyopt distid:" + id + " -in " +
                 (dir / "message").string() + " -sigfile " + (dir / "sig.der").string());
  EXPECT_NE(out.find("Signature Verified Successfully"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;

  ASSERT_EQ(SKF(SKF_ClearSecureState)(t.app), SAR_OK);
  EXPECT_EQ(SKF(SKF_ECCSignData)(t.con, digest, 32, &sig), SAR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(SKF(SKF_CloseContainer)(t.con), SAR_OK);
  ASSERT_EQ(SKF(SKF_CloseApplication)(t.app), SAR_OK);
  ASSERT_EQ(SKF(SKF_UnlockDev)(t.dev), SAR_OK);
  ASSERT_EQ(SKF(SKF_DisConnectDev)(t.dev), SAR_OK);
  t.dev = nullptr;
}

TEST_F(KeyFixture, Sm4AndSm3MatchTheirPublishedVectors) {
  Token t;
  ASSERT_EQ(t.open(interfaceNameOf(firstSerial())), SAR_OK);
  // SM4: the standard's example, one block in ECB.
  std::vector<uint8_t> key = unhex("0123456789abcdeffedcba9876543210");
  HANDLE h = nullptr;
  ASSERT_EQ(SKF(SKF_SetSymmKey)(t.dev, key.data(), SGD_SM4_ECB, &h), SAR_OK);
  BLOCKCIPHERPARAM none{};
  BYTE out[32];
  ULONG len = sizeof out;
  ASSERT_EQ(SKF(SKF_EncryptInit)(h, none), SAR_OK);
  ASSERT_EQ(SKF(SKF_Encrypt)(h, key.data(), 16, out, &len), SAR_OK);
  EXPECT_EQ(std::vector<uint8_t>(out, out + len), unhex("681edf34d206965e86b3e94f536e4246"));
  ASSERT_EQ(SKF(SKF_DecryptInit)(h, none), SAR_OK);
  BYTE back[32];
  ULONG backLen = sizeof back;
  ASSERT_EQ(SKF(SKF_Decrypt)(h, out, len, back, &backLen), SAR_OK);
  EXPECT_EQ(std::vector<uint8_t>(back, back + backLen), key);
  ASSERT_EQ(SKF(SKF_CloseHandle)(h), SAR_OK);

  // SM3: the standard's two examples, the second fed in two updates.
  HANDLE hash = nullptr;
  BYTE digest[32];
  ULONG digestLen = sizeof digest;
  ASSERT_EQ(SKF(SKF_DigestInit)(t.dev, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
  ASSERT_EQ(SKF(SKF_Digest)(hash, reinterpret_cast<BYTE*>(const_cast<char*>("abc")), 3, digest,
                            &digestLen),
            SAR_OK);
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + digestLen),
            unhex("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"));
  SKF(SKF_CloseHandle)(hash);
  std::string abcd;
  for (int i = 0; i < 16; ++i) abcd += "abcd";
  ASSERT_EQ(SKF(SKF_DigestInit)(t.dev, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
  ASSERT_EQ(SKF(SKF_DigestUpdate)(hash, reinterpret_cast<BYTE*>(abcd.data()), 10), SAR_OK);
  ASSERT_EQ(SKF(SKF_DigestUpdate)(hash, reinterpret_cast<BYTE*>(abcd.data()) + 10, 54), SAR_OK);
  // Short buffers: the length comes back, nothing is consumed.
  digestLen = 0;
  ASSERT_EQ(SKF(SKF_DigestFinal)(hash, nullptr, &digestLen), SAR_OK);
  EXPECT_EQ(digestLen, 32u);
  digestLen = 31;
  ASSERT_EQ(SKF(SKF_DigestFinal)(hash, digest, &digestLen), SAR_BUFFER_TOO_SMALL);
  EXPECT_EQ(digestLen, 32u);
  ASSERT_EQ(SKF(SKF_DigestFinal)(hash, digest, &digestLen), SAR_OK);
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + digestLen),
            unhex("debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"));
  SKF(SKF_CloseHandle)(hash);
}

TEST_F(KeyFixture, ExtEccEncryptOutputIsDecryptedByOpenssl) {
  Token t;
  ASSERT_EQ(t.open(interfaceNameOf(firstSerial())), SAR_OK);
  ECCPUBLICKEYBLOB pub{};
  const std::string privatePem = newSm2Key(pub);
  const std::vector<uint8_t> plain = randomBytes(45);
  std::vector<uint8_t> space(sizeof(ECCCIPHERBLOB) + plain.size());
  auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(space.data());
  ASSERT_EQ(SKF(SKF_ExtECCEncrypt)(t.dev, &pub, const_cast<BYTE*>(plain.data()),
                                   static_cast<ULONG>(plain.size()), blob),
            SAR_OK);
  EXPECT_EQ(blob->CipherLen, plain.size());
  EXPECT_EQ(unwrapWithPem(privatePem, *blob), plain);
  ECCPUBLICKEYBLOB notAPoint = pub;
  notAPoint.YCoordinate[63] ^= 1;
  EXPECT_EQ(SKF(SKF_ExtECCEncrypt)(t.dev, &notAPoint, const_cast<BYTE*>(plain.data()),
                                   static_cast<ULONG>(plain.size()), blob),
            SAR_INVALIDPARAMERR);
}

TEST_F(KeyFixture, RefusalsOfAStandardClient) {
  const std::string name = interfaceNameOf(firstSerial());
  Token t;
  ASSERT_EQ(t.open(name), SAR_OK);
  // A wrong device authentication key; the random is then spent.
  EXPECT_EQ(authenticate(t.dev, "8765432187654321"), SAR_FAIL);
  // A random too short to serve as a challenge: even the right answer is refused.
  EXPECT_EQ(authenticate(t.dev, "1234567812345678", 1), SAR_NOTINITIALIZEERR);
  EXPECT_EQ(authenticate(t.dev, "1234567812345678", 7), SAR_NOTINITIALIZEERR);
  BYTE cryptogram[16] = {};
  EXPECT_EQ(SKF(SKF_DevAuth)(t.dev, cryptogram, 16), SAR_NOTINITIALIZEERR);
  EXPECT_EQ(SKF(SKF_ChangeDevAuthKey)(t.dev, cryptogram, 16), SAR_FAIL) << "not authenticated";

  // A wrong PIN costs one try.
  ULONG max = 0, remaining = 0;
  BOOL isDefault = 0;
  ASSERT_EQ(SKF(SKF_GetPINInfo)(t.app, SKF_USER_TYPE, &max, &remaining, &isDefault), SAR_OK);
  ULONG left = 0;
  EXPECT_EQ(SKF(SKF_VerifyPIN)(t.app, SKF_USER_TYPE, const_cast<char*>("111111"), &left),
            SAR_PIN_INCORRECT);
  EXPECT_EQ(left, remaining - 1);

  // Signing without the PIN (the key pair made by its owner, in the user state).
  auto genKeyPair = reinterpret_cast<PFN_V_Mnemonic_GenECCKeyPair>(
      ::dlsym(library(), "V_Mnemonic_GenECCKeyPair"));
  BYTE words[256];
  ULONG wordsLen = sizeof words;
  {
    Token owner;
    ASSERT_EQ(owner.open(name), SAR_OK);
    ASSERT_EQ(SKF(SKF_VerifyPIN)(owner.app, SKF_USER_TYPE, const_cast<char*>("740352"), &left),
              SAR_OK);
    ASSERT_EQ(genKeyPair(owner.con, SGD_SM2_1, nullptr, words, &wordsLen), SAR_OK);
  }
  BYTE digest[32] = {1, 2, 3};
  ECCSIGNATUREBLOB sig{};
  EXPECT_EQ(SKF(SKF_ECCSignData)(t.con, digest, 32, &sig), SAR_USER_NOT_LOGGED_IN);

  // Short buffers follow the length-in, length-out rule.
  ULONG len = 10;
  BYTE small[10];
  EXPECT_EQ(SKF(SKF_ExportPublicKey)(t.con, 1, small, &len), SAR_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, sizeof(ECCPUBLICKEYBLOB));
  len = 0;
  ASSERT_EQ(SKF(SKF_EnumApplication)(t.dev, nullptr, &len), SAR_OK);
  EXPECT_EQ(len, sizeof "DEFAULT" + 1);
  len = 3;
  EXPECT_EQ(SKF(SKF_EnumContainer)(t.app, reinterpret_cast<char*>(small), &len),
            SAR_BUFFER_TOO_SMALL);

  // Closed and forged handles.
  HANDLE forged = reinterpret_cast<HANDLE>(0xDEAD0);
  EXPECT_EQ(SKF(SKF_ECCSignData)(forged, digest, 32, &sig), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(SKF(SKF_GenRandom)(forged, small, 8), SAR_INVALIDHANDLEERR);
  ASSERT_EQ(SKF(SKF_CloseContainer)(t.con), SAR_OK);
  EXPECT_EQ(SKF(SKF_ECCSignData)(t.con, digest, 32, &sig), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(SKF(SKF_GetContainerType)(t.con, &len), SAR_INVALIDHANDLEERR);

  // A label longer than the structure's field.
  EXPECT_EQ(SKF(SKF_SetLabel)(t.dev, const_cast<char*>("a label far longer than 32 bytes!")),
            SAR_NAMELENERR);
  // The label changes only for an application of the device in the user state.
  EXPECT_EQ(SKF(SKF_SetLabel)(t.dev, const_cast<char*>("office key")), SAR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(SKF(SKF_VerifyPIN)(t.app, SKF_USER_TYPE, const_cast<char*>("740352"), &left), SAR_OK);
  ASSERT_EQ(SKF(SKF_SetLabel)(t.dev, const_cast<char*>("office key")), SAR_OK);
  DEVINFO info{};
  ASSERT_EQ(SKF(SKF_GetDevInfo)(t.dev, &info), SAR_OK);
  EXPECT_STREQ(info.Label, "office key");
}

TEST_F(KeyFixture, ALockedDeviceWaitsForItsHolder) {
  const std::string name = interfaceNameOf(firstSerial());
  Token a;
  Token b;
  ASSERT_EQ(a.open(name), SAR_OK);
  ASSERT_EQ(b.open(name), SAR_OK);
  ASSERT_EQ(SKF(SKF_LockDev)(a.dev, 0), SAR_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SKF(SKF_LockDev)(b.dev, 300), SAR_TIMEOUTERR);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  BYTE random[8];
  EXPECT_EQ(SKF(SKF_GenRandom)(b.dev, random, 8), SAR_FAIL) << "held by the other connection";
  EXPECT_EQ(SKF(SKF_GenRandom)(a.dev, random, 8), SAR_OK);

  // The holder unlocks while the other waits: the waiter gets it.
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SKF(SKF_UnlockDev)(a.dev), SAR_OK);
  });
  EXPECT_EQ(SKF(SKF_LockDev)(b.dev, 5000), SAR_OK);
  holder.join();
  EXPECT_EQ(SKF(SKF_LockDev)(a.dev, 0), SAR_TIMEOUTERR);
  // Disconnecting gives the lock back.
  ASSERT_EQ(SKF(SKF_DisConnectDev)(b.dev), SAR_OK);
  b.dev = nullptr;
  EXPECT_EQ(SKF(SKF_LockDev)(a.dev, 0), SAR_OK);
}

TEST_F(KeyFixture, TheDeviceAuthenticationKeyChangesAndIsKept) {
  const std::string name = interfaceNameOf(firstSerial());
  {
    Token t;
    ASSERT_EQ(t.open(name), SAR_OK);
    ASSERT_EQ(authenticate(t.dev, "1234567812345678", 16), SAR_OK);
    BYTE newKey[] = "abcdefghijklmnop";
    ASSERT_EQ(SKF(SKF_ChangeDevAuthKey)(t.dev, newKey, 16), SAR_OK);
  }
  restartDaemon();
  Token t;
  ASSERT_EQ(t.open(name), SAR_OK);
  EXPECT_EQ(authenticate(t.dev, "1234567812345678"), SAR_FAIL);
  EXPECT_EQ(authenticate(t.dev, "abcdefghijklmnop"), SAR_OK);
}

TEST_F(KeyFixture, DeviceEventsArriveAndAWaitCanBeCancelled) {
  const std::string serial = firstSerial();
  const std::string name = interfaceNameOf(serial);
  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(runVkey({"unplug", serial}).exitCode, 0);
  });
  char devName[512];
  ULONG nameLen = sizeof devName;
  ULONG event = 0;
  ASSERT_EQ(SKF(SKF_WaitForDevEvent)(devName, &nameLen, &event), SAR_OK);
  unplug.join();
  EXPECT_EQ(event, SKF_DEV_EVENT_REMOVAL);
  EXPECT_EQ(std::string(devName), name);
  EXPECT_EQ(nameLen, name.size() + 1);

  // A buffer too small keeps the event for the next call.
  ASSERT_EQ(runVkey({"plug", serial}).exitCode, 0);
  nameLen = 4;
  ASSERT_EQ(SKF(SKF_WaitForDevEvent)(devName, &nameLen, &event), SAR_BUFFER_TOO_SMALL);
  EXPECT_EQ(nameLen, name.size() + 1);
  ASSERT_EQ(SKF(SKF_WaitForDevEvent)(devName, &nameLen, &event), SAR_OK);
  EXPECT_EQ(event, SKF_DEV_EVENT_ARRIVAL);

  std::thread cancel([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SKF(SKF_CancelWaitForDevEvent)(), SAR_OK);
  });
  nameLen = sizeof devName;
  EXPECT_EQ(SKF(SKF_WaitForDevEvent)(devName, &nameLen, &event), SAR_NOT_EVENTERR);
  cancel.join();
}

}  // namespace
}  // namespace vkey::test
