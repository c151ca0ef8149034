// The command line's texts in both languages, chosen by the same setting as the
// window's: usage errors (each printed after "morvane: "), prompts, the status labels,
// the choice of a key among several, and the help (CliHelpTexts.cpp). Format texts
// take their arguments in printf style, like the rest of the catalogue.
#pragma once

#include "MorvaneToolForWBF/texts/Texts.h"

namespace texts::cli {

// --- usage ---
inline const wchar_t* TryHelp() {
  return Tr(L"Try 'morvane --help'.", L"运行 'morvane --help' 查看用法。");
}
// %ls: the option.
inline const wchar_t* OptionNeedsValue() {
  return Tr(L"%ls needs a value", L"%ls 需要一个值");
}
inline const wchar_t* BadTimeout() {
  return Tr(L"--timeout takes 1 to 3600 seconds", L"--timeout 的取值为 1 到 3600 秒");
}
inline const wchar_t* UnknownOption() {
  return Tr(L"unknown option %ls", L"未知选项 %ls");
}
inline const wchar_t* UnknownCommand() {
  return Tr(L"unknown command %ls", L"未知命令 %ls");
}
inline const wchar_t* CommandNeeded() {
  return Tr(L"a command is needed", L"需要一个命令");
}
inline const wchar_t* PinStdinOrFinger() {
  return Tr(L"--pin-stdin and --finger exclude each other",
            L"--pin-stdin 和 --finger 不能同时使用");
}
// %ls: the command.
inline const wchar_t* TakesNoArguments() {
  return Tr(L"%ls takes no arguments", L"%ls 不带参数");
}
// %ls: the command, then its actions ("generate, recover").
inline const wchar_t* NeedsAction() {
  return Tr(L"%ls needs one of: %ls", L"%ls 需要以下动作之一：%ls");
}
inline const wchar_t* EnrolTakesOneName() {
  return Tr(L"fingers enrol takes one NAME", L"fingers enrol 需要一个指纹名（NAME）");
}
// %d: the longest line taken, in bytes.
inline const wchar_t* InputLineTooLong() {
  return Tr(L"an input line is longer than %d bytes; refused", L"输入的一行超过 %d 字节，已拒绝");
}
inline const wchar_t* PinNeedsTerminal() {
  return Tr(L"the PIN needs a terminal, or --pin-stdin", L"输入PIN码需要终端，或使用 --pin-stdin");
}
inline const wchar_t* ThreePinsNeeded() {
  return Tr(L"three PINs are needed: old, new, new again",
            L"需要三个PIN码：旧PIN码、新PIN码、再次输入的新PIN码");
}
inline const wchar_t* YesNeededOffTerminal() {
  return Tr(L"not on a terminal; give --yes to replace the key pair",
            L"不在终端上；要替换密钥对，请加 --yes");
}

// --- prompts (on standard error, before reading without echo) ---
inline const wchar_t* OldPinPrompt() {
  return Tr(L"Old PIN: ", L"旧PIN码：");
}
inline const wchar_t* NewPinPrompt() {
  return Tr(L"New PIN: ", L"新PIN码：");
}
inline const wchar_t* NewPinAgainPrompt() {
  return Tr(L"New PIN again: ", L"再次输入新PIN码：");
}
inline const wchar_t* MnemonicPrompt() {
  return Tr(L"Mnemonic words: ", L"助记词：");
}
/// Follows a yes/no question; "y" or "yes" answers yes in both languages.
inline const wchar_t* YesNoSuffix() {
  return Tr(L" [y/N] ", L"（y/N）");
}

// --- progress and lists ---
// %d: the touch taken, then how many the enrolment needs.
inline const wchar_t* TouchProgress() {
  return Tr(L"touch %d of %d", L"第 %d 次按压，共 %d 次");
}
/// The last column of a listed login (system) fingerprint.
inline const wchar_t* LoginRecordMark() {
  return Tr(L"WBF", L"系统指纹");
}

// --- status ---
// %ls: the key's serial.
inline const wchar_t* StatusKey() {
  return Tr(L"key: %ls", L"设备：%ls");
}
// %d: tries left, then the most the PIN allows.
inline const wchar_t* StatusPinFactory() {
  return Tr(L"PIN: factory default, %d of %d tries left",
            L"PIN码：出厂默认，剩余 %d 次重试机会（共 %d 次）");
}
inline const wchar_t* StatusPinChanged() {
  return Tr(L"PIN: changed, %d of %d tries left", L"PIN码：已修改，剩余 %d 次重试机会（共 %d 次）");
}
// %ls: the key pair's short fingerprint, or None().
inline const wchar_t* StatusKeyPair() {
  return Tr(L"key pair: %ls", L"密钥对：%ls");
}
// %ls: the age recipient, or None().
inline const wchar_t* StatusAgeRecipient() {
  return Tr(L"age recipient: %ls", L"age 接收者：%ls");
}
// %d: how many records the key holds.
inline const wchar_t* StatusFingerprints() {
  return Tr(L"fingerprints: %d", L"指纹：%d 个");
}
inline const wchar_t* None() {
  return Tr(L"none", L"无");
}

// --- choosing the key ---
// %d: how many, %ls: their serials.
inline const wchar_t* SeveralKeys() {
  return Tr(L"%d keys are plugged in: %ls; choose one with --serial",
            L"插入了 %d 个设备：%ls；请用 --serial 选择其中一个");
}
// %ls: the serial asked for.
inline const wchar_t* SerialNotPlugged() {
  return Tr(L"no key with the serial %ls is plugged in", L"序列号为 %ls 的设备未插入");
}

// --- registering the key's login key for the PAM module ---
// %ls: the user name.
inline const wchar_t* NoSuchUser() {
  return Tr(L"no user named %ls", L"没有名为 %ls 的用户");
}
inline const wchar_t* RegisterNeedsRoot() {
  return Tr(L"only root may register another user or write the registration file",
            L"只有 root 才能为其他用户登记或写入登记文件");
}
// %ls: the serial.
inline const wchar_t* NoLoginKey() {
  return Tr(L"cannot read the login key of the key %ls", L"无法读取设备 %ls 的登录密钥");
}
// %ls: the serial, then the user.
inline const wchar_t* RegisterWithoutLoginRecord() {
  return Tr(
      L"note: the key %ls holds no login fingerprint of %ls yet; enrol one with "
      L"'morvane login-fingers enrol'",
      L"注意：设备 %ls 上还没有 %ls 的系统登录指纹，请用 'morvane login-fingers enrol' 注册");
}
// %ls: the user, the serial, then the file.
inline const wchar_t* Registered() {
  return Tr(L"%ls may now log in with the key %ls (registered in %ls)",
            L"%ls 现在可以用设备 %ls 登录（已登记在 %ls 中）");
}
// %ls: why.
inline const wchar_t* RegisterFailed() {
  return Tr(L"cannot register: %ls", L"无法登记：%ls");
}

// --- help (CliHelpTexts.cpp) ---
const wchar_t* ProgramHelp();
const wchar_t* StatusHelp();
const wchar_t* KeysHelp();
const wchar_t* PinHelp();
const wchar_t* KeyPairHelp();
const wchar_t* FingersHelp();
const wchar_t* LoginFingersHelp();

}  // namespace texts::cli
