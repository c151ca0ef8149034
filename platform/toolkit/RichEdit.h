// Multi-line rich text field. Its key-downs pass through the window first (the window
// may consume them); typed characters reach it either way. A right-button release over
// it sends "rbtn_richedit".
#pragma once

#include "Control.h"

class QTextEdit;

namespace toolkit {

class CRichEditUI : public CControlUI {
 public:
  CRichEditUI();
  ~CRichEditUI() override;
  std::wstring GetClass() const override { return L"RichEdit"; }

  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  // Colour of the whole text, including text typed later.
  void SetTextColor(DWORD argb) override;
  void SetFont(int id) override;
  // Appends at the end of the text (without a line break).
  void AppendText(const std::wstring& text);
  // Number of characters (UTF-16 units) in the text.
  long GetTextLength() const;
  // Selects characters [start, end); end -1 means "to the end". SetSel(0, -1) selects all.
  void SetSel(long start, long end);
  void SetSelAll();
  std::wstring GetSelText() const;
  // Replaces the selection (or inserts at the caret).
  void ReplaceSel(const std::wstring& text);
  // Clipboard operations on the selection / at the caret.
  void Copy();
  void Cut();
  void Paste();
  void Clear();
  bool IsReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool IsWantReturn() const { return m_bWantReturn; }
  void SetWantReturn(bool want) { m_bWantReturn = want; }
  bool IsMultiLine() const { return m_bMultiLine; }
  void SetMultiLine(bool multi) { m_bMultiLine = multi; }

  void SetEnabled(bool enabled = true) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  void DoEvent(TEventUI& event) override;

  QTextEdit* GetTextEdit() const { return m_pEdit; }

 protected:
  void PaintText(QPainter&) override {}
  void PaintBorder(QPainter& painter) override;

 private:
  void RefreshLook();
  QTextEdit* m_pEdit = nullptr;
  bool m_bWantReturn = false;
  bool m_bMultiLine = true;
};

}  // namespace toolkit
