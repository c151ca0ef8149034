// The process entry of the tool: language, toolkit, biometric service restart, the
// "-nokey" option, and the management window run modally until it closes.
#pragma once

#include "MorvaneToolForWBF/MorvaneWin.h"

/// What the management window uses from the authentication window and the biometric
/// framework in the real program.
ManageServices ProgramServices();

/// Runs the tool; returns the process exit code (0).
int RunTool(int argc, char** argv);
