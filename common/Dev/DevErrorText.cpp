/*
 * Turns a result code into text for the user by scanning a fixed table and picking the language at
 * the time of the call. A code outside the table is formatted as hexadecimal into a buffer of the
 * calling thread. Callers therefore get one of two kinds of pointer: table texts are literals that
 * last for the whole run, while a formatted text is overwritten by a later unlisted code on the
 * same thread. Neither kind is to be freed.
 */
#include "common/Dev/DevErrorText.h"

#include <cwchar>

#include "platform/base/Language.h"

namespace {

struct ErrorText {
  std::uint32_t code;
  const wchar_t* english;
  const wchar_t* chinese;
};

// The scan compares codes one by one, so the order of entries does not matter as long as each code
// appears once. FPDEV_NOT_CONNECTED has no entry, for example, and is shown as "0x8a000103".
constexpr ErrorText kTexts[] = {
    {0x0A000001, L"Execution Fail", L"执行失败"},
    {0x0A000003, L"Not Support", L"不支持"},
    {0x0A000005, L"Handle Error", L"句柄错误"},
    {0x0A000006, L"Param Error", L"参数错误"},
    {0x0A000009, L"Name Error", L"名称错误"},
    {0x0A00000C, L"Not Initialized", L"设备没有初始化"},
    {0x0A00000D, L"Ojbect Error", L"对象错误"},
    {0x0A00000E, L"Memory Error", L"内存错误"},
    {0x0A00000F, L"Communication Fail", L"通讯失败"},
    {0x0A000010, L"Length of Input Data Error", L"输入数据长度错误"},
    {0x0A000011, L"Input Data Error", L"输入数据错误"},
    {0x0A000012, L"Random number generation Fail", L"产生随机数失败"},
    {0x0A000013, L"HASH Object Error", L"HASH对象错误"},
    {0x0A000014, L"HASH Error", L"HASH错误"},
    {0x0A00001A, L"Fail to verify signature", L"验证签名失败"},
    {0x0A00001B, L"Not Find Key", L"没有找到密钥(对)"},
    {0x0A00001E, L"Decryption Fail", L"解密失败"},
    {0x0A000020, L"Need to apply for more memory", L"需要申请更多的内存"},
    {0x0A000021, L"Key types do not match", L"密钥类型不匹配"},
    {0x0A000022, L"Device removed", L"设备被移除"},
    {0x0A000023, L"Device removed", L"设备被移除"},
    {0x0A000024, L"The password is incorrect", L"密码不正确"},
    {0x0A000025, L"Password is locked", L"密码被锁定"},
    {0x0A000026, L"Password does not meet requirements", L"密码不符合要求"},
    {0x0A000027, L"Password length is incorrect (6-16 digits)", L"密码长度不对(6-16位)"},
    {0x0A00002B, L"App name does not meet requirements", L"应用名称不符要求"},
    {0x0A00002D, L"Insufficient permissions", L"权限不足"},
    {0x0A00002E, L"Application does not exist", L"应用不存在"},
    {0x0B000001, L"Fingerprint ID error", L"指纹ID错误"},
    {0x0B000002, L"Fingerprint image error", L"指纹图像错误"},
    {0x0B000003, L"Fingerprint matching failed", L"指纹图匹配失败"},
    {0x0B000004, L"Finger did not lift", L"手指没有拿开"},
    {0x0B000005, L"No finger", L"没有放手指"},
    {0x8A000101, L"Load SKF DLL Fail", L"加载SKF DLL失败"},
    {0x8A000102, L"No Device", L"未找到可用设备"},
};

}  // namespace

const wchar_t* GetDevErrorText(std::uint32_t code) {
  for (const ErrorText& entry : kTexts) {
    if (entry.code == code) return g_isEnglish ? entry.english : entry.chinese;
  }
  // Each thread formats into its own buffer, so a worker cannot overwrite the text
  // the UI thread is still formatting.
  thread_local wchar_t buffer[256];
  // swprintf takes its limit in wide characters, not bytes, hence the division. The longest
  // result, "0x" with eight digits, needs 11 with its terminator.
  std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), L"0x%x", code);
  return buffer;
}
