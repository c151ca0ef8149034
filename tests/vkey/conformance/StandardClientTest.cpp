// libSKF.so as a program written against the standard uses it: compiled with the
// standard's own header (SmartKeyStandard.h), loading the library by its path and each
// function by its name, in a process whose own library already defines every SKF_* name.
// A real vkeyd serves the key; OpenSSL checks every result the key produces.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "OpenSslSide.h"
#include "SmartKeyStandard.h"
#include "vkey/harness/DaemonHarness.h"

extern "C" unsigned ForeignStubCalls();

namespace conformance {
namespace {

namespace fs = std::filesystem;

// The standard's layouts, as its text defines them.
static_assert(sizeof(DEVINFO) == 294, "DEVINFO is byte-packed");
static_assert(sizeof(ECCPUBLICKEYBLOB) == 132 && sizeof(ECCSIGNATUREBLOB) == 128);
static_assert(offsetof(ECCCIPHERBLOB, Cipher) == 164 && sizeof(ECCCIPHERBLOB) == 165);
static_assert(sizeof(BLOCKCIPHERPARAM) == 44);

constexpr char kFactoryUserPin[] = "740352";
constexpr char kFactoryAdminPin[] = "12345678";
constexpr char kDevAuthKey[] = "1234567812345678";
constexpr char kSignerId[] = "1234567812345678";
constexpr ULONG kEccContainer = 2;

std::string BinDir() {
  return CONFORMANCE_BIN_DIR;
}

std::string LibraryPath() {
  return BinDir() + "/libSKF.so";
}

// One folder for the process: libSKF reads its socket's name once, at its first call.
const fs::path& ProcessRoot() {
  static const fs::path* root = [] {
    char pattern[] = "/tmp/skf-conformance-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    auto* dir = new fs::path(made);
    ::setenv("VKEY_SOCKET", (*dir / "run" / "vkeyd.sock").c_str(), 1);
    ::setenv("VKEY_STATE_DIR", (*dir / "default-state").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(ProcessRoot(), ec);
    });
    return dir;
  }();
  return *root;
}

void* Library() {
  static void* const handle = [] {
    ProcessRoot();
    return ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return handle;
}

// A function of the library, by its name, typed by the standard's prototype. Never
// the process's own definition of the same name.
#define STD(name) reinterpret_cast<decltype(&::name)>(::dlsym(Library(), #name))

// The vendor's key-pair entry: how the key gets the key pair the standard's
// functions then use (the container refuses SKF_GenECCKeyPair).
using GenKeyPairFn = ULONG (*)(HCONTAINER, ULONG, ECCPUBLICKEYBLOB*, BYTE*, ULONG*);

// The standard's strings are of its CHAR, a signed 8-bit type.
LPSTR Text(const char* s) {
  return reinterpret_cast<LPSTR>(const_cast<char*>(s));
}

LPSTR Text(std::string& s) {
  return reinterpret_cast<LPSTR>(s.data());
}

BYTE* Data(const void* p) {
  return static_cast<BYTE*>(const_cast<void*>(p));
}

Bytes Point(const BYTE* field) {
  return Bytes(field + 32, field + 64);  // right-aligned in its 64 bytes
}

BLOCKCIPHERPARAM Params(ULONG padding, const Bytes& iv = {}) {
  BLOCKCIPHERPARAM p;
  std::memset(&p, 0, sizeof p);
  if (!iv.empty()) std::memcpy(p.IV, iv.data(), iv.size());
  p.IVLen = static_cast<ULONG>(iv.size());
  p.PaddingType = padding;
  return p;
}

class StandardClient : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    ASSERT_NE(Library(), nullptr) << ::dlerror();
    vkey::harness::DaemonOptions options;
    options.program = BinDir() + "/vkeyd";
    options.socketPath = (ProcessRoot() / "run" / "vkeyd.sock").string();
    const int n = counter++;
    options.stateDir = (ProcessRoot() / ("state-" + std::to_string(n))).string();
    // Not the test's own output: a daemon left behind by a test that aborts must not
    // hold the pipe that ctest reads until the time limit.
    options.logPath = (ProcessRoot() / ("vkeyd-" + std::to_string(n) + ".log")).string();
    ASSERT_TRUE(daemon_.start(options));
  }

  void TearDown() override {
    daemon_.stop();
    // Every call the suite made reached the library, none the process's own SKF_* names.
    EXPECT_EQ(ForeignStubCalls(), 0u);
  }

  // The first device the key lists: SKF_EnumDev asked for the size, then the names.
  std::string FirstDevice() {
    ULONG size = 0;
    EXPECT_EQ(STD(SKF_EnumDev)(TRUE, nullptr, &size), SAR_OK);
    std::string names(size, '\0');
    EXPECT_EQ(STD(SKF_EnumDev)(TRUE, Text(names), &size), SAR_OK);
    return names.c_str();
  }

  // Connect, open "DEFAULT" twice over (application, container).
  void Open() {
    ASSERT_EQ(STD(SKF_ConnectDev)(Text(FirstDevice().c_str()), &dev), SAR_OK);
    ASSERT_EQ(STD(SKF_OpenApplication)(dev, Text("DEFAULT"), &app), SAR_OK);
    ASSERT_EQ(STD(SKF_OpenContainer)(app, Text("DEFAULT"), &con), SAR_OK);
  }

  void VerifyUserPin(const char* pin = kFactoryUserPin) {
    ULONG left = 0;
    ASSERT_EQ(STD(SKF_VerifyPIN)(app, USER_TYPE, Text(pin), &left), SAR_OK);
  }

  // A key pair in the container, made by the vendor's entry, and its public blob.
  ECCPUBLICKEYBLOB MakeKeyPair() {
    ECCPUBLICKEYBLOB blob;
    std::memset(&blob, 0, sizeof blob);
    auto gen = reinterpret_cast<GenKeyPairFn>(::dlsym(Library(), "V_Mnemonic_GenECCKeyPair"));
    EXPECT_NE(gen, nullptr);
    if (!gen) return blob;
    BYTE words[256] = {};
    ULONG length = sizeof words;
    EXPECT_EQ(gen(con, SGD_SM2_1, &blob, words, &length), SAR_OK);
    return blob;
  }

  ECCPUBLICKEYBLOB ExportPublicKey(BOOL signing) {
    ECCPUBLICKEYBLOB blob;
    std::memset(&blob, 0, sizeof blob);
    ULONG length = 0;
    EXPECT_EQ(STD(SKF_ExportPublicKey)(con, signing, nullptr, &length), SAR_OK);
    EXPECT_EQ(length, sizeof blob);
    EXPECT_EQ(STD(SKF_ExportPublicKey)(con, signing, reinterpret_cast<BYTE*>(&blob), &length),
              SAR_OK);
    return blob;
  }

  DEVHANDLE dev = nullptr;
  HAPPLICATION app = nullptr;
  HCONTAINER con = nullptr;

 private:
  vkey::harness::Daemon daemon_;
};

// Connect, device information, lock, random, the device authentication key set as a
// session key of DevAuthAlgId, the random encrypted with it and handed to SKF_DevAuth,
// and the lock taken again on the same connection, as standard clients open a device.
TEST_F(StandardClient, OpensTheDeviceAsTheStandardSequenceDoes) {
  ASSERT_EQ(STD(SKF_ConnectDev)(Text(FirstDevice().c_str()), &dev), SAR_OK);
  DEVINFO info;
  ASSERT_EQ(STD(SKF_GetDevInfo)(dev, &info), SAR_OK);
  const ULONG authAlg = info.DevAuthAlgId;
  EXPECT_EQ(authAlg, static_cast<ULONG>(SGD_SMS4_ECB));
  const BYTE major = info.Version.major;
  EXPECT_EQ(major, 1);
  ASSERT_EQ(STD(SKF_LockDev)(dev, 0xFFFFFFFF), SAR_OK);

  BYTE random[16] = {};
  ASSERT_EQ(STD(SKF_GenRandom)(dev, random, 8), SAR_OK);
  HANDLE key = nullptr;
  ASSERT_EQ(STD(SKF_SetSymmKey)(dev, Data(kDevAuthKey), authAlg, &key), SAR_OK);
  ASSERT_EQ(STD(SKF_EncryptInit)(key, Params(0)), SAR_OK);
  BYTE cryptogram[16] = {};
  ULONG length = sizeof cryptogram;
  ASSERT_EQ(STD(SKF_Encrypt)(key, random, 16, cryptogram, &length), SAR_OK);
  ASSERT_EQ(length, 16u);
  EXPECT_EQ(Bytes(cryptogram, cryptogram + 16),
            Sm4(true, false, Bytes(kDevAuthKey, kDevAuthKey + 16), {}, false,
                Bytes(random, random + 16)));
  EXPECT_EQ(STD(SKF_CloseHandle)(key), SAR_OK);
  ASSERT_EQ(STD(SKF_DevAuth)(dev, cryptogram, length), SAR_OK);
  // Re-entrant for the connection that holds it; another connection waits and times out.
  ASSERT_EQ(STD(SKF_LockDev)(dev, 0xFFFFFFFF), SAR_OK);
  DEVHANDLE other = nullptr;
  ASSERT_EQ(STD(SKF_ConnectDev)(Text(FirstDevice().c_str()), &other), SAR_OK);
  EXPECT_EQ(STD(SKF_LockDev)(other, 200), SAR_TIMEOUTERR);
  EXPECT_EQ(STD(SKF_GenRandom)(other, random, 8), SAR_FAIL);

  // A cryptogram of a wrong key is refused, and every answer needs a fresh random.
  ASSERT_EQ(STD(SKF_GenRandom)(dev, random, 8), SAR_OK);
  cryptogram[0] ^= 1;
  EXPECT_NE(STD(SKF_DevAuth)(dev, cryptogram, length), SAR_OK);

  ASSERT_EQ(STD(SKF_UnlockDev)(dev), SAR_OK);
  EXPECT_EQ(STD(SKF_LockDev)(other, 200), SAR_OK);
  EXPECT_EQ(STD(SKF_UnlockDev)(other), SAR_OK);
  EXPECT_EQ(STD(SKF_DisConnectDev)(other), SAR_OK);
  EXPECT_EQ(STD(SKF_DisConnectDev)(dev), SAR_OK);
}

// The application's two PINs, each with its own counter, and the administrator PIN
// unblocking a user PIN that ten wrong tries locked, the key pair kept.
TEST_F(StandardClient, ListsTheApplicationWithBothPinsAndUnblocksTheUserPin) {
  ASSERT_EQ(STD(SKF_ConnectDev)(Text(FirstDevice().c_str()), &dev), SAR_OK);
  ULONG size = 0;
  ASSERT_EQ(STD(SKF_EnumApplication)(dev, nullptr, &size), SAR_OK);
  std::string names(size, 'x');
  ASSERT_EQ(STD(SKF_EnumApplication)(dev, Text(names), &size), SAR_OK);
  EXPECT_EQ(names, std::string("DEFAULT\0\0", 9));
  ASSERT_EQ(STD(SKF_OpenApplication)(dev, Text("DEFAULT"), &app), SAR_OK);
  ASSERT_EQ(STD(SKF_OpenContainer)(app, Text("DEFAULT"), &con), SAR_OK);

  struct Info {
    ULONG max = 0, left = 0;
    BOOL isDefault = FALSE;
  };
  auto pinInfo = [&](ULONG type) {
    Info i;
    EXPECT_EQ(STD(SKF_GetPINInfo)(app, type, &i.max, &i.left, &i.isDefault), SAR_OK);
    return i;
  };
  for (ULONG type : {ADMIN_TYPE, USER_TYPE}) {
    const Info i = pinInfo(type);
    EXPECT_EQ(i.max, 10u);
    EXPECT_EQ(i.left, 10u);
    EXPECT_EQ(i.isDefault, TRUE);
  }
  ULONG left = 0;
  BOOL ignored = FALSE;
  EXPECT_EQ(STD(SKF_GetPINInfo)(app, 2, &left, &left, &ignored), SAR_USER_TYPE_INVALID);
  EXPECT_EQ(STD(SKF_VerifyPIN)(app, ADMIN_TYPE, Text(kFactoryAdminPin), &left), SAR_OK);
  EXPECT_EQ(STD(SKF_VerifyPIN)(app, ADMIN_TYPE, Text(kFactoryUserPin), &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(left, 9u);
  EXPECT_EQ(pinInfo(USER_TYPE).left, 10u);  // the user's counter is its own

  VerifyUserPin();
  const ECCPUBLICKEYBLOB made = MakeKeyPair();
  for (int i = 0; i < 10; ++i) STD(SKF_VerifyPIN)(app, USER_TYPE, Text("000000"), &left);
  EXPECT_EQ(STD(SKF_VerifyPIN)(app, USER_TYPE, Text(kFactoryUserPin), &left), SAR_PIN_LOCKED);

  EXPECT_EQ(STD(SKF_UnblockPIN)(app, Text("87654321"), Text("Abc123"), &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(left, 8u);
  EXPECT_EQ(STD(SKF_UnblockPIN)(app, Text(kFactoryAdminPin), Text("Abc123"), &left), SAR_OK);
  EXPECT_EQ(left, 10u);
  const Info user = pinInfo(USER_TYPE);
  EXPECT_EQ(user.left, 10u);
  EXPECT_EQ(user.isDefault, FALSE);
  VerifyUserPin("Abc123");
  const ECCPUBLICKEYBLOB kept = ExportPublicKey(TRUE);
  EXPECT_EQ(std::memcmp(&made, &kept, sizeof made), 0);

  ASSERT_EQ(STD(SKF_ChangePIN)(app, ADMIN_TYPE, Text(kFactoryAdminPin), Text("Admin2024"), &left),
            SAR_OK);
  EXPECT_EQ(pinInfo(ADMIN_TYPE).isDefault, FALSE);
  EXPECT_EQ(STD(SKF_VerifyPIN)(app, ADMIN_TYPE, Text("Admin2024"), &left), SAR_OK);
  EXPECT_EQ(STD(SKF_DisConnectDev)(dev), SAR_OK);
}

// Container listing and export, the digest with the signer's Z value, a signature that
// OpenSSL verifies over the message, and the key's own check of it.
TEST_F(StandardClient, SignsWhatOpensslVerifiesOverTheDigestWithZ) {
  Open();
  VerifyUserPin();
  MakeKeyPair();
  ULONG size = 0;
  ASSERT_EQ(STD(SKF_EnumContainer)(app, nullptr, &size), SAR_OK);
  std::string names(size, 'x');
  ASSERT_EQ(STD(SKF_EnumContainer)(app, Text(names), &size), SAR_OK);
  EXPECT_EQ(names, std::string("DEFAULT\0\0", 9));
  ULONG type = 0;
  ASSERT_EQ(STD(SKF_GetContainerType)(con, &type), SAR_OK);
  EXPECT_EQ(type, kEccContainer);
  ECCPUBLICKEYBLOB pub = ExportPublicKey(TRUE);
  const ULONG bits = pub.BitLen;
  EXPECT_EQ(bits, 256u);
  const ECCPUBLICKEYBLOB forEncryption = ExportPublicKey(FALSE);
  EXPECT_EQ(std::memcmp(&pub, &forEncryption, sizeof pub), 0);

  const std::string message = "a message signed by a standard client";
  HANDLE hash = nullptr;
  ASSERT_EQ(STD(SKF_DigestInit)(dev, SGD_SM3, &pub, Data(kSignerId), 16, &hash), SAR_OK);
  BYTE digest[32] = {};
  ULONG digestLen = sizeof digest;
  ASSERT_EQ(STD(SKF_Digest)(hash, Data(message.data()), static_cast<ULONG>(message.size()), digest,
                            &digestLen),
            SAR_OK);
  EXPECT_EQ(STD(SKF_CloseHandle)(hash), SAR_OK);
  Bytes zm = Sm2Z(Bytes(kSignerId, kSignerId + 16), Point(pub.XCoordinate), Point(pub.YCoordinate));
  zm.insert(zm.end(), message.begin(), message.end());
  ASSERT_EQ(Bytes(digest, digest + 32), Sm3(zm));

  ECCSIGNATUREBLOB signature;
  ASSERT_EQ(STD(SKF_ECCSignData)(con, digest, 32, &signature), SAR_OK);
  const Sm2Key key = Sm2PublicKey(Point(pub.XCoordinate), Point(pub.YCoordinate));
  ASSERT_TRUE(key);
  EXPECT_TRUE(Sm2VerifyMessage(key.get(), Bytes(message.begin(), message.end()),
                               Bytes(kSignerId, kSignerId + 16), Point(signature.r),
                               Point(signature.s)));
  EXPECT_EQ(STD(SKF_ECCVerify)(dev, &pub, digest, 32, &signature), SAR_OK);
  signature.s[63] ^= 1;
  EXPECT_NE(STD(SKF_ECCVerify)(dev, &pub, digest, 32, &signature), SAR_OK);
  EXPECT_FALSE(Sm2VerifyMessage(key.get(), Bytes(message.begin(), message.end()),
                                Bytes(kSignerId, kSignerId + 16), Point(signature.r),
                                Point(signature.s)));
}

// SM4 in ECB and CBC, with and without padding, encrypting what OpenSSL decrypts and
// decrypting what OpenSSL encrypted; the parameter block goes by value.
TEST_F(StandardClient, EncryptsAndDecryptsSm4AsOpensslDoes) {
  Open();
  struct Case {
    ULONG alg;
    bool cbc;
    ULONG padding;
    size_t length;
  };
  const Case cases[] = {
      {SGD_SMS4_ECB, false, 0, 32},
      {SGD_SMS4_ECB, false, 1, 37},
      {SGD_SMS4_CBC, true, 0, 48},
      {SGD_SMS4_CBC, true, 1, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("alg " + std::to_string(c.alg) + " padding " + std::to_string(c.padding));
    const Bytes sessionKey = RandomBytes(16);
    const Bytes iv = c.cbc ? RandomBytes(16) : Bytes{};
    const Bytes plain = RandomBytes(c.length);
    HANDLE key = nullptr;
    ASSERT_EQ(STD(SKF_SetSymmKey)(dev, Data(sessionKey.data()), c.alg, &key), SAR_OK);

    ASSERT_EQ(STD(SKF_EncryptInit)(key, Params(c.padding, iv)), SAR_OK);
    Bytes out(c.length + 16);
    ULONG outLen = static_cast<ULONG>(out.size());
    ASSERT_EQ(STD(SKF_Encrypt)(key, Data(plain.data()), static_cast<ULONG>(plain.size()),
                               out.data(), &outLen),
              SAR_OK);
    out.resize(outLen);
    EXPECT_EQ(out, Sm4(true, c.cbc, sessionKey, iv, c.padding == 1, plain));

    const Bytes theirs = Sm4(true, c.cbc, sessionKey, iv, c.padding == 1, plain);
    ASSERT_EQ(STD(SKF_DecryptInit)(key, Params(c.padding, iv)), SAR_OK);
    Bytes back(theirs.size());
    ULONG backLen = static_cast<ULONG>(back.size());
    ASSERT_EQ(STD(SKF_Decrypt)(key, Data(theirs.data()), static_cast<ULONG>(theirs.size()),
                               back.data(), &backLen),
              SAR_OK);
    back.resize(backLen);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(STD(SKF_CloseHandle)(key), SAR_OK);
  }
}

// SM2 encryption to a key the caller gives, into the standard's ECCCIPHERBLOB: OpenSSL
// decrypts it with the matching private key.
TEST_F(StandardClient, ExtEccEncryptIsWhatOpensslDecrypts) {
  Open();
  Bytes x, y;
  const Sm2Key theirs = NewSm2Key(&x, &y);
  ASSERT_TRUE(theirs);
  ECCPUBLICKEYBLOB pub;
  std::memset(&pub, 0, sizeof pub);
  pub.BitLen = 256;
  std::memcpy(pub.XCoordinate + 32, x.data(), 32);
  std::memcpy(pub.YCoordinate + 32, y.data(), 32);
  const Bytes plain = RandomBytes(45);
  // The blob with room for its ciphertext, as callers allocate it.
  Bytes space(sizeof(ECCCIPHERBLOB) - 1 + plain.size());
  auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(space.data());
  ASSERT_EQ(
      STD(SKF_ExtECCEncrypt)(dev, &pub, Data(plain.data()), static_cast<ULONG>(plain.size()), blob),
      SAR_OK);
  const ULONG cipherLen = blob->CipherLen;
  ASSERT_EQ(cipherLen, plain.size());
  Sm2Cipher parts{Point(blob->XCoordinate), Point(blob->YCoordinate),
                  Bytes(blob->HASH, blob->HASH + 32),
                  Bytes(blob->Cipher, blob->Cipher + cipherLen)};
  EXPECT_EQ(Sm2Decrypt(theirs.get(), Sm2Der(parts)), plain);
}

// A session key that OpenSSL wrapped for the key's public key is unwrapped inside the key
// and decrypts what OpenSSL encrypted with it.
TEST_F(StandardClient, ImportsASessionKeyOpensslWrapped) {
  Open();
  VerifyUserPin();
  MakeKeyPair();
  const ECCPUBLICKEYBLOB pub = ExportPublicKey(FALSE);
  const Sm2Key key = Sm2PublicKey(Point(pub.XCoordinate), Point(pub.YCoordinate));
  ASSERT_TRUE(key);
  const Bytes sessionKey = RandomBytes(16);
  Sm2Cipher parts;
  ASSERT_TRUE(ParseSm2Der(Sm2Encrypt(key.get(), sessionKey), &parts));
  Bytes wrapped(sizeof(ECCCIPHERBLOB) - 1 + parts.cipher.size());
  auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(wrapped.data());
  std::memcpy(blob->XCoordinate + 32, parts.x.data(), 32);
  std::memcpy(blob->YCoordinate + 32, parts.y.data(), 32);
  std::memcpy(blob->HASH, parts.hash.data(), 32);
  blob->CipherLen = static_cast<ULONG>(parts.cipher.size());
  std::memcpy(blob->Cipher, parts.cipher.data(), parts.cipher.size());

  HANDLE imported = nullptr;
  ASSERT_EQ(STD(SKF_ImportSessionKey)(con, SGD_SMS4_ECB, wrapped.data(),
                                      static_cast<ULONG>(wrapped.size()), &imported),
            SAR_OK);
  const Bytes plain = RandomBytes(64);
  const Bytes cipher = Sm4(true, false, sessionKey, {}, false, plain);
  ASSERT_EQ(STD(SKF_DecryptInit)(imported, Params(0)), SAR_OK);
  Bytes out(cipher.size());
  ULONG outLen = static_cast<ULONG>(out.size());
  ASSERT_EQ(STD(SKF_Decrypt)(imported, Data(cipher.data()), static_cast<ULONG>(cipher.size()),
                             out.data(), &outLen),
            SAR_OK);
  out.resize(outLen);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(STD(SKF_CloseHandle)(imported), SAR_OK);

  // Without the user state the key unwraps nothing.
  ASSERT_EQ(STD(SKF_ClearSecureState)(app), SAR_OK);
  EXPECT_EQ(STD(SKF_ImportSessionKey)(con, SGD_SMS4_ECB, wrapped.data(),
                                      static_cast<ULONG>(wrapped.size()), &imported),
            SAR_USER_NOT_LOGGED_IN);
}

// The clean-up standard clients write: the application closed first, its container after;
// the container's close is not an error, a handle never issued is.
TEST_F(StandardClient, ClosesTheApplicationBeforeItsContainer) {
  Open();
  HANDLE key = nullptr;
  ASSERT_EQ(STD(SKF_SetSymmKey)(dev, Data(kDevAuthKey), SGD_SMS4_ECB, &key), SAR_OK);
  ASSERT_EQ(STD(SKF_CloseApplication)(app), SAR_OK);
  EXPECT_EQ(STD(SKF_CloseContainer)(con), SAR_OK);
  ULONG type = 0;
  EXPECT_EQ(STD(SKF_GetContainerType)(con, &type), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(STD(SKF_CloseContainer)(con), SAR_INVALIDHANDLEERR);  // once only
  EXPECT_EQ(STD(SKF_CloseContainer)(reinterpret_cast<HCONTAINER>(0x7FFF0)), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(STD(SKF_DisConnectDev)(dev), SAR_OK);
  EXPECT_EQ(STD(SKF_CloseHandle)(key), SAR_OK);  // the device's close ended it
  EXPECT_EQ(STD(SKF_CloseHandle)(key), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(STD(SKF_DisConnectDev)(dev), SAR_INVALIDHANDLEERR);
}

// The standard's functions in the order of the library's function list.
const char* const kStandardNames[] = {"SKF_WaitForDevEvent",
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

bool InLibrary(const void* function) {
  Dl_info info{};
  if (function == nullptr || ::dladdr(function, &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  std::error_code ec;
  return fs::equivalent(info.dli_fname, LibraryPath(), ec);
}

// The process's own library defines every name first; the library's function list and its
// names still lead to its own functions, never to those.
TEST(StandardLibrary, BindsToItselfBesideAnotherLibraryOfTheSameNames) {
  ASSERT_NE(Library(), nullptr) << ::dlerror();
  ASSERT_EQ(std::size(kStandardNames), 78u);
  // The process's lookup finds the other library's definitions: the setting is real.
  EXPECT_FALSE(InLibrary(::dlsym(RTLD_DEFAULT, "SKF_ChangePIN")));
  EXPECT_FALSE(InLibrary(::dlsym(RTLD_DEFAULT, "SKF_GetFuncList")));

  using GetFuncListFn = ULONG (*)(void**);
  auto getList = reinterpret_cast<GetFuncListFn>(::dlsym(Library(), "SKF_GetFuncList"));
  ASSERT_TRUE(InLibrary(reinterpret_cast<void*>(getList)));
  void* list = nullptr;
  ASSERT_EQ(getList(&list), SAR_OK);
  // A 32-bit version, then one pointer per function, naturally aligned.
  const auto* slots = static_cast<const unsigned char*>(list) + alignof(void*);
  for (size_t i = 0; i < std::size(kStandardNames); ++i) {
    void* byName = ::dlsym(Library(), kStandardNames[i]);
    void* slot = nullptr;
    std::memcpy(&slot, slots + i * sizeof(void*), sizeof slot);
    EXPECT_TRUE(InLibrary(byName)) << kStandardNames[i];
    EXPECT_TRUE(InLibrary(slot)) << kStandardNames[i] << " at slot " << i;
    EXPECT_EQ(slot, byName) << kStandardNames[i];
  }
  // Calls through the list stay in the library too.
  using CloseHandleFn = ULONG (*)(HANDLE);
  void* closeSlot = nullptr;
  std::memcpy(&closeSlot, slots + 77 * sizeof(void*), sizeof closeSlot);
  EXPECT_EQ(reinterpret_cast<CloseHandleFn>(closeSlot)(reinterpret_cast<HANDLE>(0x7FFF0)),
            SAR_INVALIDHANDLEERR);
  EXPECT_EQ(ForeignStubCalls(), 0u);
}

}  // namespace
}  // namespace conformance
