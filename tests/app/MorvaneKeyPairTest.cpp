// The key-pair page: generation (shown, copied, recoverable on another key), recovery
// checks and their messages, the questions, and the follow-up check of the button.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "MorvaneToolForWBF/ui/SecretClipboard.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using managetest::MorvaneFixture;

class MorvaneKeyPair : public MorvaneFixture {
 protected:
  CRichEditUI* Box() { return dynamic_cast<CRichEditUI*>(window->Find(L"keyMnemonicRichEdit")); }
  void Click(const wchar_t* button) {
    drive::Click(window->Find(button));
    drive::ProcessEvents();
  }
  void Chord(WPARAM key) {
    drive::PressKey(*window, VK_CONTROL);
    drive::PressKey(*window, VK_SHIFT);
    drive::PressKey(*window, key);
    drive::ProcessEvents();
  }
};

TEST(MorvaneMnemonicFormat, WellFormedByLengthAndCharacters) {
  struct {
    const wchar_t* text;
    bool wellFormed;
  } const cases[] = {
      {L"abc def ghi", true},        // 11 characters
      {L"abcdefghij", false},        // 10: too short
      {L"abc\rdef\rghi jkl", true},  // lines end in carriage returns
      {L"abc\ndef ghi jkl", false},  // a line feed
      {L"abc def ghi 123", false},   // digits
      {L"abc, def ghi jkl", false},  // punctuation
      {L"abc\tdef ghi jkl", false},  // a tab
      {L"abcé def ghi jkl", false},  // non-ASCII
      {L"   ABC   def   ", true},    // spaces anywhere, capitals
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::IsMnemonicWellFormed(c.text), c.wellFormed) << c.wellFormed;
}

TEST_F(MorvaneKeyPair, GenerateShowsCopiesAndTheWordsRecoverTheSameKeyElsewhere) {
  ChangePin();
  Open();
  ASSERT_EQ(Page(), 3);
  Click(L"keyCreateBtn");
  EXPECT_EQ(authCount, 1);
  EXPECT_TRUE(boxes.empty());  // no question without a key pair, no box on success
  EXPECT_TRUE(window->KeyPairPresent());

  // The lead-in ends in a line break; the box shows line breaks in its own form.
  const std::wstring shown = Box()->GetText();
  const std::wstring leadIn = texts::MnemonicLeadIn();
  const std::wstring leadInLine = leadIn.substr(0, leadIn.find(L'\r'));
  ASSERT_EQ(shown.rfind(leadInLine, 0), 0u);
  const std::wstring words = shown.substr(shown.find_last_of(L"\r\n\u2029") + 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), words);
  EXPECT_EQ(std::count(words.begin(), words.end(), L' '), 11);
  EXPECT_TRUE(Box()->GetSelText().empty());
  EXPECT_EQ(Box()->GetTextColor(), 0xFF3C4652u);
  // Plain text only, marked for clipboard managers not to keep it.
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->formats(), (QStringList{"text/plain", "x-kde-passwordManagerHint"}));
  EXPECT_EQ(copied->data("x-kde-passwordManagerHint"), QByteArray("secret"));
  EXPECT_TRUE(window->MnemonicClipboard().StillOffered());

  // The words make the same public key on a second key.
  const auto firstKey = PublicKeyBytes();
  ASSERT_FALSE(firstKey.empty());
  std::string second;
  ASSERT_EQ(client.createKey(0x2FD0, 4, 4, second), 0u);
  vkey::client::PublicKey recovered{};
  const vkey::test::UserLogin secondOwner(client, second);
  ASSERT_EQ(client.recoverKeyPair(second, QString::fromStdWString(words).toStdString(),
                                  secondOwner.id(), recovered),
            0u);
  EXPECT_EQ(std::vector<std::uint8_t>(recovered.begin(), recovered.end()), firstKey);

  // The words leave the clipboard with the window.
  CloseWindow();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(MorvaneKeyPair, WhatThePersonCopiedAfterTheWordsOutlivesTheWindow) {
  ChangePin();
  Open();
  Click(L"keyCreateBtn");
  ASSERT_EQ(QGuiApplication::clipboard()->text().count(QLatin1Char(' ')), 11);
  QGuiApplication::clipboard()->setText(QStringLiteral("a note of the person's"));
  CloseWindow();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a note of the person's"));
}

TEST_F(MorvaneKeyPair, DeclinedQuestionLeavesTheKeyAlone) {
  ChangePin();
  GenerateKeyPair();
  const auto before = PublicKeyBytes();
  Open();
  window->SelectPage(PAGE_KEY);
  questionAnswers = {IDNO};
  Click(L"keyCreateBtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, texts::QuestionRegenerate());
  EXPECT_EQ(authCount, 0);
  EXPECT_EQ(PublicKeyBytes(), before);

  // Refused authentication after a Confirm: nothing changes either.
  authAnswer = false;
  boxes.clear();
  Click(L"keyCreateBtn");
  EXPECT_EQ(authCount, 1);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(PublicKeyBytes(), before);
}

struct RecoverCase {
  const char* what;
  std::wstring typed;
  std::wstring message;  // prefix of the box after the (absent) question
  bool promptBack;       // the box shows the recovery prompt afterwards
};

TEST_F(MorvaneKeyPair, RecoverChecksAndMessages) {
  ChangePin();
  const std::string words = GenerateKeyPair();
  std::wstring wide(words.begin(), words.end());
  std::wstring wrongChecksum = wide;
  std::swap(wrongChecksum[0], wrongChecksum[1]);  // still letters, the words no longer check
  std::wstring onLines = wide;
  std::replace(onLines.begin(), onLines.end(), L' ', L'\r');

  Open(/*keyPairPresent=*/false);  // no question before each attempt
  const RecoverCase cases[] = {
      {"empty", L"", texts::MnemonicEmpty(), true},
      {"only returns", L"\r\r\r", texts::MnemonicMalformed(), true},
      {"prompt", MnemonicPlaceholder(), texts::MnemonicMalformed(), true},
      {"ten letters", L"abcdefghij", texts::MnemonicMalformed(), true},
      {"digits", L"abc def 123 ghi", texts::MnemonicMalformed(), true},
      {"wrong checksum", wrongChecksum, L"Recover encryption key pair error:", false},
      {"several lines", onLines + L"\r\r", texts::RecoverSucceeded(), false},
      {"the words", wide, texts::RecoverSucceeded(), false},
  };
  for (const RecoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    Box()->SetText(c.typed);
    const std::wstring before = Box()->GetText();
    Chord('R');  // no follow-up check, so the box shows what the recovery left
    const auto seen = TakeBoxTexts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind(c.message, 0), 0u);
    EXPECT_EQ(Box()->GetText(), c.promptBack ? std::wstring(MnemonicPlaceholder()) : before);
  }
  EXPECT_EQ(authCount, 3);
}

TEST_F(MorvaneKeyPair, FollowUpCheckAfterTheButtonOnly) {
  ChangePin();
  GenerateKeyPair();
  Open(/*keyPairPresent=*/false);
  Box()->SetText(L"typed words here");
  // The button with no key pair believed: no question; the recovery is refused by the
  // authentication, then the follow-up check finds the key pair and puts the prompt back.
  authAnswer = false;
  Click(L"keyRecoverBtn");
  EXPECT_TRUE(window->KeyPairPresent());
  EXPECT_EQ(Box()->GetText(), MnemonicPlaceholder());

  // Ctrl+Shift+R with the question declined keeps what was typed.
  Box()->SetText(L"typed words here");
  questionAnswers = {IDNO};
  Chord('R');
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::QuestionRecover()});
  EXPECT_EQ(Box()->GetText(), L"typed words here");

  // The button with the question declined still runs the check.
  questionAnswers = {IDNO};
  Click(L"keyRecoverBtn");
  EXPECT_EQ(Box()->GetText(), MnemonicPlaceholder());
}

}  // namespace
