// The protocol's buffers are zeroed before their memory is given back: requests carry
// PINs and words, replies carry words. The release is taken over here, so the test
// reads each block after the wipe and before it is freed.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "DaemonFixture.h"
#include "vkey/daemon/Dispatcher.h"
#include "vkey/daemon/EventHub.h"
#include "vkey/daemon/KeyHost.h"
#include "vkey/daemon/SocketServer.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/WipedBytes.h"
#include "vkey/protocol/Wire.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;

std::atomic<size_t> g_blocks{0};
std::atomic<size_t> g_dirtyBlocks{0};

void takeBlock(void* p, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      ++g_dirtyBlocks;
      break;
    }
  }
  ++g_blocks;
  ::operator delete(p);
}

// Takes over the release for one test, and puts the ordinary one back.
struct ReleaseWatch {
  ReleaseWatch() : previous(proto::SetWipedReleaseForTesting(&takeBlock)) {
    g_blocks = 0;
    g_dirtyBlocks = 0;
  }
  ~ReleaseWatch() { proto::SetWipedReleaseForTesting(previous); }
  proto::WipedReleaseFunction previous;
};

TEST(Wipe, FramesAreZeroedWhenTheyGrowAndWhenTheyEnd) {
  ReleaseWatch watch;
  {
    proto::Writer request;
    request.str("VK0123456789");
    // Enough fields that the buffer moves several times as it grows.
    for (int i = 0; i < 12; ++i) request.str("abandon ability able about above absent");
    request.str("135790");
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(proto::writeFrame(pair[0], proto::Op::RecoverKeyPair, request.data()),
              proto::IoResult::Ok);
    proto::Frame received;
    ASSERT_EQ(proto::readFrame(pair[1], received), proto::IoResult::Ok);
    EXPECT_EQ(received.payload, request.data());
    ::close(pair[0]);
    ::close(pair[1]);
  }
  EXPECT_GE(g_blocks.load(), 4u) << "the frames did not use the wiping buffer";
  EXPECT_EQ(g_dirtyBlocks.load(), 0u);
}

// A daemon in this process and its client: the PIN and the words of every request and
// reply, on both sides, are gone from the memory given back.
TEST(Wipe, TheDaemonAndItsClientLeaveNoSecretInFreedFrames) {
  const fs::path root = processRoot() / "wipe";
  const fs::path state = root / "state";
  fs::create_directories(state);
  fs::permissions(root, fs::perms::owner_all);
  fs::permissions(state, fs::perms::owner_all);
  const std::string socket = (root / "run" / "vkeyd.sock").string();

  ReleaseWatch watch;
  {
    daemon::EventHub events;
    daemon::KeyHost host(state, "740352", events);
    std::vector<std::string> problems;
    ASSERT_TRUE(host.load(problems));
    daemon::Dispatcher dispatcher(host);
    daemon::SocketServer server(socket, dispatcher, events);
    std::string error;
    ASSERT_EQ(server.claim(std::chrono::seconds(2), error), daemon::SocketServer::Claim::Owned)
        << error;
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    std::thread serving([&] { server.run(stop[0]); });
    {
      client::ClientOptions options;
      options.socketPath = socket;
      options.stateDir = state.string();
      options.startDaemon = false;
      client::Client client(options);
      const std::string serial = host.all().front()->Serial();
      uint32_t left = 0;
      EXPECT_EQ(client.verifyPin(serial, "000000", left), SAR_PIN_INCORRECT);
      const UserLogin owner(client, serial);
      client::PublicKey made{};
      std::string words;
      EXPECT_EQ(client.genKeyPair(serial, owner.id(), made, words), SAR_OK);
      client::PublicKey recovered{};
      EXPECT_EQ(client.recoverKeyPair(serial, words, owner.id(), recovered), SAR_OK);
      EXPECT_EQ(recovered, made);
    }
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    serving.join();
    ::close(stop[0]);
    ::close(stop[1]);
  }
  // Each of the calls frees a request and a reply on each side, at the least.
  EXPECT_GE(g_blocks.load(), 12u);
  EXPECT_EQ(g_dirtyBlocks.load(), 0u);
}

}  // namespace
}  // namespace vkey::test
