/*
 * Decrypts data with an SM4 key that arrives wrapped: the library imports it into the open
 * container and hands back only a handle, which then drives the decryption. The handle is closed
 * on every way out.
 */
#include "common/Dev/device.h"

namespace {

constexpr ULONG kNoPadding = 0;

// Closes a key handle of the library when it goes.
class KeyHandle {
 public:
  explicit KeyHandle(PSKF_FUNCLIST list) : list_(list) {}
  ~KeyHandle() {
    if (handle_ != nullptr && list_->SKF_CloseHandle != nullptr) list_->SKF_CloseHandle(handle_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HANDLE* Out() { return &handle_; }
  HANDLE Get() const { return handle_; }

 private:
  PSKF_FUNCLIST list_;
  HANDLE handle_ = nullptr;
};

}  // namespace

ULONG CFPDev::DecryptWithWrappedKey(const std::vector<uint8_t>& cipherBlob, const uint8_t* in,
                                    ULONG size, uint8_t* out) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  if (funcList_->SKF_ImportSessionKey == nullptr || funcList_->SKF_DecryptInit == nullptr ||
      funcList_->SKF_Decrypt == nullptr) {
    return SAR_NOTSUPPORTYETERR;
  }
  // The library's parameters are not const, so it gets copies of the blob and, below, of the
  // input.
  std::vector<uint8_t> blob = cipherBlob;
  KeyHandle key(funcList_);
  ULONG rc = funcList_->SKF_ImportSessionKey(container_, SGD_SM4_ECB, blob.data(),
                                             static_cast<ULONG>(blob.size()), key.Out());
  if (rc != SAR_OK) return rc;
  BLOCKCIPHERPARAM param{};
  param.IVLen = 0;
  param.PaddingType = kNoPadding;
  rc = funcList_->SKF_DecryptInit(key.Get(), param);
  if (rc != SAR_OK) return rc;
  std::vector<uint8_t> input(in, in + size);
  ULONG written = size;
  rc = funcList_->SKF_Decrypt(key.Get(), input.data(), size, out, &written);
  // Without padding the output is as long as the input; a differing count is an error even when
  // the library reports success.
  if (rc == SAR_OK && written != size) return SAR_INDATALENERR;
  return rc;
}
