// The management window's user-visible texts, each in English and Chinese, chosen by
// the language of the run at the point of use.
#pragma once

#include <cwchar>
#include <string>

#include "MorvaneToolForWBF/core/CoreTexts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"

namespace texts {

// Formats into a 512-character buffer, as every message box text is.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args) {
  wchar_t buffer[512] = {};
  std::swprintf(buffer, 512, format, args...);
  return buffer;
}

using ui::Tr;

// The PIN and key-pair texts live with the rules the command line shares.
using core_text::GenerateFailed;
using core_text::MnemonicEmpty;
using core_text::MnemonicMalformed;
using core_text::NoPublicKey;
using core_text::NormalPinTip;
using core_text::PinBadChars;
using core_text::PinChangeFailed;
using core_text::PinIncorrect;
using core_text::PinLocked;
using core_text::PinMismatch;
using core_text::PinSameAsOld;
using core_text::PinUpdated;
using core_text::QuestionRecover;
using core_text::QuestionRegenerate;
using core_text::RecoverFailed;
using core_text::RecoverSucceeded;

// --- shared ---
inline const wchar_t* InfoCaption() {
  return Tr(L"Info", L"提示");
}
inline const wchar_t* ConnectFail() {
  return Tr(L"Connect to device fail：%ls！", L"连接到设备失败：%ls！");
}
inline const wchar_t* EnrolmentBusy() {
  return Tr(L"A fingerprint registration is in progress, please wait until it ends!",
            L"正在注册指纹，请等待注册结束！");
}

// --- start-up ---
inline const wchar_t* FirstUsePinTip() {
  return Tr(
      L"Please reset the password for the first use, which only be letters and numbers, "
      L"and the length is 6-16 digits.",
      L"第一次使用请重置密码，密码只能字母和数字，长度为6-16位");
}
inline const wchar_t* FirstTimeKeyText() {
  return Tr(
      L"When using the fingerprint registrar for the first time, an encryption key pair is "
      L"generated after connection and the mnemonic is recorded! When not used for the "
      L"first time, recover the key encryption pair after connection!",
      L"首次使用指纹登录器时，连接后产生加密密钥对并记录助记词！非首次使用时，连接后恢复密钥加密对"
      L"！");
}

// --- gating ---
inline const wchar_t* PleaseGeneratePin() {
  return Tr(L"Please generate a PIN!", L"请生成PIN码！");
}
inline const wchar_t* PleaseMakeKeyPair() {
  return Tr(L"Please generate or recover the encryption key pair first!",
            L"请先产生加密密钥对或恢复加密密钥对！");
}

// --- PIN page ---

// --- key-pair page ---
inline const wchar_t* MnemonicLeadIn() {
  return Tr(
      L"Please remember the following mnemonics with a pen or other means, in case you lose "
      L"the device or otherwise want to recover the encryption key pair,Use these "
      L"mnemonics. The mnemonic has been copied to the pasteboard and can be pasted "
      L"directly:\r\n",
      L"请用笔或其他方式记住以下助记词，在您丢失该设备或其他情况下要恢复加密密钥对时，需用使用这些"
      L"助记词。助记词已复制到粘贴板，可直接粘贴:\r\n");
}

// --- fingerprint lists ---
inline const wchar_t* Bound() {
  return Tr(L"Bound", L"已绑定");
}
inline const wchar_t* Unbound() {
  return Tr(L"Unbound", L"未绑定");
}
inline const wchar_t* DeleteWbfTip() {
  return Tr(L"Delete WBF fingerprint!", L"删除系统登录指纹！");
}
inline const wchar_t* DeleteCryptoTip() {
  return Tr(L"Delete crypto fingerprint!", L"删除加解密指纹！");
}

// --- enrolment ---
inline const wchar_t* RegistrationFull() {
  return Tr(L"Registration is full", L"注册已满");
}
inline const wchar_t* NoFreeId() {
  return Tr(L"Unable to get a valid fingerprint ID", L"无法获得有效的指纹ID");
}
inline const wchar_t* WbfBindQuestion() {
  return Tr(
      L"WBF fingerprint can be bound in this UI for encryption and decryption, continue to "
      L"register?",
      L"系统指纹可以在当前界面绑定，用于支持加解密，是否继续注册？");
}
inline const wchar_t* NameDialogTitle() {
  return Tr(L"Authentication", L"身份验证");
}
inline const wchar_t* PressFinger(bool plainTouch) {
  return plainTouch ? Tr(L"Please press your finger!", L"请按手指！")
                    : Tr(L"Please press your finger for 3 seconds!", L"请按手指3秒后抬起！");
}
inline const wchar_t* PressAgain(bool plainTouch) {
  return plainTouch ? Tr(L"Please press your finger again.(%d / %d)\n", L"请按手指！（%d/%d）\n")
                    : Tr(L"Please press your finger again for 3 seconds.(%d / %d)\n",
                         L"请按手指3秒后抬起！（%d/%d）\n");
}
inline const wchar_t* ThreadConnectFailed() {
  return Tr(L"Failed to connect to the device!", L"连接到设备失败！");
}
inline const wchar_t* TimedOut() {
  return Tr(L"Registration timed out, please re-register!", L"注册超时，请重新注册！");
}
inline const wchar_t* RegistrationIncomplete() {
  return Tr(L"Registration failed, please re-register!", L"注册失败，请重新注册！");
}
inline const wchar_t* TimedOutStopFailed() {
  return Tr(L"Registration timed out and failed to cancel registration!",
            L"注册超时，取消注册失败！");
}

// --- deletion and binding ---
inline const wchar_t* InvalidFid() {
  return Tr(L"The current FID is invalid!", L"当前FID无效！");
}
inline const wchar_t* DeleteNoRecord() {
  return Tr(L"No corresponding fingerprint information found！", L"未找到对应的指纹信息！");
}
inline const wchar_t* BindNoRecord() {
  return Tr(L"No corresponding fingerprint information found!", L"未找到对应的指纹信息！");
}
inline const wchar_t* DeleteFailed() {
  return Tr(L"Failed to delete fingerprint:%ls！", L"删除指纹失败:%ls！");
}

// --- system-login page ---
inline const wchar_t* NoLoginPermission() {
  return Tr(L"The tool does not have permission to set the system login!",
            L"该工具没有设置系统登录的权限！");
}

}  // namespace texts
