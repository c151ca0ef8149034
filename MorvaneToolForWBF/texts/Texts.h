// Every user text of the application, the window's and the command line's, in English
// and Chinese, chosen by the language of the run at the point of use. Format texts take
// their arguments in printf style; their full-width punctuation is meant, in English too.
#pragma once

#include <cwchar>
#include <string>

#include "common/Dev/DevCodes.h"

namespace texts {

/// Picks the English or the Chinese text by the language of the run.
const wchar_t* Tr(const wchar_t* english, const wchar_t* chinese);

/// Formats into a 512-character buffer, as every message box text is.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args) {
  // swprintf counts the terminator in its 512, so at most 511 characters fit. The zeroed array
  // keeps the returned string terminated even if nothing is written. The arguments pass through C
  // varargs: %d needs an int and %ls a const wchar_t*, so a std::wstring must be given as its
  // c_str(). In English, Format(PinIncorrect(), 3) gives "Incorrect password,3 chances to retry!".
  wchar_t buffer[512] = {};
  std::swprintf(buffer, 512, format, args...);
  return buffer;
}

// --- window titles and dialogs ---
inline const wchar_t* ManagementTitle() {
  return Tr(L"Management tool - Tarnic", L"管理工具 - Tarnic");
}
/// The authentication window's and the name dialog's title.
inline const wchar_t* AuthenticationTitle() {
  return Tr(L"Authentication", L"身份验证");
}
inline const wchar_t* AskCaption() {
  return Tr(L"Ask", L"提问");
}
inline const wchar_t* ConfirmButton() {
  return Tr(L"Confirm", L"是");
}
/// The name dialog's title by the kind of fingerprint (1 encryption, else login).
inline const wchar_t* EnrolNameTitle(int kind) {
  return kind == 1 ? Tr(L"Enroll crypto fingerprint", L"注册加解密指纹")
                   : Tr(L"Enroll wbf fingerprint", L"注册系统指纹");
}
inline const wchar_t* MnemonicBoxPrompt() {
  return Tr(
      L"When recovering the encryption key pair, please enter here the mnemonic words to be "
      L"remembered when generating the encryption key pair, separated by spaces!",
      L"恢复加密密钥对时,请在此处输入产生加密密钥对时要求记住的助记词,助记词之间用空格隔开!");
}

// --- PIN ---
inline const wchar_t* NormalPinTip() {
  // States the limits in words: 5 or 17 characters fall outside them. FirstUsePinTip and the
  // command line's PinHelp repeat the same range and must change with it.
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
// Covers the character rule alone; the length is left to NormalPinTip.
inline const wchar_t* PinBadChars() {
  return Tr(L"The password can only be letters and numbers.", L"密码只能字母和数字。");
}
// %d takes the tries left; PinLocked takes no argument, as no count remains to show.
inline const wchar_t* PinIncorrect() {
  return Tr(L"Incorrect password,%d chances to retry!", L"密码不正确，还有%d次重试机会！");
}
inline const wchar_t* PinLocked() {
  return Tr(L"Too many errors, the password has been locked!", L"错误次数太多，密码已经被锁定！");
}
// %ls takes the reason. The wording is the same as logon::VerifyFailed in both languages, though
// the two are separate texts.
inline const wchar_t* PinChangeFailed() {
  return Tr(L"PIN verification failed：%ls", L"验证PIN码失败：%ls");
}
inline const wchar_t* PinUpdated() {
  return Tr(L"Password has been updated", L"修改密码成功");
}
// Counts the administrator PIN's own tries, which PinHelp describes as separate from those of the
// normal PIN.
inline const wchar_t* AdminPinIncorrect() {
  return Tr(L"Incorrect administrator password,%d chances to retry!",
            L"管理员密码不正确，还有%d次重试机会！");
}
inline const wchar_t* AdminPinLocked() {
  return Tr(L"Too many errors, the administrator password has been locked!",
            L"错误次数太多，管理员密码已经被锁定！");
}
inline const wchar_t* PinUnblocked() {
  return Tr(L"The password has been unblocked and set to the new one",
            L"密码已解锁，并已设置为新密码");
}

// --- key pair ---
inline const wchar_t* QuestionRegenerate() {
  // The warning is unconditional because a new pair cannot decrypt what was encrypted to the old
  // one. QuestionRecover limits it to different mnemonic words, since the same words bring back
  // the same pair.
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
// For empty input; MnemonicMalformed is for words that are present but badly formatted.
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
// %ls takes the reason, as in NoPublicKey and RecoverFailed, so these go through Format before
// they are shown.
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

/// Why a proposed fingerprint name was refused, by the name check's result (taken, too
/// long, any other refusal invalid).
inline const wchar_t* NameCheckRefusal(NameCheck check) {
  // The default branch takes whatever is not listed, so an accepting result or an enumerator added
  // later would also read as invalid. Ask for this text once the name has been refused.
  switch (check) {
    case NameCheck::Taken:
      return Tr(L"The fingerprint name already exists, please re-enter it!",
                L"指纹名已存在，请重新输入！");
    case NameCheck::TooLong:
      return Tr(L"The fingerprint name is too long, please re-enter it!",
                L"指纹名太长，请重新输入！");
    default:
      return Tr(L"The fingerprint name is invalid, please check and try again!",
                L"指纹名无效，请检查后再试！");
  }
}

// --- shared ---
inline const wchar_t* InfoCaption() {
  return Tr(L"Info", L"提示");
}
// %ls takes the reason; ThreadConnectFailed reports a failed connection without a placeholder, so
// using it instead loses the reason.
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
// Names two routes to a key pair: a first-time user generates one and records the words, a
// returning user recovers the earlier pair.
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

// --- key-pair page ---
inline const wchar_t* MnemonicLeadIn() {
  // Ends in a line break and has no placeholder, so words joined after it start on their own line.
  // It says that they are already on the pasteboard, so the copy has to happen before the text is
  // shown.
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
  // BindingState returns this word or Unbound, so a change here reaches its callers too.
  return Tr(L"Bound", L"已绑定");
}
inline const wchar_t* Unbound() {
  return Tr(L"Unbound", L"未绑定");
}
/// The word a list shows beside a record's binding.
inline const wchar_t* BindingState(bool bound) {
  return bound ? Bound() : Unbound();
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
// A login fingerprint can serve encryption through binding alone, so the question lets the user
// avoid a further enrolment.
inline const wchar_t* WbfBindQuestion() {
  return Tr(
      L"WBF fingerprint can be bound in this UI for encryption and decryption, continue to "
      L"register?",
      L"系统指纹可以在当前界面绑定，用于支持加解密，是否继续注册？");
}
// True asks for a simple press, false for one held 3 seconds; the four prompts that take the flag
// read it the same way.
inline const wchar_t* PressFinger(bool plainTouch) {
  return plainTouch ? Tr(L"Please press your finger!", L"请按手指！")
                    : Tr(L"Please press your finger for 3 seconds!", L"请按手指3秒后抬起！");
}
// Both variants take the touch first, then the count, so one Format call serves either: 2 and 4
// end the English text in "(2 / 4)" and a line break.
inline const wchar_t* PressAgain(bool plainTouch) {
  return plainTouch ? Tr(L"Please press your finger again.(%d / %d)\n", L"请按手指！（%d/%d）\n")
                    : Tr(L"Please press your finger again for 3 seconds.(%d / %d)\n",
                         L"请按手指3秒后抬起！（%d/%d）\n");
}
// The login enrolment's prompts after a touch; they carry the touch and the count.
inline const wchar_t* WbfPressAgain(bool plainTouch) {
  return plainTouch ? Tr(L"Press finger again! (%d / %d)\n", L"请再按手指！（%d/%d）\n")
                    : Tr(L"Press finger again for 3 seconds! (%d / %d)\n",
                         L"请再按手指3秒后抬起！（%d/%d）\n");
}
// Takes the same two arguments as WbfPressAgain, so a caller can pick either prompt without
// changing the Format call.
inline const wchar_t* WbfBadCapture(bool plainTouch) {
  return plainTouch ? Tr(L"Bad capture, press finger again. (%d / %d)\n",
                         L"异常图像，请再按手指。（%d/%d）\n")
                    : Tr(L"Bad capture, press finger again for 3 seconds. (%d / %d)\n",
                         L"异常图像，请再按手指3秒后抬起。（%d/%d）\n");
}
inline const wchar_t* ThreadConnectFailed() {
  return Tr(L"Failed to connect to the device!", L"连接到设备失败！");
}
// Reports the timeout alone; TimedOutStopFailed is for a timeout after which cancelling failed
// too, and RegistrationIncomplete names no timeout.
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
// Differs from BindNoRecord just in the English closing mark, full-width here and ASCII there; the
// Chinese texts are identical.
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

// --- authentication window ---
namespace logon {

// Forwards to the outer title, so this window and the name dialog change together.
inline const wchar_t* Title() {
  return AuthenticationTitle();
}
inline const wchar_t* Prompt() {
  return Tr(L"Please enter your password:", L"请输入您的密码:");
}
inline const wchar_t* PinToolTip() {
  return Tr(L"Please enter your password", L"请输入您的密码");
}
inline const wchar_t* Verify() {
  return Tr(L"Verify", L"验 证");
}
inline const wchar_t* ToPassword() {
  return Tr(L"Login with password", L"使用密码登录");
}
inline const wchar_t* ToFingerprint() {
  return Tr(L"Login with fingerprint", L"使用指纹登录");
}
inline const wchar_t* PlaceFinger() {
  return Tr(L"Please verify your fingerprint!", L"请验证您的指纹！");
}
// Points to the password as the other way in, since the lock concerns fingerprint matching.
inline const wchar_t* MatchLocked() {
  return Tr(L"Too many errors. Please try again later or use a password!",
            L"错误次数太多，请稍后再试或使用密码！");
}
inline const wchar_t* MatchNoPermission() {
  return Tr(
      L"Please check the permissions of the new fingerprint or system fingerprint authorization!",
      L"请检查新增指纹或系统指纹授权的权限！");
}
// For no fingerprints at all, where enrolling helps; NoneBound is for the lack of one valid for
// encryption, where binding helps.
inline const wchar_t* NoFingerprints() {
  return Tr(L"No fingerprints found, please register!", L"未找到指纹，请注册！");
}
inline const wchar_t* NoneBound() {
  return Tr(L"No valid fingerprint was found for encryption and decryption, please bind!",
            L"未找到有效指纹用于加解密，请绑定！");
}
inline const wchar_t* NoMatch() {
  return Tr(L"Fingerprints do not match!", L"指纹不匹配！");
}
// Gives no limits, unlike NormalPinTip, so a changed range needs no edit here.
inline const wchar_t* PinLength() {
  return Tr(L"Pwd not in require, pls re-enter!", L"密码不符要求，请重新输入！");
}
// %s: the text of the connection's result code.
inline const wchar_t* ConnectFailed() {
  return Tr(L"Connect to device：%ls！", L"连接到设备失败：%ls！");
}
// %d: tries left.
inline const wchar_t* WrongPin() {
  // Shorter in English than the outer PinIncorrect; the Chinese text is the same.
  return Tr(L"Incorrect,%d chances to retry!", L"密码不正确，还有%d次重试机会！");
}
// Shares its name with texts::PinLocked. Inside this namespace the plain name finds this one; the
// longer English text needs the qualified name.
inline const wchar_t* PinLocked() {
  return Tr(L"Pwd been locked cause errors", L"错误次数太多，密码已经被锁定！");
}
// %s: the text of the verification's result code.
inline const wchar_t* VerifyFailed() {
  return Tr(L"PIN verification failed：%ls", L"验证PIN码失败：%ls");
}

}  // namespace logon

}  // namespace texts
