// What the module tells the person at the conversation, in English or Chinese after the
// process's locale. The reasons for a refusal go to the log (ModuleLog.h), not here.
#pragma once

#include <string>

namespace pam_morvane {

// Chinese when the process's message locale is a Chinese one: the locale the program
// chose, or, when it chose none ("C"), the one its environment names.
bool ChineseLocale();

inline std::string TouchPrompt(bool chinese, const std::string& serials) {
  return chinese ? "请在指纹设备 " + serials + " 上按手指登录"
                 : "Touch the fingerprint key " + serials + " to log in";
}

inline std::string NotRecognised(bool chinese, unsigned miss, unsigned maxTries) {
  const std::string n = std::to_string(miss);
  const std::string of = std::to_string(maxTries);
  return chinese ? "未识别该指纹（第 " + n + " 次，共 " + of + " 次），请再按一次"
                 : "The finger was not recognised (" + n + " of " + of + "); touch again";
}

}  // namespace pam_morvane
