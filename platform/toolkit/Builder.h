// Builds controls from a layout file of the window's skin archive.
#pragma once

#include <string>
#include <string_view>

#include "Events.h"
#include "LayoutParser.h"

namespace toolkit {

class CControlUI;
class CPaintManagerUI;

class CDialogBuilder {
 public:
  // Builds the layout file `file` from the manager's skin archive. The file's window
  // attributes, fonts and defaults are merged into the manager (its size only while the
  // window has no controls yet). With a parent container the built root is added to it.
  // Tags the toolkit does not know are offered to `callback`. Returns the built root, or
  // null when the file is missing or is not a layout.
  CControlUI* Create(const std::wstring& file, IDialogBuilderCallback* callback,
                     CPaintManagerUI* manager, CControlUI* parent = nullptr);
  // The same from layout text (UTF-8). Without a manager nothing is merged.
  CControlUI* CreateFromXml(std::string_view xml, IDialogBuilderCallback* callback,
                            CPaintManagerUI* manager, CControlUI* parent = nullptr);
  // Merges only the window attributes, fonts and defaults of `document` into the manager,
  // building no controls.
  static void MergeWindowSettings(const LayoutDocument& document, CPaintManagerUI* manager);
  // The same from a layout parsed before, for a layout built again and again.
  CControlUI* CreateFromDocument(const LayoutDocument& document, IDialogBuilderCallback* callback,
                                 CPaintManagerUI* manager, CControlUI* parent = nullptr);
};

}  // namespace toolkit
