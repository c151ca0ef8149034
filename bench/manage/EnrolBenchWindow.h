// The management window as the enrolment benchmarks drive it: authentication always
// succeeds, every box is confirmed and the name dialog gets a name.
#pragma once

#include "MorvaneToolForWBF/MorvaneWin.h"

namespace bench {

// Installs the always-yes authentication and the dialog answers.
void AnswerEnrolDialogs();
// Creates `window`, shows it and lets it settle.
void ShowManagementWindow(CMorvaneWin& window);

}  // namespace bench
