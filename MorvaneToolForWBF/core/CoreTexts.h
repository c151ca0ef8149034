// The texts of the PIN and key-pair rules, in English and Chinese, shared by the
// management window and the command line; chosen by the language of the run.
#pragma once

#include <cwchar>
#include <string>

namespace core_text {

/// Picks the English or the Chinese text by the language of the run.
const wchar_t* Tr(const wchar_t* english, const wchar_t* chinese);

/// Formats into a 512-character buffer, as every message box text is.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args) {
  wchar_t buffer[512] = {};
  std::swprintf(buffer, 512, format, args...);
  return buffer;
}

// --- PIN ---
inline const wchar_t* NormalPinTip() {
  return Tr(L"The password can only be letters and numbers, and the length is 6-16 digits",
            L"密码只能字母和数字，长度为6-16位");
}
inline const wchar_t* PinMismatch() {
  return Tr(L"The new password and the confirmation password do not match!",
            L"新密码和确认密码不一致！");
}
inline const wchar_t* PinSameAsOld() {
  return Tr(L"The new password can not be the same with default password!",
            L"新密码不能和默认密码一致！");
}
inline const wchar_t* PinBadChars() {
  return Tr(L"The password can only be letters and numbers.", L"密码只能字母和数字。");
}
inline const wchar_t* PinIncorrect() {
  return Tr(L"Incorrect password,%d chances to retry!", L"密码不正确，还有%d次重试机会！");
}
inline const wchar_t* PinLocked() {
  return Tr(L"Too many errors, the password has been locked!", L"错误次数太多，密码已经被锁定！");
}
inline const wchar_t* PinChangeFailed() {
  return Tr(L"PIN verification failed：%ls", L"验证PIN码失败：%ls");
}
inline const wchar_t* PinUpdated() {
  return Tr(L"Password has been updated", L"修改密码成功");
}

// --- key pair ---
inline const wchar_t* QuestionRegenerate() {
  return Tr(
      L"A key pair already exists in the fingerprint registrar. Regenerating the key pair "
      L"will cause the decryption of the originally encrypted file to fail. Are you sure "
      L"you want to continue?",
      L"指纹登录器中已存在密钥对，重新产生密钥对会导致原先加密的文件解密失败。确定继续产生吗？");
}
inline const wchar_t* QuestionRecover() {
  return Tr(
      L"A key pair already exists in the fingerprint registrar. A key pair recovered using "
      L"different mnemonics will cause the decryption of the originally encrypted file to "
      L"fail. Are you sure you need to recover?",
      L"指纹登录器中已存在密钥对，使用不同助记词恢复的密钥对会导致原先加密的文件解密失败。确定需要"
      L"恢复吗？");
}
inline const wchar_t* MnemonicEmpty() {
  return Tr(
      L"You are recovering the encryption key pair, please enter the mnemonic that you need "
      L"to remember when generating the encryption key pair!",
      L"您执行的是恢复加密密钥对，请先输入产生加密密钥对时要求记住的助记词！");
}
inline const wchar_t* MnemonicMalformed() {
  return Tr(L"The mnemonic is incorrectly formatted, please confirm and enter it again!",
            L"助记词格式错误，请确认后重新输入！");
}
inline const wchar_t* GenerateFailed() {
  return Tr(L"Generate encryption key pair error:%ls！", L"产生加密密钥对错误:%ls！");
}
inline const wchar_t* NoPublicKey() {
  return Tr(L"An error occurred while getting the public key in UKEY:%ls！",
            L"获取UKEY中公钥时发生错误:%ls！");
}
inline const wchar_t* RecoverFailed() {
  return Tr(L"Recover encryption key pair error:%ls！", L"恢复加密密钥对错误误:%ls！");
}
inline const wchar_t* RecoverSucceeded() {
  return Tr(L"Key pair recovered successfully", L"密钥对恢复成功");
}

/// Why a proposed fingerprint name was refused, by the name check's result (-4 taken,
/// -3 too long, any other refusal invalid).
inline const wchar_t* NameCheckRefusal(int check) {
  switch (check) {
    case -4:
      return Tr(L"The fingerprint name already exists, please re-enter it!",
                L"指纹名已存在，请重新输入！");
    case -3:
      return Tr(L"The fingerprint name is too long, please re-enter it!",
                L"指纹名太长，请重新输入！");
    default:
      return Tr(L"The fingerprint name is invalid, please check and try again!",
                L"指纹名无效，请检查后再试！");
  }
}

}  // namespace core_text
