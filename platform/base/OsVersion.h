// The operating-system version code that the enrolment prompts depend on.
#pragma once

namespace platform {

// 1 to 4 name the Windows versions whose sensors want a plain press instead of a
// three-second hold; any other host answers 0.
int GetOsVersionCode();

// Tests make the host look like one of those versions; a negative value restores the
// real answer.
void SetOsVersionCodeForTest(int code);

}  // namespace platform
