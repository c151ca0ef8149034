// Binary interface of the device library: the smart-key function list with its
// result codes, plus the vendor fingerprint and mnemonic entry points.
//
// This is the only header shared by the tool and the device library. It is plain
// C so that any library exporting these names can serve the tool.
#ifndef COMMON_DEV_SKFAPI_H
#define COMMON_DEV_SKFAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fixes the memory layout and call signatures that client and device library must agree on byte
// for byte. A client obtains the function table through PFN_SKF_GetFuncList, connects a device,
// opens an application on it and then a container in that, each handle coming from the one before;
// the vendor functions take the same handles but are found by symbol name. Results come back as
// 32-bit codes and data through pointers. ULONG is a fixed 32-bit type, because `unsigned long` is
// 64 bits wide on 64-bit Linux and would change every structure. The C++ assertions at the end
// stop the build when a size, an offset or a checked table slot moves.
typedef uint32_t ULONG;
// Four bytes wide, unlike C++ `bool`. A `BOOL*` argument must therefore point to a real BOOL; a
// one-byte `bool` there would let the library write three bytes past it.
typedef int32_t BOOL;
typedef uint8_t BYTE;
// Not const, even where a function just reads the text, so a C++ caller with a constant string
// needs a mutable copy or a cast.
typedef char* LPSTR;
typedef void* HANDLE;
// The device, application and container handles are all plain `void*`, so the compiler accepts one
// in place of another. Check the handle kind by eye whenever a call is added or changed.
typedef HANDLE DEVHANDLE;
typedef HANDLE HAPPLICATION;
typedef HANDLE HCONTAINER;

// Keeps a symbol in the library's dynamic table even when the library is built with hidden
// visibility. Without it, a lookup by name would not find the function in such a build.
#define SKF_EXPORT __attribute__((visibility("default")))

/* ---- Result codes of the smart-key standard ---------------------------------- */
/* A key pair's short fingerprint, as both the key's and the tool's status show it: the
   first bytes of SHA-256 over the public point's X || Y, in lower-case hex. */
#define SKF_PUBKEY_DIGEST_BYTES 8u

// Zero is the one success value. The errors below run without a gap from 0x0A000001 to 0x0A000032,
// but the vendor codes lie outside that range, so test for failure with `!= SAR_OK` and not with a
// range check.
#define SAR_OK 0x00000000u
#define SAR_FAIL 0x0A000001u
#define SAR_UNKNOWNERR 0x0A000002u
#define SAR_NOTSUPPORTYETERR 0x0A000003u
#define SAR_FILEERR 0x0A000004u
#define SAR_INVALIDHANDLEERR 0x0A000005u
#define SAR_INVALIDPARAMERR 0x0A000006u
#define SAR_READFILEERR 0x0A000007u
#define SAR_WRITEFILEERR 0x0A000008u
#define SAR_NAMELENERR 0x0A000009u
#define SAR_KEYUSAGEERR 0x0A00000Au
#define SAR_MODULUSLENERR 0x0A00000Bu
#define SAR_NOTINITIALIZEERR 0x0A00000Cu
#define SAR_OBJERR 0x0A00000Du
#define SAR_MEMORYERR 0x0A00000Eu
#define SAR_TIMEOUTERR 0x0A00000Fu
#define SAR_INDATALENERR 0x0A000010u
#define SAR_INDATAERR 0x0A000011u
#define SAR_GENRANDERR 0x0A000012u
#define SAR_HASHOBJERR 0x0A000013u
#define SAR_HASHERR 0x0A000014u
#define SAR_GENRSAKEYERR 0x0A000015u
#define SAR_RSAMODULUSLENERR 0x0A000016u
#define SAR_CSPIMPRTPUBKEYERR 0x0A000017u
#define SAR_RSAENCERR 0x0A000018u
#define SAR_RSADECERR 0x0A000019u
#define SAR_HASHNOTEQUALERR 0x0A00001Au
#define SAR_KEYNOTFOUNTERR 0x0A00001Bu
#define SAR_CERTNOTFOUNTERR 0x0A00001Cu
#define SAR_NOTEXPORTERR 0x0A00001Du
#define SAR_DECRYPTPADERR 0x0A00001Eu
#define SAR_MACLENERR 0x0A00001Fu
#define SAR_BUFFER_TOO_SMALL 0x0A000020u
#define SAR_KEYINFOTYPEERR 0x0A000021u
#define SAR_NOT_EVENTERR 0x0A000022u
#define SAR_DEVICE_REMOVED 0x0A000023u
#define SAR_PIN_INCORRECT 0x0A000024u
#define SAR_PIN_LOCKED 0x0A000025u
#define SAR_PIN_INVALID 0x0A000026u
#define SAR_PIN_LEN_RANGE 0x0A000027u
#define SAR_USER_ALREADY_LOGGED_IN 0x0A000028u
#define SAR_USER_PIN_NOT_INITIALIZED 0x0A000029u
#define SAR_USER_TYPE_INVALID 0x0A00002Au
#define SAR_APPLICATION_NAME_INVALID 0x0A00002Bu
#define SAR_APPLICATION_EXISTS 0x0A00002Cu
#define SAR_USER_NOT_LOGGED_IN 0x0A00002Du
#define SAR_APPLICATION_NOT_EXISTS 0x0A00002Eu
#define SAR_FILE_ALREADY_EXIST 0x0A00002Fu
#define SAR_NO_ROOM 0x0A000030u
#define SAR_FILE_NOT_EXIST 0x0A000031u
#define SAR_REACH_MAX_CONTAINER_COUNT 0x0A000032u

/* ---- Vendor fingerprint codes ------------------------------------------------ */
#define FP_ERR_ID 0x0B000001u            /* fingerprint identifier error */
#define FP_ERR_IMAGE 0x0B000002u         /* fingerprint image error */
#define FP_ERR_NO_MATCH 0x0B000003u      /* no stored fingerprint matched */
#define FP_ERR_NOT_LIFTED 0x0B000004u    /* finger did not lift */
#define FP_ERR_NO_FINGER 0x0B000005u     /* no finger on the sensor */
#define FP_ERR_NO_PERMISSION 0x0B000007u /* matched, but not bound for encryption */
// The top bit is set, so this value turns negative in a signed 32-bit variable. Keep result codes
// in ULONG when comparing or printing them.
#define FP_ERR_WAIT_FINGER 0x8A000202u   /* no finger yet */
// A small number outside both the 0x0A and the 0x0B series, so the high byte alone can't tell
// which codes belong to the fingerprint functions.
#define FP_ERR_STOPPED 0x0000009Eu       /* the operation was stopped */

// These two values go into the `ulPINType` argument of the PIN functions. SKF_UnblockPIN has no
// such argument, since its parameters already name the administrator PIN and the user PIN.
#define SKF_ADMIN_TYPE 0u
#define SKF_USER_TYPE 1u

/* ---- Algorithm identifiers ----------------------------------------------------- */
#define SGD_SM1_ECB 0x00000101u
// A cipher identifier joins a family in the second byte with a mode bit in the lowest: SM4 is
// 0x400 and CBC is 0x02, which gives 0x402. ECB is 0x01, CFB 0x04, OFB 0x08 and MAC 0x10.
#define SGD_SM1_CBC 0x00000102u
#define SGD_SSF33_ECB 0x00000201u
#define SGD_SSF33_CBC 0x00000202u
#define SGD_SM4_ECB 0x00000401u
#define SGD_SM4_CBC 0x00000402u
#define SGD_SM4_CFB 0x00000404u
#define SGD_SM4_OFB 0x00000408u
#define SGD_SM4_MAC 0x00000410u
#define SGD_RSA 0x00010000u
#define SGD_SM2_1 0x00020100u /* SM2 signature */
#define SGD_SM2_2 0x00020200u /* SM2 key exchange */
#define SGD_SM2_3 0x00020400u /* SM2 encryption */
// The digest identifiers are small single bits that overlap the mode bits of the ciphers above, so
// a value has a meaning only together with the kind of algorithm the argument expects.
#define SGD_SM3 0x00000001u
#define SGD_SHA1 0x00000002u
#define SGD_SHA256 0x00000004u

/* ---- Device events and states, container types, padding --------------------------- */
#define DEV_ABSENT_STATE 0u
#define DEV_PRESENT_STATE 1u
#define DEV_UNKNOW_STATE 2u
// Events and states are separate number sets that overlap: 2 is a removal as an event, but the
// unknown state as a state. Compare the output of SKF_WaitForDevEvent with these and that of
// SKF_GetDevState with the DEV_ values.
#define SKF_DEV_EVENT_ARRIVAL 1u
#define SKF_DEV_EVENT_REMOVAL 2u
#define SKF_CONTAINER_EMPTY 0u
#define SKF_CONTAINER_RSA 1u
#define SKF_CONTAINER_ECC 2u
#define SKF_NO_PADDING 0u
// PKCS#5 padding always adds bytes: with a 16-byte block, 16 bytes of input become 32. With
// SKF_NO_PADDING, ECB and CBC input has to be a whole number of blocks.
#define SKF_PKCS5_PADDING 1u

/* ---- Records -------------------------------------------------------------------- */
#define FP_MAX_RECORDS 10
#define FP_NAME_SIZE 32
// Attributes are separate bits and can be combined: 0x5 has both set. Test with `&`, and when
// changing one bit carry the others over, because V_FP_SetAttr takes the whole value.
#define FP_ATTR_CRYPTO 0x1u
#define FP_ATTR_WBF 0x4u

/* One stored fingerprint: exactly 40 bytes, little-endian. */
typedef struct FP_RECORD {
  ULONG uId;
  char name[FP_NAME_SIZE]; /* UTF-8, zero-terminated inside the 32 bytes */
  ULONG uAttr;
} FP_RECORD;

/* List header filled by V_FP_GetInfo. pRecords points to FP_MAX_RECORDS records;
   the library never fills more. */
typedef struct FP_INFO {
  ULONG uReserved;
  ULONG uEnrollCount;
  ULONG uMaxCount;
  // A pointer and not an inline array, so copying an FP_INFO leaves both copies sharing the same
  // records. Ten records of 40 bytes need 400 bytes. With 8-byte pointers, natural alignment puts
  // this field at offset 16, after four bytes of padding; packing this structure would move it to
  // 12.
  FP_RECORD* pRecords;
  ULONG uCount;
} FP_INFO;

// Coordinate arrays are sized for 512 bits, that is 64 bytes, whatever the curve. A 256-bit SM2
// coordinate fills just 32 of them, so code that needs the bare value must not take the whole
// array.
#define ECC_MAX_XCOORDINATE_BITS_LEN 512
#define ECC_MAX_YCOORDINATE_BITS_LEN 512

/* The standard's structures are byte-packed, as clients built with its header lay them
   out: without packing the two-byte versions would shift DEVINFO's capability fields,
   and ECCCIPHERBLOB would end in three bytes of padding that a packed client does not
   allocate. The vendor records above and the function list below keep natural
   alignment. */
#pragma pack(push, 1)

typedef struct Struct_ECCPUBLICKEYBLOB {
  ULONG BitLen;
  BYTE XCoordinate[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
  BYTE YCoordinate[ECC_MAX_YCOORDINATE_BITS_LEN / 8];
} ECCPUBLICKEYBLOB;

#define MAX_IV_LEN 32
// Room for a 2048-bit modulus. The arrays built on it keep their full size for shorter keys, so a
// 1024-bit modulus uses 128 of the 256 bytes and BitLen tells the difference.
#define MAX_RSA_MODULUS_LEN 256
#define MAX_RSA_EXPONENT_LEN 4

typedef struct Struct_Version {
  BYTE major;
  BYTE minor;
} VERSION;

typedef struct Struct_DEVINFO {
  VERSION Version;
  char Manufacturer[64];
  char Issuer[64];
  char Label[32];
  char SerialNumber[32];
  VERSION HWVersion;
  VERSION FirmwareVersion;
  // Sits at offset 198 (2 + 64 + 64 + 32 + 32 + 2 + 2), which is not a multiple of four. Read this
  // and the following numbers through the structure or copy them out; a plain `ULONG*` to one of
  // them would be misaligned.
  ULONG AlgSymCap;
  ULONG AlgAsymCap;
  ULONG AlgHashCap;
  ULONG DevAuthAlgId;
  ULONG TotalSpace;
  ULONG FreeSpace;
  ULONG MaxECCBufferSize;
  ULONG MaxBufferSize;
  BYTE Reserved[64];
} DEVINFO;

typedef struct Struct_FILEATTRIBUTE {
  char FileName[32];
  ULONG FileSize;
  ULONG ReadRights;
  ULONG WriteRights;
} FILEATTRIBUTE;

typedef struct Struct_RSAPUBLICKEYBLOB {
  ULONG AlgID;
  ULONG BitLen;
  BYTE Modulus[MAX_RSA_MODULUS_LEN];
  BYTE PublicExponent[MAX_RSA_EXPONENT_LEN];
} RSAPUBLICKEYBLOB;

// Carries a complete RSA private key, with the factors and exponents for the faster computation at
// half the modulus length: 8 + 256 + 4 + 256 + 5 * 128 = 1164 bytes. Each copy is as secret as the
// key itself, so wipe it after use.
typedef struct Struct_RSAPRIVATEKEYBLOB {
  ULONG AlgID;
  ULONG BitLen;
  BYTE Modulus[MAX_RSA_MODULUS_LEN];
  BYTE PublicExponent[MAX_RSA_EXPONENT_LEN];
  BYTE PrivateExponent[MAX_RSA_MODULUS_LEN];
  BYTE Prime1[MAX_RSA_MODULUS_LEN / 2];
  BYTE Prime2[MAX_RSA_MODULUS_LEN / 2];
  BYTE Prime1Exponent[MAX_RSA_MODULUS_LEN / 2];
  BYTE Prime2Exponent[MAX_RSA_MODULUS_LEN / 2];
  BYTE Coefficient[MAX_RSA_MODULUS_LEN / 2];
} RSAPRIVATEKEYBLOB;

typedef struct Struct_ECCPRIVATEKEYBLOB {
  ULONG BitLen;
  BYTE PrivateKey[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
} ECCPRIVATEKEYBLOB;

/* SM2 ciphertext: C1 as X and Y (each right-aligned in 64 bytes), C3 as HASH, then
   CipherLen bytes of C2 starting at Cipher. */
typedef struct Struct_ECCCIPHERBLOB {
  BYTE XCoordinate[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
  BYTE YCoordinate[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
  BYTE HASH[32];
  ULONG CipherLen;
  // The first byte of a tail of CipherLen bytes, so `sizeof` covers just one of them. Allocate 164
  // + n bytes for n bytes of ciphertext: a wrapped 16-byte SM4 key takes 180. Such blobs can't be
  // put in an array or copied by plain assignment without losing the tail.
  BYTE Cipher[1];
} ECCCIPHERBLOB;

/* r and s, each right-aligned in 64 bytes. */
typedef struct Struct_ECCSIGNATUREBLOB {
  BYTE r[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
  BYTE s[ECC_MAX_XCOORDINATE_BITS_LEN / 8];
} ECCSIGNATUREBLOB;

// Moves an encryption key pair into a container in two layers: the private key is encrypted under
// a symmetric key, and that key is encrypted in ECCCipherBlob. The cipher blob has to stay last
// because its tail grows past the end of the structure; with a 16-byte symmetric key the total is
// 208 + 164 + 16 = 388 bytes.
typedef struct Struct_ENVELOPEDKEYBLOB {
  ULONG Version;
  ULONG ulSymmAlgID;
  ULONG ulBits;
  BYTE cbEncryptedPriKey[64];
  ECCPUBLICKEYBLOB PubKey;
  ECCCIPHERBLOB ECCCipherBlob;
} ENVELOPEDKEYBLOB;

typedef struct Struct_BLOCKCIPHERPARAM {
  // The buffer has a fixed size, and IVLen says how many of its bytes count: 16 for SM4 in CBC
  // mode, none in ECB mode.
  BYTE IV[MAX_IV_LEN];
  ULONG IVLen;
  ULONG PaddingType;
  ULONG FeedBitLen;
} BLOCKCIPHERPARAM;

#pragma pack(pop)

/* ---- The function list, in the standard's order ---------------------------------- */
typedef struct SKF_FUNCLIST {
  // Four bytes, followed by padding up to pointer alignment, so on a 64-bit build the first
  // function pointer is at offset 8 and slot i at 8 + 8 * i. Callers reach functions by position,
  // so an entry may not be inserted, removed or reordered.
  ULONG version;
  /* device */
  ULONG (*SKF_WaitForDevEvent)(LPSTR szDevName, ULONG* pulDevNameLen, ULONG* pulEvent);
  ULONG (*SKF_CancelWaitForDevEvent)(void);
  // `pulSize` carries the buffer size in and the needed or written size out, and a null list asks
  // for the size alone. Names are zero-terminated one after another with an extra zero at the end:
  // "K1" and "K2" take 3 + 3 + 1 = 7 bytes. The set of keys can change between the two calls, so
  // the second can still find the buffer too small.
  ULONG (*SKF_EnumDev)(BOOL bPresent, LPSTR szNameList, ULONG* pulSize);
  ULONG (*SKF_ConnectDev)(LPSTR szName, DEVHANDLE* phDev);
  // Comes last when a session is taken down: containers and applications were opened through this
  // device handle, so close them first.
  ULONG (*SKF_DisConnectDev)(DEVHANDLE hDev);
  // Takes a name and not a handle, so the state can be asked without connecting.
  ULONG (*SKF_GetDevState)(LPSTR szDevName, ULONG* pulDevState);
  ULONG (*SKF_SetLabel)(DEVHANDLE hDev, LPSTR szLabel);
  ULONG (*SKF_GetDevInfo)(DEVHANDLE hDev, DEVINFO* pDevInfo);
  ULONG (*SKF_LockDev)(DEVHANDLE hDev, ULONG ulTimeOut);
  ULONG (*SKF_UnlockDev)(DEVHANDLE hDev);
  ULONG(*SKF_Transmit)
  (DEVHANDLE hDev, BYTE* pbCommand, ULONG ulCommandLen, BYTE* pbData, ULONG* pulDataLen);
  /* access control */
  ULONG (*SKF_ChangeDevAuthKey)(DEVHANDLE hDev, BYTE* pbKeyValue, ULONG ulKeyLen);
  ULONG (*SKF_DevAuth)(DEVHANDLE hDev, BYTE* pbAuthData, ULONG ulLen);
  // PINs pass as zero-terminated text with no length, so a zero character inside one would cut it
  // short unnoticed. `pulRetryCount` reports the tries left, which matters when the call fails.
  ULONG(*SKF_ChangePIN)
  (HAPPLICATION hApplication, ULONG ulPINType, LPSTR szOldPin, LPSTR szNewPin,
   ULONG* pulRetryCount);
  ULONG(*SKF_GetPINInfo)
  (HAPPLICATION hApplication, ULONG ulPINType, ULONG* pulMaxRetryCount, ULONG* pulRemainRetryCount,
   BOOL* pbDefaultPin);
  ULONG(*SKF_VerifyPIN)
  (HAPPLICATION hApplication, ULONG ulPINType, LPSTR szPIN, ULONG* pulRetryCount);
  ULONG(*SKF_UnblockPIN)
  (HAPPLICATION hApplication, LPSTR szAdminPIN, LPSTR szNewUserPIN, ULONG* pulRetryCount);
  // Drops the login state of the application, after which operations that need the PIN require a
  // new SKF_VerifyPIN.
  ULONG (*SKF_ClearSecureState)(HAPPLICATION hApplication);
  /* applications */
  ULONG(*SKF_CreateApplication)
  (DEVHANDLE hDev, LPSTR szAppName, LPSTR szAdminPin, ULONG dwAdminPinRetryCount, LPSTR szUserPin,
   ULONG dwUserPinRetryCount, ULONG dwCreateFileRights, HAPPLICATION* phApplication);
  ULONG (*SKF_EnumApplication)(DEVHANDLE hDev, LPSTR szAppName, ULONG* pulSize);
  ULONG (*SKF_DeleteApplication)(DEVHANDLE hDev, LPSTR szAppName);
  ULONG (*SKF_OpenApplication)(DEVHANDLE hDev, LPSTR szAppName, HAPPLICATION* phApplication);
  ULONG (*SKF_CloseApplication)(HAPPLICATION hApplication);
  /* files */
  ULONG(*SKF_CreateFile)
  (HAPPLICATION hApplication, LPSTR szFileName, ULONG ulFileSize, ULONG ulReadRights,
   ULONG ulWriteRights);
  ULONG (*SKF_DeleteFile)(HAPPLICATION hApplication, LPSTR szFileName);
  ULONG (*SKF_EnumFiles)(HAPPLICATION hApplication, LPSTR szFileList, ULONG* pulSize);
  ULONG (*SKF_GetFileInfo)(HAPPLICATION hApplication, LPSTR szFileName, FILEATTRIBUTE* pFileInfo);
  ULONG(*SKF_ReadFile)
  (HAPPLICATION hApplication, LPSTR szFileName, ULONG ulOffset, ULONG ulSize, BYTE* pbOutData,
   ULONG* pulOutLen);
  ULONG(*SKF_WriteFile)
  (HAPPLICATION hApplication, LPSTR szFileName, ULONG ulOffset, BYTE* pbData, ULONG ulSize);
  /* containers */
  ULONG(*SKF_CreateContainer)
  (HAPPLICATION hApplication, LPSTR szContainerName, HCONTAINER* phContainer);
  ULONG (*SKF_DeleteContainer)(HAPPLICATION hApplication, LPSTR szContainerName);
  ULONG(*SKF_OpenContainer)
  (HAPPLICATION hApplication, LPSTR szContainerName, HCONTAINER* phContainer);
  ULONG (*SKF_CloseContainer)(HCONTAINER hContainer);
  ULONG (*SKF_EnumContainer)(HAPPLICATION hApplication, LPSTR szContainerName, ULONG* pulSize);
  // Answers one of the SKF_CONTAINER_ values, which also tells a caller which public key structure
  // to expect from SKF_ExportPublicKey.
  ULONG (*SKF_GetContainerType)(HCONTAINER hContainer, ULONG* pulContainerType);
  ULONG(*SKF_ImportCertificate)
  (HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbCert, ULONG ulCertLen);
  ULONG(*SKF_ExportCertificate)
  (HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbCert, ULONG* pulCertLen);
  /* cryptographic services */
  ULONG (*SKF_GenRandom)(DEVHANDLE hDev, BYTE* pbRandom, ULONG ulRandomLen);
  ULONG (*SKF_GenExtRSAKey)(DEVHANDLE hDev, ULONG ulBitsLen, RSAPRIVATEKEYBLOB* pBlob);
  ULONG (*SKF_GenRSAKeyPair)(HCONTAINER hContainer, ULONG ulBitsLen, RSAPUBLICKEYBLOB* pBlob);
  ULONG(*SKF_ImportRSAKeyPair)
  (HCONTAINER hContainer, ULONG ulSymAlgId, BYTE* pbWrappedKey, ULONG ulWrappedKeyLen,
   BYTE* pbEncryptedData, ULONG ulEncryptedDataLen);
  ULONG(*SKF_RSASignData)
  (HCONTAINER hContainer, BYTE* pbData, ULONG ulDataLen, BYTE* pbSignature, ULONG* pulSignLen);
  ULONG(*SKF_RSAVerify)
  (DEVHANDLE hDev, RSAPUBLICKEYBLOB* pRSAPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
   BYTE* pbSignature, ULONG ulSignLen);
  ULONG(*SKF_RSAExportSessionKey)
  (HCONTAINER hContainer, ULONG ulAlgId, RSAPUBLICKEYBLOB* pPubKey, BYTE* pbData, ULONG* pulDataLen,
   HANDLE* phSessionKey);
  ULONG(*SKF_ExtRSAPubKeyOperation)
  (DEVHANDLE hDev, RSAPUBLICKEYBLOB* pRSAPubKeyBlob, BYTE* pbInput, ULONG ulInputLen,
   BYTE* pbOutput, ULONG* pulOutputLen);
  ULONG(*SKF_ExtRSAPriKeyOperation)
  (DEVHANDLE hDev, RSAPRIVATEKEYBLOB* pRSAPriKeyBlob, BYTE* pbInput, ULONG ulInputLen,
   BYTE* pbOutput, ULONG* pulOutputLen);
  // Just the public half comes back in `pBlob`; the private key stays in the container and is used
  // through its handle.
  ULONG (*SKF_GenECCKeyPair)(HCONTAINER hContainer, ULONG ulAlgId, ECCPUBLICKEYBLOB* pBlob);
  ULONG (*SKF_ImportECCKeyPair)(HCONTAINER hContainer, ENVELOPEDKEYBLOB* pEnvelopedKeyBlob);
  ULONG(*SKF_ECCSignData)
  (HCONTAINER hContainer, BYTE* pbData, ULONG ulDataLen, ECCSIGNATUREBLOB* pSignature);
  ULONG(*SKF_ECCVerify)
  (DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
   ECCSIGNATUREBLOB* pSignature);
  // Creates a session key, writes it to `pData` encrypted for `pPubKey`, and returns a handle to
  // the same key. `pData` needs room for the tail as well: 180 bytes for a 16-byte key, not the
  // 165 of the bare structure.
  ULONG(*SKF_ECCExportSessionKey)
  (HCONTAINER hContainer, ULONG ulAlgId, ECCPUBLICKEYBLOB* pPubKey, ECCCIPHERBLOB* pData,
   HANDLE* phSessionKey);
  ULONG(*SKF_ExtECCEncrypt)
  (DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbPlainText, ULONG ulPlainTextLen,
   ECCCIPHERBLOB* pCipherText);
  ULONG(*SKF_ExtECCDecrypt)
  (DEVHANDLE hDev, ECCPRIVATEKEYBLOB* pECCPriKeyBlob, ECCCIPHERBLOB* pCipherText, BYTE* pbPlainText,
   ULONG* pulPlainTextLen);
  ULONG(*SKF_ExtECCSign)
  (DEVHANDLE hDev, ECCPRIVATEKEYBLOB* pECCPriKeyBlob, BYTE* pbData, ULONG ulDataLen,
   ECCSIGNATUREBLOB* pSignature);
  ULONG(*SKF_ExtECCVerify)
  (DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
   ECCSIGNATUREBLOB* pSignature);
  // First of three steps of an SM2 key agreement. The initiator gets a temporary public key and an
  // agreement handle here, the responder answers with SKF_GenerateAgreementDataAndKeyWithECC and
  // already has its session key, and the initiator finishes with SKF_GenerateKeyWithECC, passing
  // the handle kept from this step.
  ULONG(*SKF_GenerateAgreementDataWithECC)
  (HCONTAINER hContainer, ULONG ulAlgId, ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, BYTE* pbID,
   ULONG ulIDLen, HANDLE* phAgreementHandle);
  ULONG(*SKF_GenerateAgreementDataAndKeyWithECC)
  (HANDLE hContainer, ULONG ulAlgId, ECCPUBLICKEYBLOB* pSponsorECCPubKeyBlob,
   ECCPUBLICKEYBLOB* pSponsorTempECCPubKeyBlob, ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, BYTE* pbID,
   ULONG ulIDLen, BYTE* pbSponsorID, ULONG ulSponsorIDLen, HANDLE* phKeyHandle);
  ULONG(*SKF_GenerateKeyWithECC)
  (HANDLE hAgreementHandle, ECCPUBLICKEYBLOB* pECCPubKeyBlob, ECCPUBLICKEYBLOB* pTempECCPubKeyBlob,
   BYTE* pbID, ULONG ulIDLen, HANDLE* phKeyHandle);
  // The blob is untyped because its layout follows the container: 132 bytes for an ECC key, 268
  // for an RSA key. `bSignFlag` picks the signing pair when true and the encryption pair when
  // false. Set `pulBlobLen` to the buffer's size before the call.
  ULONG(*SKF_ExportPublicKey)
  (HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbBlob, ULONG* pulBlobLen);
  // The counterpart of the session key exports. For an ECC container, `pbWrapedData` holds the
  // bytes of an ECCCIPHERBLOB, and `ulWrapedLen` must count its whole tail. The key is unwrapped
  // with the container's private key, and the caller gets a handle that has to be closed with
  // SKF_CloseHandle.
  ULONG(*SKF_ImportSessionKey)
  (HCONTAINER hContainer, ULONG ulAlgId, BYTE* pbWrapedData, ULONG ulWrapedLen, HANDLE* phKey);
  // Unlike SKF_ImportSessionKey, this takes the key in plain form from the caller's memory, so
  // that buffer has to be wiped afterwards.
  ULONG (*SKF_SetSymmKey)(DEVHANDLE hDev, BYTE* pbKey, ULONG ulAlgID, HANDLE* phKey);
  /* The standard passes the parameter block of EncryptInit and DecryptInit by value
     (and MacInit's by pointer). */
  ULONG (*SKF_EncryptInit)(HANDLE hKey, BLOCKCIPHERPARAM EncryptParam);
  ULONG(*SKF_Encrypt)
  (HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData, ULONG* pulEncryptedLen);
  ULONG(*SKF_EncryptUpdate)
  (HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData, ULONG* pulEncryptedLen);
  ULONG (*SKF_EncryptFinal)(HANDLE hKey, BYTE* pbEncryptedData, ULONG* pulEncryptedDataLen);
  // Must come before any decryption with the key, as it sets IV and padding. Then either one
  // SKF_Decrypt handles the whole message, or SKF_DecryptUpdate calls handle it in pieces and
  // SKF_DecryptFinal ends it.
  ULONG (*SKF_DecryptInit)(HANDLE hKey, BLOCKCIPHERPARAM DecryptParam);
  ULONG(*SKF_Decrypt)
  (HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData, ULONG* pulDataLen);
  ULONG(*SKF_DecryptUpdate)
  (HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData, ULONG* pulDataLen);
  ULONG (*SKF_DecryptFinal)(HANDLE hKey, BYTE* pbDecryptedData, ULONG* pulDecryptedDataLen);
  // The public key and the signer's ID matter for SM3 ahead of an SM2 signature, where a value
  // derived from both is hashed before the message. For a plain digest there is no key to pass.
  ULONG(*SKF_DigestInit)
  (DEVHANDLE hDev, ULONG ulAlgID, ECCPUBLICKEYBLOB* pPubKey, BYTE* pucID, ULONG ulIDLen,
   HANDLE* phHash);
  ULONG(*SKF_Digest)
  (HANDLE hHash, BYTE* pbData, ULONG ulDataLen, BYTE* pbHashData, ULONG* pulHashLen);
  ULONG (*SKF_DigestUpdate)(HANDLE hHash, BYTE* pbData, ULONG ulDataLen);
  ULONG (*SKF_DigestFinal)(HANDLE hHash, BYTE* pHashData, ULONG* pulHashLen);
  ULONG (*SKF_MacInit)(HANDLE hKey, BLOCKCIPHERPARAM* pMacParam, HANDLE* phMac);
  ULONG (*SKF_Mac)(HANDLE hMac, BYTE* pbData, ULONG ulDataLen, BYTE* pbMacData, ULONG* pulMacLen);
  ULONG (*SKF_MacUpdate)(HANDLE hMac, BYTE* pbData, ULONG ulDataLen);
  ULONG (*SKF_MacFinal)(HANDLE hMac, BYTE* pbMacData, ULONG* pulMacDataLen);
  // Releases session key, digest, MAC and agreement handles. Devices, applications and containers
  // have their own closing functions above.
  ULONG (*SKF_CloseHandle)(HANDLE hHandle);
} SKF_FUNCLIST, *PSKF_FUNCLIST;

// Hands back a pointer to a table the library provides, so the caller allocates none. The pointer
// and all functions in it become invalid once the library is unloaded.
typedef ULONG (*PFN_SKF_GetFuncList)(PSKF_FUNCLIST* ppFuncList);

/* ---- Vendor entry points, looked up by name --------------------------------------- */
typedef ULONG (*PFN_V_FP_GetInfo)(DEVHANDLE hDev, FP_INFO* pInfo);
// Takes the device handle, as V_FP_GetInfo does, while the other fingerprint functions below take
// the application handle. A mix-up compiles, because both are `void*`.
typedef ULONG (*PFN_V_FP_SetAttr)(DEVHANDLE hDev, ULONG uId, ULONG uAttr);
typedef ULONG (*PFN_V_FP_Register)(HAPPLICATION hApp, FP_RECORD* pRecord);
typedef ULONG (*PFN_V_FP_StopRegister)(HAPPLICATION hApp, ULONG uId);
typedef ULONG (*PFN_V_FP_GetStatus)(HAPPLICATION hApp, ULONG* pStatus);
typedef ULONG (*PFN_V_FP_Match)(HAPPLICATION hApp, ULONG* pValue);
// The words come back as bytes with a separate length, so don't count on a terminating zero. The
// recovery function below does want zero-terminated text, so a caller passing the words on has to
// add the terminator. They can rebuild the private key, so wipe the buffer.
typedef ULONG (*PFN_V_Mnemonic_GenECCKeyPair)(HCONTAINER hContainer, ULONG ulAlgId,
                                              ECCPUBLICKEYBLOB* pBlob, BYTE* pbMnemonic,
                                              ULONG* pulMnemonicLen);
typedef ULONG (*PFN_V_Mnemonic_RecoverECCKeyPair)(HCONTAINER hContainer, ULONG ulAlgId,
                                                  LPSTR szMnemonic, ECCPUBLICKEYBLOB* pBlob);

#ifdef __cplusplus
} /* extern "C" */

// These checks are compiled for C++ alone, so a library built purely as C gets no warning from
// them when a structure changes.
static_assert(sizeof(FP_RECORD) == 40, "FP_RECORD is exchanged as exactly 40 bytes");
static_assert(offsetof(FP_RECORD, name) == 4 && offsetof(FP_RECORD, uAttr) == 36);
static_assert(sizeof(ECCPUBLICKEYBLOB) == 132, "ECCPUBLICKEYBLOB is 132 bytes");
static_assert(sizeof(DEVINFO) == 294 && offsetof(DEVINFO, AlgSymCap) == 198);
static_assert(offsetof(ECCCIPHERBLOB, CipherLen) == 160 && offsetof(ECCCIPHERBLOB, Cipher) == 164 &&
              sizeof(ECCCIPHERBLOB) == 165);
// 76 is three ULONGs plus the 64-byte encrypted key, and adding the 132-byte public key gives 208.
// A change to ECCPUBLICKEYBLOB therefore shows up here too.
static_assert(offsetof(ENVELOPEDKEYBLOB, PubKey) == 76 &&
              offsetof(ENVELOPEDKEYBLOB, ECCCipherBlob) == 208);
static_assert(sizeof(RSAPUBLICKEYBLOB) == 268 && sizeof(RSAPRIVATEKEYBLOB) == 1164 &&
              sizeof(ECCPRIVATEKEYBLOB) == 68 && sizeof(FILEATTRIBUTE) == 44);
static_assert(sizeof(ECCSIGNATUREBLOB) == 128 && sizeof(BLOCKCIPHERPARAM) == 44);
// Slot i of the function list sits right after the version, naturally aligned.
static_assert(offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) == alignof(void*));
// Samples of the slot order: an entry added or lost anywhere before a checked slot shifts it and
// breaks the build. They compare positions and not signatures, so a changed parameter list still
// needs checking by hand.
static_assert(offsetof(SKF_FUNCLIST, SKF_EnumDev) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 2 * sizeof(void*));
static_assert(offsetof(SKF_FUNCLIST, SKF_ChangePIN) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 13 * sizeof(void*));
static_assert(offsetof(SKF_FUNCLIST, SKF_OpenApplication) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 21 * sizeof(void*));
static_assert(offsetof(SKF_FUNCLIST, SKF_OpenContainer) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 31 * sizeof(void*));
static_assert(offsetof(SKF_FUNCLIST, SKF_ExportPublicKey) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 58 * sizeof(void*));
// The last slot, number 77, makes 78 functions in all. With 8-byte pointers it sits at 8 + 77 * 8
// = 624 and the table is 632 bytes long.
static_assert(offsetof(SKF_FUNCLIST, SKF_CloseHandle) ==
              offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent) + 77 * sizeof(void*));
#endif

#endif /* COMMON_DEV_SKFAPI_H */
