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
  void OnViewShown() override { Editor(); }

  // The native editor; made here if it does not exist yet.
  QTextEdit* GetTextEdit() const { return Editor(); }
  // The native editor if it was made, else null.
  QTextEdit* ExistingTextEdit() const { return m_pEdit; }

 protected:
  void PaintText(QPainter&) override {}
  void PaintBorder(QPainter& painter) override;

 private:
  void RefreshLook();
  // The editor is made when the control's view is first shown, in the window's font;
  // until then the text, its colour and the selection are kept here and handed
  // over, and copying works without it. Any other use before then makes it at once.
  QTextEdit* Editor() const;
  void MakeEditor();
  QTextEdit* m_pEdit = nullptr;
  bool m_bReadOnly = false;
  bool m_bVScrollBar = false;
  bool m_bColourSet = false;
  bool m_bWantReturn = false;
  bool m_bMultiLine = true;
  // The selection while there is no editor, in UTF-16 units.
  long m_selStart = 0;
  long m_selEnd = 0;
};

}  // namespace toolkit
