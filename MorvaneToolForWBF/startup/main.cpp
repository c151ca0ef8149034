/*
 * Hands the command line to RunTool and exits with its result.
 */
#include "MorvaneToolForWBF/startup/Startup.h"

int main(int argc, char** argv) {
  return RunTool(argc, argv);
}
