/*
 * Builds a tree of controls from a layout. Create reads the file from the skin and passes its text
 * to CreateFromXml, which parses it and passes the document to CreateFromDocument. There the
 * window settings are merged first, because BuildNode looks up the default attribute lists that
 * the merge adds. BuildNode then makes the controls recursively, and the finished root is attached
 * to the parent or to the window's manager.
 */
#include "Builder.h"

#include <functional>
#include <vector>

#include <QFont>

#include "Attributes.h"
#include "Button.h"
#include "Container.h"
#include "Edit.h"
#include "GifAnim.h"
#include "List.h"
#include "PaintManager.h"
#include "RichEdit.h"

namespace toolkit {
namespace {

struct KnownTag {
  const wchar_t* name;
  std::function<CControlUI*()> make;
};

// The table is set up on the first call and searched in order, ignoring case. Null tells BuildNode
// to ask the callback; a control that is returned belongs to the caller.
CControlUI* MakeKnown(const std::wstring& tag) {
  static const KnownTag kTags[] = {
      {L"Control", [] { return new CControlUI; }},
      {L"Container", [] { return new CContainerUI; }},
      {L"VerticalLayout", [] { return new CVerticalLayoutUI; }},
      {L"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
      {L"TabLayout", [] { return new CTabLayoutUI; }},
      {L"List", [] { return new CListUI; }},
      {L"ListHeader", [] { return new CListHeaderUI; }},
      {L"ListHeaderItem", [] { return new CListHeaderItemUI; }},
      {L"ListContainerElement", [] { return new CListContainerElementUI; }},
      {L"Text", [] { return new CTextUI; }},
      {L"Label", [] { return new CLabelUI; }},
      {L"Button", [] { return new CButtonUI; }},
      {L"Option", [] { return new COptionUI; }},
      {L"CheckBox", [] { return new CCheckBoxUI; }},
      {L"Edit", [] { return new CEditUI; }},
      {L"RichEdit", [] { return new CRichEditUI; }},
      {L"GifAnim", [] { return new CGifAnimUI; }},
  };
  for (const KnownTag& known : kTags) {
    if (EqualsNoCase(tag, known.name)) return known.make();
  }
  return nullptr;
}

QFont MakeFont(const AttributeList& attributes, int& id, bool& isDefault) {
  QFont font;
  // Stays -1 when the entry has no id, which makes MergeWindowSettings skip the font.
  id = -1;
  isDefault = false;
  int size = 12;
  for (const auto& [name, value] : attributes) {
    if (name == L"id") {
      id = ParseInt(value);
    } else if (name == L"name") {
      font.setFamily(QString::fromStdWString(value));
    } else if (name == L"size") {
      size = ParseInt(value);
    } else if (name == L"bold") {
      font.setBold(ParseBool(value));
    } else if (name == L"italic") {
      font.setItalic(ParseBool(value));
    } else if (name == L"underline") {
      font.setUnderline(ParseBool(value));
    } else if (name == L"default") {
      isDefault = ParseBool(value);
    }
  }
  // A size of zero, below zero or from 500 up falls back to 12; Qt does not accept a pixel size of
  // zero or less.
  font.setPixelSize(size > 0 && size < 500 ? size : 12);
  return font;
}

CControlUI* BuildNode(const LayoutNode& node, IDialogBuilderCallback* callback,
                      CPaintManagerUI* manager) {
  CControlUI* control = MakeKnown(node.tag);
  // The callback is asked only for tags the table lacks, so it cannot replace a built-in control.
  if (!control && callback) control = callback->CreateControl(node.tag);
  if (!control) return nullptr;  // unknown tags drop their whole element
  // Defaults go in before the element's own attributes, so that the element's values override
  // them.
  if (manager) {
    if (const std::wstring* defaults = manager->GetDefaultAttributeList(node.tag))
      control->ApplyAttributeList(*defaults);
  }
  // Controls from the table have no manager yet at this point, so a setter that needs one must
  // keep its value until SetManager, as COptionUI::SetGroup does.
  for (const auto& [name, value] : node.attributes) control->SetAttribute(name, value);
  // Children of an element that is not a container are not built at all.
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (const LayoutNode& child : node.children) {
      // A child that cannot be built is left out and its siblings still follow. Each child arrives
      // with its own subtree complete.
      if (CControlUI* built = BuildNode(child, callback, manager)) container->Add(built);
    }
  }
  return control;
}

}  // namespace

CControlUI* CDialogBuilder::Create(const std::wstring& file, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  if (!manager) return nullptr;
  std::vector<unsigned char> bytes;
  if (!manager->ReadSkinFile(file, bytes)) return nullptr;
  // The view points into `bytes`, which lives until this call has returned.
  return CreateFromXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       callback, manager, parent);
}

CControlUI* CDialogBuilder::CreateFromXml(std::string_view xml, IDialogBuilderCallback* callback,
                                          CPaintManagerUI* manager, CControlUI* parent) {
  std::optional<LayoutDocument> document = ParseLayout(xml);
  if (!document) return nullptr;
  return CreateFromDocument(*document, callback, manager, parent);
}

void CDialogBuilder::MergeWindowSettings(const LayoutDocument& document, CPaintManagerUI* manager) {
  if (!manager) return;
  for (const auto& [name, value] : document.windowAttributes)
    manager->SetWindowAttribute(name, value);
  for (const AttributeList& attributes : document.fonts) {
    int id;
    bool isDefault;
    QFont font = MakeFont(attributes, id, isDefault);
    // Fonts without an id, or with a negative one, are dropped because nothing could refer to
    // them.
    if (id >= 0) manager->AddFont(id, font, isDefault);
  }
  for (const auto& [className, list] : document.defaults)
    manager->AddDefaultAttributeList(className, list);
}

CControlUI* CDialogBuilder::CreateFromDocument(const LayoutDocument& document,
                                               IDialogBuilderCallback* callback,
                                               CPaintManagerUI* manager, CControlUI* parent) {
  // The merge comes before the tree is built, so the settings stay in the manager even when the
  // root turns out to be an unknown tag.
  MergeWindowSettings(document, manager);
  CControlUI* root = BuildNode(document.root, callback, manager);
  if (!root) return nullptr;
  // The cast gives null for a missing parent and for one that is not a container; both leave the
  // root unparented. When the window has no root yet either, the tree is returned without a
  // manager.
  if (auto* container = dynamic_cast<CContainerUI*>(parent)) {
    container->Add(root);
  } else if (manager && manager->GetRoot()) {
    // A detached build still draws with the window's fonts and skin.
    root->SetManager(manager, nullptr);
  }
  return root;
}

}  // namespace toolkit
