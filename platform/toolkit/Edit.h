// Single-line text field. While it has the focus it keeps its own keys (except that
// Enter and Escape are first offered to the window's ResponseDefaultKeyEvent); Enter
// sends "return". Its native editor is made when the edit is first shown or used, so
// the hidden edits of pages and rows not yet seen cost no editor and no font. In
// password mode its text is wiped when it is replaced and when the edit goes.
#pragma once

#include <QFont>

#include <optional>

#include "Control.h"
#include "common/Secrets/SecretString.h"

class QLineEdit;

namespace toolkit {

class CEditUI : public CControlUI {
 public:
  CEditUI();
  ~CEditUI() override;
  std::wstring GetClass() const override { return L"Edit"; }

  std::wstring GetText() const override;
  // The text for a PIN field: taken from the editor into a string that wipes itself,
  // with no plain copy on the way.
  secrets::SecretWString GetSecretText() const;
  void SetText(const std::wstring& text) override;
  // A grey prompt drawn while the field is empty; it is never part of the text.
  std::wstring GetPromptText() const;
  void SetPromptText(const std::wstring& prompt);
  bool IsPasswordMode() const;
  void SetPasswordMode(bool password);
  // Maximum number of characters the field accepts.
  UINT GetMaxChar() const;
  void SetMaxChar(UINT max);
  bool IsReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetNativeEditBkColor(DWORD argb);

  void SetEnabled(bool enabled = true) override;
  void SetFont(int id) override;
  void SetTextColor(DWORD argb) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  void DoEvent(TEventUI& event) override;

  // The native editor, made when first asked for; an edit that has never been on screen
  // nor asked for has none, and keeps its settings until it is made.
  QLineEdit* GetLineEdit() const;
  QLineEdit* ExistingLineEdit() const { return m_pLine; }
  void OnViewShown() override { GetLineEdit(); }

 protected:
  void PaintText(QPainter&) override {}
  void PaintBorder(QPainter& painter) override;

 private:
  void MakeLineEdit();
  // Overwrites the characters of a password field before they are replaced or go.
  void WipePassword();
  void RefreshLook();
  void ApplyLook();
  mutable QLineEdit* m_pLine = nullptr;
  DWORD m_dwNativeBkColor = 0;
  struct Look {
    DWORD nativeBkColor = 0;
    DWORD textColor = 0;
    std::optional<QFont> font;
    Qt::Alignment align;
  };
  Look m_look;
  // Settings of an editor not yet made.
  std::wstring m_sPrompt;
  bool m_bPassword = false;
  int m_iMaxChar = 32767;
  bool m_bReadOnly = false;
};

}  // namespace toolkit
