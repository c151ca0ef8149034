// What assistive technology sees of the skinned controls: each control's view gets an
// accessible interface with a role from the control's kind and a name from the
// control (its text, else its accessible name from the skin, else its tooltip, else,
// for the controls a person operates, its name in the skin); the native editors inside
// edits carry the same name. Text changes of visible static texts are announced.
#pragma once

#include <string>

namespace toolkit {

class CControlUI;

// Registers the interface factory with Qt. Done once per process when the first window
// is set up; later calls do nothing. UI thread.
void InstallAccessibility();

// The name assistive technology reads for `control`; empty when it has none.
std::wstring AccessibleNameOf(const CControlUI* control);

// Called by the control when something its name comes from has changed; announces
// a changed text of a visible static text (a message) to assistive technology.
void AccessibleNameChanged(CControlUI* control, bool textChanged);

// Called by the control when it was made visible: a message whose text was set while
// it was hidden is announced as it comes into view.
void AccessibleShown(CControlUI* control);

// Called by the window when its focus moved to `control`: a drawn control (a button, an
// option) has no native focus of its own, so assistive technology is told here.
void AccessibleFocused(CControlUI* control);

}  // namespace toolkit
