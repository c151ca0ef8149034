#include "vkey/client/Unreachable.h"

#include "vkey/protocol/Paths.h"
#include "vkey/protocol/Printable.h"
#include "vkey/protocol/PrivateFolder.h"
#include "vkey/protocol/StateFolderLock.h"

namespace vkey::client {

std::string explainUnreachable(const std::string& socketPath, const std::string& stateDir) {
  if (const auto holder = proto::trustedStateFolderHolder(stateDir)) {
    const std::string who =
        holder->pid > 0 ? "vkeyd (pid " + std::to_string(holder->pid) + ")" : "another vkeyd";
    const std::string where = holder->socketPath.empty() ? socketPath : holder->socketPath;
    return "the keys in " + proto::printable(stateDir) + " are held by " + who +
           ", which does not answer at " + proto::printable(where) +
           "; no second daemon is started on them";
  }
  std::string problem =
      proto::privateFolderProblem(proto::parentFolder(socketPath), proto::FolderRole::Socket);
  if (problem.empty()) problem = proto::privateFolderProblem(stateDir, proto::FolderRole::State);
  if (!problem.empty()) return problem;
  return "cannot reach vkeyd at " + socketPath + " (and could not start it)";
}

}  // namespace vkey::client
