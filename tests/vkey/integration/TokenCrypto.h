// OpenSSL on the test's side of the token: wrapping a session key for the key's
// public key as an ECCCIPHERBLOB, SM4 for expected results, and the key in PEM for the
// openssl command.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/SkfAbi/SkfApi.h"

namespace vkey::test {

// SM2-encrypts plain to the exported key with OpenSSL and lays the result out as an
// ECCCIPHERBLOB (header and CipherLen bytes).
std::vector<uint8_t> wrapForKey(const ECCPUBLICKEYBLOB& key, std::span<const uint8_t> plain);
// Decrypts an ECCCIPHERBLOB with OpenSSL and a private key in PEM; empty on failure.
std::vector<uint8_t> unwrapWithPem(const std::string& privatePem, const ECCCIPHERBLOB& blob);
// A fresh SM2 key pair for the test: the private key in PEM, and its public blob.
std::string newSm2Key(ECCPUBLICKEYBLOB& publicBlob);
// The exported key as a PEM public key.
std::string publicPem(const ECCPUBLICKEYBLOB& key);

std::vector<uint8_t> sm4(bool encrypt, bool cbc, std::span<const uint8_t> key,
                         std::span<const uint8_t> iv, bool padding, std::span<const uint8_t> data);
std::vector<uint8_t> randomBytes(size_t n);

}  // namespace vkey::test
