// Every text the authentication window shows, in English and Chinese. The format texts
// take one argument; their full-width punctuation is meant, in English too.
#pragma once

#include "MorvaneToolForWBF/ui/LayoutChoice.h"

namespace logon_text {

inline const wchar_t* Title() {
  return ui::Tr(L"Authentication", L"身份验证");
}
inline const wchar_t* Prompt() {
  return ui::Tr(L"Please enter your password:", L"请输入您的密码:");
}
inline const wchar_t* PinToolTip() {
  return ui::Tr(L"Please enter your password", L"请输入您的密码");
}
inline const wchar_t* Verify() {
  return ui::Tr(L"Verify", L"验 证");
}
inline const wchar_t* ToPassword() {
  return ui::Tr(L"Login with password", L"使用密码登录");
}
inline const wchar_t* ToFingerprint() {
  return ui::Tr(L"Login with fingerprint", L"使用指纹登录");
}
inline const wchar_t* PlaceFinger() {
  return ui::Tr(L"Please verify your fingerprint!", L"请验证您的指纹！");
}
inline const wchar_t* MatchLocked() {
  return ui::Tr(L"Too many errors. Please try again later or use a password!",
                L"错误次数太多，请稍后再试或使用密码！");
}
inline const wchar_t* MatchNoPermission() {
  return ui::Tr(
      L"Please check the permissions of the new fingerprint or system fingerprint authorization!",
      L"请检查新增指纹或系统指纹授权的权限！");
}
inline const wchar_t* NoFingerprints() {
  return ui::Tr(L"No fingerprints found, please register!", L"未找到指纹，请注册！");
}
inline const wchar_t* NoneBound() {
  return ui::Tr(L"No valid fingerprint was found for encryption and decryption, please bind!",
                L"未找到有效指纹用于加解密，请绑定！");
}
inline const wchar_t* NoMatch() {
  return ui::Tr(L"Fingerprints do not match!", L"指纹不匹配！");
}
inline const wchar_t* PinLength() {
  return ui::Tr(L"Pwd not in require, pls re-enter!", L"密码不符要求，请重新输入！");
}
// %s: the text of the connection's result code.
inline const wchar_t* ConnectFailed() {
  return ui::Tr(L"Connect to device：%ls！", L"连接到设备失败：%ls！");
}
// %d: tries left.
inline const wchar_t* WrongPin() {
  return ui::Tr(L"Incorrect,%d chances to retry!", L"密码不正确，还有%d次重试机会！");
}
inline const wchar_t* PinLocked() {
  return ui::Tr(L"Pwd been locked cause errors", L"错误次数太多，密码已经被锁定！");
}
// %s: the text of the verification's result code.
inline const wchar_t* VerifyFailed() {
  return ui::Tr(L"PIN verification failed：%ls", L"验证PIN码失败：%ls");
}

}  // namespace logon_text
