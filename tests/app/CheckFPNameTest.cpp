// The fingerprint-name dialog: which names it accepts, what it says about the others,
// the prompt that goes on first focus, and the ways out.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "platform/base/Utf8.h"
#include "platform/toolkit/WindowHost.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using apptest::ModalScript;

using apptest::kStillOpen;

// Fingerprints already stored in the key.
class StoredFingerprints {
 public:
  explicit StoredFingerprints(std::initializer_list<const char*> names) {
    ULONG id = 0;
    for (const char* name : names) {
      FP_RECORD& r = records_[id];
      r.uId = id++;
      std::strncpy(r.name, name, sizeof r.name - 1);
      r.uAttr = FP_ATTR_CRYPTO;
    }
    info_.pRecords = records_.data();
    info_.uCount = id;
    info_.uMaxCount = FP_MAX_RECORDS;
  }
  const FP_INFO* info() const { return &info_; }

 private:
  std::array<FP_RECORD, FP_MAX_RECORDS> records_{};
  FP_INFO info_{};
};

struct Outcome {
  UINT result = 0;
  std::string name;                   // the buffer after the run
  std::vector<std::wstring> notices;  // texts of the message boxes shown
  std::vector<bool> dialogEnabled;    // whether the dialog was enabled under each box
  std::wstring fieldAfterNotice;      // field text after the last box
  bool workerRunningAtEnd = true;
};

// Runs the dialog; `act` drives it. Each message box is noted and confirmed; if the
// dialog is still open after `act`, it is closed with kStillOpen.
Outcome RunDialog(const FP_INFO* info, std::int32_t kind,
                  const std::function<void(CheckFPName&)>& act) {
  Outcome out;
  CheckFPName* dialog = nullptr;
  CheckFPName::KeyChord().Reset();
  ModalScript script([&](WindowImplBase& w) {
    if (w.GetWindowClassName() == L"DUIMsg") {
      out.notices.push_back(apptest::TextOf(w, L"msgText"));
      out.dialogEnabled.push_back(dialog->IsWindowEnabled());
      EXPECT_EQ(w.GetParentWindow(), dialog->GetHWND());
      w.Close(IDOK);
      return;
    }
    dialog = &static_cast<CheckFPName&>(w);
    act(*dialog);
    drive::ProcessEvents();
    out.fieldAfterNotice = apptest::TextOf(w, L"checkFPNameEdit");
    if (!w.IsClosed()) w.Close(kStillOpen);
  });
  std::array<char, 32> buffer{};
  {
    CheckFPName dialog(info, buffer.data(), kind);
    dialog.Create(nullptr, L"name", 0x96C80000, 0x00000100);
    out.result = dialog.ShowModal();
    out.workerRunningAtEnd = dialog.IsPlaceholderWorkerRunning();
  }
  out.name.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return out;
}

CEditUI* NameField(CheckFPName& w) {
  return static_cast<CEditUI*>(w.PaintManager().FindControl(L"checkFPNameEdit"));
}

// As a person does: into the field, then the text, then Enter.
void EnterName(CheckFPName& w, const std::wstring& name) {
  NameField(w)->SetFocus();
  NameField(w)->SetText(name);
  drive::PressKey(w, VK_RETURN);
}

struct NameCase {
  const char* what;
  std::wstring name;
  UINT result;
  const wchar_t* notice;  // English message, null when none
};

class NameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRules, AcceptOrExplain) {
  const NameCase& c = GetParam();
  apptest::LanguageScope english(true);
  StoredFingerprints stored({"abc", "é", "right thumb"});
  const Outcome out = RunDialog(stored.info(), 1, [&](CheckFPName& w) { EnterName(w, c.name); });
  EXPECT_EQ(out.result, c.result) << c.what;
  if (c.notice == nullptr) {
    EXPECT_TRUE(out.notices.empty()) << c.what;
    EXPECT_EQ(out.name, platform::WideToUtf8(c.name)) << c.what;
  } else {
    ASSERT_EQ(out.notices.size(), 1u) << c.what;
    EXPECT_EQ(out.notices[0], c.notice) << c.what;
    EXPECT_FALSE(out.dialogEnabled[0]) << "the box is modal to the dialog";
    EXPECT_EQ(out.fieldAfterNotice, c.name) << "a rejected name stays in the field";
  }
}

const wchar_t* const kExists = L"The fingerprint name already exists, please re-enter it!";
const wchar_t* const kTooLong = L"The fingerprint name is too long, please re-enter it!";
const wchar_t* const kInvalid = L"The fingerprint name is invalid, please check and try again!";

INSTANTIATE_TEST_SUITE_P(
    Names, NameRules,
    ::testing::Values(
        NameCase{"30 ASCII bytes", std::wstring(30, L'a'), IDOK, nullptr},
        NameCase{"31 ASCII bytes", std::wstring(31, L'a'), kStillOpen, kTooLong},
        NameCase{"ten Chinese characters, 30 bytes", std::wstring(10, L'指'), IDOK, nullptr},
        NameCase{"eleven Chinese characters, 33 bytes", std::wstring(11, L'指'), kStillOpen,
                 kTooLong},
        NameCase{"stored name in other ASCII case", L"ABC", kStillOpen, kExists},
        NameCase{"stored name with spaces, other case", L"Right Thumb", kStillOpen, kExists},
        NameCase{"non-ASCII letters keep their case", L"É", IDOK, nullptr},
        NameCase{"empty", L"", kStillOpen, kInvalid},
        NameCase{"spaces alone", L"   ", IDOK, nullptr}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

TEST(CheckFPName, RunsAsTheAuthenticationTitledDialog) {
  apptest::LanguageScope english(true);
  StoredFingerprints none({});
  std::wstring title;
  ModalScript script([&](WindowImplBase& w) {
    title = w.GetWindowTitle();
    w.Close(IDCANCEL);
  });
  char name[32] = {};
  EXPECT_EQ(RunCheckFPName(nullptr, none.info(), name, 1), IDCANCEL);
  EXPECT_EQ(title, L"Authentication");
}

TEST(CheckFPName, ChineseNoticesAndTitle) {
  apptest::LanguageScope chinese(false);
  StoredFingerprints stored({"abc"});
  const Outcome out = RunDialog(stored.info(), 1, [](CheckFPName& w) {
    EXPECT_EQ(apptest::TextOf(w, L"checkNameTitle"), L"注册加解密指纹");
    EnterName(w, L"ABC");
    EnterName(w, std::wstring(11, L'指'));
    EnterName(w, L"");
  });
  EXPECT_EQ(out.result, kStillOpen);
  EXPECT_EQ(out.notices,
            (std::vector<std::wstring>{L"指纹名已存在，请重新输入！", L"指纹名太长，请重新输入！",
                                       L"指纹名无效，请检查后再试！"}));
}

TEST(CheckFPName, MissingListIsAnInvalidName) {
  apptest::LanguageScope english(true);
  const Outcome out = RunDialog(nullptr, 1, [](CheckFPName& w) { EnterName(w, L"thumb"); });
  EXPECT_EQ(out.result, kStillOpen);
  EXPECT_EQ(out.notices, std::vector<std::wstring>{kInvalid});
}

struct PromptCase {
  bool english;
  const wchar_t* prompt;
};

class Prompt : public ::testing::TestWithParam<PromptCase> {};

// The layout's prompt is drawn, not typed: Confirm without ever focusing the field takes
// the prompt itself as the name, as the dialog always did.
TEST_P(Prompt, ConfirmWithoutFocusTakesThePrompt) {
  apptest::LanguageScope language(GetParam().english);
  StoredFingerprints none({});
  std::wstring shownPrompt;
  const Outcome out = RunDialog(none.info(), 1, [&](CheckFPName& w) {
    shownPrompt = NameField(w)->GetPromptText();
    drive::PressKey(w, VK_RETURN);
  });
  EXPECT_EQ(shownPrompt, GetParam().prompt);
  EXPECT_EQ(out.result, IDOK);
  EXPECT_TRUE(out.notices.empty());
  EXPECT_EQ(out.name, platform::WideToUtf8(GetParam().prompt));
}

// Keys that land right after the focus, before the worker's clearing has run, or after
// it, make up the whole name; none of the prompt gets into it.
TEST_P(Prompt, TypedKeysAloneMakeTheName) {
  apptest::LanguageScope language(GetParam().english);
  StoredFingerprints none({});
  const Outcome out = RunDialog(none.info(), 1, [](CheckFPName& w) {
    CEditUI* field = NameField(w);
    field->SetFocus();
    drive::TypeText(w, L"th");  // before the UI thread ran anything the worker posts
    EXPECT_EQ(field->GetText(), L"th");
    ASSERT_TRUE(apptest::SettleUntil([&] { return !w.IsPlaceholderWorkerRunning(); }));
    drive::ProcessEvents();
    EXPECT_EQ(field->GetPromptText(), L"") << "the prompt goes on first focus";
    drive::TypeText(w, L"umb");
    EXPECT_EQ(field->GetText(), L"thumb");
    drive::PressKey(w, VK_RETURN);
  });
  EXPECT_EQ(out.result, IDOK);
  EXPECT_EQ(out.name, "thumb");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Prompt,
                         ::testing::Values(PromptCase{true, L"Pls enter a fingerprint name"},
                                           PromptCase{false, L"请输入指纹名称"}),
                         [](const auto& info) {
                           return info.param.english ? "English" : "Chinese";
                         });

TEST(CheckFPName, FirstFocusClearsThePromptOnce) {
  apptest::LanguageScope english(true);
  StoredFingerprints none({});
  const Outcome out = RunDialog(none.info(), 4, [](CheckFPName& w) {
    EXPECT_EQ(apptest::TextOf(w, L"checkNameTitle"), L"Enroll wbf fingerprint");
    CEditUI* field = NameField(w);
    EXPECT_EQ(field->GetPromptText(), L"Pls enter a fingerprint name");
    EXPECT_TRUE(w.IsPlaceholderWorkerRunning());
    field->SetFocus();
    ASSERT_TRUE(apptest::SettleUntil([&] { return field->GetPromptText().empty(); }));
    EXPECT_FALSE(w.IsPlaceholderWorkerRunning());
    drive::TypeText(w, L"left index");
    // Focus leaves and comes back: the typed name stays.
    w.PaintManager().FindControl(L"checkFPNameCancelBtn")->SetFocus();
    field->SetFocus();
    apptest::SettleUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(field->GetText(), L"left index");
    drive::PressKey(w, VK_RETURN);
  });
  EXPECT_EQ(out.result, IDOK);
  EXPECT_EQ(out.name, "left index");
}

struct WayOut {
  const char* what;
  std::function<void(CheckFPName&)> act;
  UINT result;
};

class GivingUp : public ::testing::TestWithParam<WayOut> {};

TEST_P(GivingUp, EndsWithCancel) {
  StoredFingerprints none({});
  const Outcome out = RunDialog(none.info(), 1, GetParam().act);
  EXPECT_EQ(out.result, GetParam().result) << GetParam().what;
  EXPECT_FALSE(out.workerRunningAtEnd) << "every way out stops the placeholder worker";
  EXPECT_TRUE(out.notices.empty());
}

CControlUI* Control(CheckFPName& w, const wchar_t* name) {
  return w.PaintManager().FindControl(name);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GivingUp,
    ::testing::Values(
        WayOut{"Escape in the name field",
               [](CheckFPName& w) {
                 Control(w, L"checkFPNameEdit")->SetFocus();
                 drive::PressKey(w, VK_ESCAPE);
               },
               IDCANCEL},
        WayOut{"Escape elsewhere", [](CheckFPName& w) { drive::PressKey(w, VK_ESCAPE); }, IDCANCEL},
        WayOut{"Cancel button",
               [](CheckFPName& w) { drive::Click(Control(w, L"checkFPNameCancelBtn")); }, IDCANCEL},
        WayOut{"close button", [](CheckFPName& w) { drive::Click(Control(w, L"closebtn")); },
               IDCANCEL},
        // Alt+F4 or the system menu: the window system asks the window to close.
        WayOut{"closed from outside", [](CheckFPName& w) { w.GetHost()->close(); }, 0}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

TEST(CheckFPName, ChordNFocusesTheField) {
  StoredFingerprints none({});
  RunDialog(none.info(), 1, [](CheckFPName& w) {
    CControlUI* field = Control(w, L"checkFPNameEdit");
    Control(w, L"checkFPNameConfirmBtn")->SetFocus();
    for (WPARAM key : {VK_CONTROL, VK_SHIFT, WPARAM('N')}) drive::PressKey(w, key);
    EXPECT_EQ(w.PaintManager().GetFocus(), field);
  });
}

TEST(CheckFPName, WindowIsTheSameSizeInBothLanguages) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    StoredFingerprints none({});
    RunDialog(none.info(), 1, [](CheckFPName& w) {
      EXPECT_EQ(w.GetWindowClassName(), L"UICheckFPName");
      EXPECT_EQ(w.PaintManager().GetClientSize(), (SIZE{320, 240}));
    });
  }
}

}  // namespace
