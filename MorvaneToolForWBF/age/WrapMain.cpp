// morvane-age-wrap: the recipient-v1 state machine of age-plugin-morvane, which starts it
// in its own place (same process, same pipes) when age asks for recipient-v1.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>

#include "MorvaneToolForWBF/age/PluginIo.h"
#include "MorvaneToolForWBF/age/StateMachines.h"

int main(int argc, char** argv) {
  // The process sees file keys: no core dumps, no other process reading it.
  prctl(PR_SET_DUMPABLE, 0);
  signal(SIGPIPE, SIG_IGN);
  if (argc != 2 || std::strcmp(argv[1], "--age-plugin=recipient-v1") != 0) {
    std::fprintf(stderr, "morvane-age-wrap: started by age-plugin-morvane for recipient-v1 only\n");
    return 2;
  }
  agep::PluginIo io(stdin, stdout);
  return agep::RunRecipientV1(io);
}
