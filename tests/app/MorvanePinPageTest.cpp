// The PIN page: every message by its case, which fields are kept, and the first change
// that ends first use.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/texts/Texts.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using managetest::MorvaneFixture;

class MorvanePinPage : public MorvaneFixture {
 protected:
  // Sets the texts directly, which also works on first use, when the old PIN field is disabled
  // against typing.
  void Fill(const std::wstring& oldPin, const std::wstring& newPin, const std::wstring& confirm) {
    window->Find(L"pinOldEdit")->SetText(oldPin);
    window->Find(L"pinNewEdit")->SetText(newPin);
    window->Find(L"pinConfirmEdit")->SetText(confirm);
  }
  void ClickChange() {
    drive::Click(window->Find(L"pinChangeMyBtn"));
    drive::ProcessEvents();
  }
};

struct PinCase {
  const char* what;
  const wchar_t* oldPin;
  const wchar_t* newPin;
  const wchar_t* confirm;
  std::wstring message;  // a prefix of the one box shown
  bool fieldsKept;       // new PIN and confirmation still filled afterwards
};

// All rows run against one window and one key, so their order counts. The wrong old PIN reports 9
// chances out of 10, which holds only while no earlier row has used up a try.
TEST_F(MorvanePinPage, MessagesByCase) {
  ChangePin("Abc123");
  GenerateKeyPair();
  Open();
  window->SelectPage(PAGE_PIN);
  const PinCase cases[] = {
      {"all empty", L"", L"", L"", texts::PinSameAsOld(), false},
      {"confirmation differs", L"Abc123", L"Xyz789", L"Xyz788", texts::PinMismatch(), false},
      {"same as old", L"Abc123", L"Abc123", L"Abc123", texts::PinSameAsOld(), false},
      {"space", L"Abc123", L"abc 123", L"abc 123", texts::PinBadChars(), false},
      {"punctuation", L"Abc123", L"abc,123", L"abc,123", texts::PinBadChars(), false},
      {"non-ASCII letter", L"Abc123", L"abcé123", L"abcé123", texts::PinBadChars(), false},
      {"wrong old PIN", L"Wrong1", L"Xyz789", L"Xyz789", L"Incorrect password,9 chances to retry!",
       true},
      {"empty new PIN goes to the key", L"Abc123", L"", L"", L"PIN verification failed：", false},
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(c.oldPin, c.newPin, c.confirm);
    ClickChange();
    // Also empties the record, so each row starts without boxes and the next line really counts
    // one.
    const auto seen = TakeBoxTexts();
    ASSERT_EQ(seen.size(), 1u);
    // A match at position 0 means the text starts with the message. Some messages go on with
    // details from the key, such as what follows the PIN verification failure.
    EXPECT_EQ(seen[0].rfind(c.message, 0), 0u) << std::string(seen[0].begin(), seen[0].end());
    EXPECT_EQ(Text(L"pinOldEdit"), c.oldPin);
    EXPECT_EQ(Text(L"pinNewEdit"), c.fieldsKept ? c.newPin : L"");
  }
  // A wrong old PIN kept the fields; the key still has its PIN.
  uint32_t remaining = 0;
  // The correct PIN is still accepted, so none of the refused rows changed it.
  EXPECT_EQ(client.verifyPin(serial, "Abc123", remaining), 0u);
}

TEST_F(MorvanePinPage, SuccessClearsTheFieldsAndChangesTheKey) {
  ChangePin("Abc123");
  GenerateKeyPair();
  Open();
  // A ready key opens on page 0, so the PIN page has to be chosen first.
  window->SelectPage(PAGE_PIN);
  Fill(L"Abc123", L"NewPin42", L"NewPin42");
  ClickChange();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinUpdated()});
  for (const wchar_t* field : {L"pinOldEdit", L"pinNewEdit", L"pinConfirmEdit"})
    EXPECT_EQ(Text(field), L"");
  uint32_t remaining = 0;
  // The window made this change, not ChangePin, so keyPin still holds Abc123. The new PIN is
  // therefore written out, and OwnerLogin would fail from here on.
  EXPECT_EQ(client.verifyPin(serial, "NewPin42", remaining), 0u);
  EXPECT_EQ(Page(), 2);
}

TEST_F(MorvanePinPage, FirstChangeOnAKeyWithoutKeyPairMovesToTheKeyPage) {
  Open();
  ASSERT_EQ(Page(), 2);
  // Repeating the factory PIN is refused and does not end first use; the second attempt below
  // starts from the same state.
  Fill(L"740352", L"740352", L"740352");
  ClickChange();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinSameAsOld()});

  Fill(L"740352", L"First1", L"First1");
  ClickChange();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinUpdated()});
  EXPECT_FALSE(window->PinIsDefault());
  // With the PIN changed, the key pair is the next thing missing, so the window moves on by
  // itself. The old PIN field, filled and disabled until now, becomes empty and usable.
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(Text(L"keyMnemonicRichEdit"), texts::FirstTimeKeyText());
  EXPECT_EQ(Text(L"changePINTips"), texts::NormalPinTip());
  EXPECT_TRUE(window->Find(L"pinOldEdit")->IsEnabled());
  EXPECT_EQ(Text(L"pinOldEdit"), L"");
  // From now on the gating lets the key page be chosen without the PIN message.
  window->SelectPage(PAGE_PIN);
  window->SelectPage(PAGE_KEY);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvanePinPage, FirstChangeOnAKeyWithKeyPairStaysOnThePinPage) {
  // Made while the key still has its factory PIN. With the pair present nothing is left to set up,
  // so the window stays on page 2 after the change.
  GenerateKeyPair();
  Open();
  Fill(L"740352", L"First1", L"First1");
  ClickChange();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinUpdated()});
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(window->KeyPairPresent());
}

TEST_F(MorvanePinPage, LockedPinIsReportedAsSuch) {
  ChangePin("Abc123");
  GenerateKeyPair();
  uint32_t remaining = 0;
  // Uses up all ten tries before the window opens. The correct old PIN typed below is then refused
  // too, with the locked message in place of a count of chances.
  for (int i = 0; i < 10; ++i) client.verifyPin(serial, "Wrong0", remaining);
  Open();
  window->SelectPage(PAGE_PIN);
  Fill(L"Abc123", L"Xyz789", L"Xyz789");
  ClickChange();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinLocked()});
  // As with a wrong old PIN, the refusal came from the key, and what was typed is kept.
  EXPECT_EQ(Text(L"pinNewEdit"), L"Xyz789");
}

}  // namespace
