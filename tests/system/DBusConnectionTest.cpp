// The bus client against a real dbus-daemon, and against a scripted peer that answers
// the hello with bytes written here by hand from the wire format.
#include "platform/system/DBusConnection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "MockBus.h"
#include "vkey/protocol/UniqueFd.h"

namespace {

using namespace platform::dbus;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kBus = "org.freedesktop.DBus";
constexpr std::string_view kBusPath = "/org/freedesktop/DBus";
// Long enough never to run out in these tests: a failure that should come at once
// shows up as a call that took most of it.
constexpr auto kLongTimeout = 20s;
constexpr auto kAtOnce = 10s;

// ---- A real bus -------------------------------------------------------------------

TEST(DBusConnectionTest, CallsTheBusAndReadsItsReplies) {
  systemtest::MockBus bus(nullptr, "");
  ASSERT_TRUE(bus.ok());
  // The first address cannot be reached; the second is the bus.
  auto connection =
      Connection::Open(ParseBusAddress("unix:path=/nonexistent/bus;" + bus.address()), 5s);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->uniqueName().rfind(":", 0), 0u) << connection->uniqueName();

  // The bus sent NameAcquired after the hello; the calls pass over it.
  const CallResult id = connection->Call(MethodCall{kBus, kBusPath, kBus, "GetId", {}}, 's');
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value->text.size(), 32u);
  EXPECT_TRUE(connection->NameHasOwner(kBus));
  EXPECT_TRUE(connection->NameHasOwner(connection->uniqueName()));
  EXPECT_FALSE(connection->NameHasOwner("org.example.Nobody"));

  const CallResult noOwner = connection->Call(
      MethodCall{kBus, kBusPath, kBus, "GetNameOwner", {"org.example.Nobody"}}, 's');
  EXPECT_FALSE(noOwner.ok());
  EXPECT_EQ(noOwner.errorName, "org.freedesktop.DBus.Error.NameHasNoOwner");

  // A reply of another type than asked for is no value, but no error either, and the
  // connection goes on.
  const CallResult wrongType = connection->Call(MethodCall{kBus, kBusPath, kBus, "GetId", {}}, 'b');
  EXPECT_FALSE(wrongType.ok());
  EXPECT_EQ(wrongType.errorName, "");
  EXPECT_TRUE(connection->NameHasOwner(kBus));
}

// A socket bound to a path but not listening on it.
struct NonListeningSocket {
  NonListeningSocket() {
    char pattern[] = "/tmp/dbus-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    path = dir + "/sock";
    fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strcpy(sa.sun_path, path.c_str());
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    std::ofstream(dir + "/file") << "not a socket";
  }
  ~NonListeningSocket() {
    fd.reset();
    ::unlink(path.c_str());
    ::unlink((dir + "/file").c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir, path;
  vkey::UniqueFd fd;
};

TEST(DBusConnectionTest, UnreachableAddressesFailAtOnce) {
  NonListeningSocket socket;
  ASSERT_FALSE(socket.dir.empty());
  const std::string table[] = {
      "unix:path=/nonexistent/bus",
      "unix:path=" + socket.path,
      "unix:path=" + socket.dir + "/file",
      "unix:path=" + socket.dir,
      "unix:abstract=morvane-no-such-bus-" + std::to_string(::getpid()),
      "tcp:host=localhost,port=1",
  };
  for (const std::string& address : table) {
    const auto start = Clock::now();
    EXPECT_EQ(Connection::Open(ParseBusAddress(address), kLongTimeout), nullptr) << address;
    EXPECT_LT(Clock::now() - start, kAtOnce) << address;
  }
}

// ---- A scripted peer --------------------------------------------------------------

// A message built byte by byte: little- or big-endian, each value at its alignment
// from the start of the message.
class Bytes {
 public:
  explicit Bytes(bool bigEndian = false) : big_(bigEndian) {}
  std::vector<uint8_t> data;

  Bytes& Pad(size_t n) {
    while (data.size() % n) data.push_back(0);
    return *this;
  }
  Bytes& U8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& U32(uint32_t v) {
    Pad(4);
    for (int i = 0; i < 4; ++i) data.push_back(uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  Bytes& Str(std::string_view s) {
    U32(uint32_t(s.size()));
    data.insert(data.end(), s.begin(), s.end());
    return U8(0);
  }
  Bytes& Sig(std::string_view s) {
    U8(uint8_t(s.size()));
    data.insert(data.end(), s.begin(), s.end());
    return U8(0);
  }
  void SetU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i));
  }

 private:
  bool big_;
};

// A whole message of `type` whose header fields `fields` adds (each starting at an
// 8-byte boundary) and whose body `body` adds.
template <typename Fields, typename Body>
std::vector<uint8_t> Message(uint8_t type, bool bigEndian, Fields fields, Body body) {
  Bytes m(bigEndian);
  m.U8(bigEndian ? 'B' : 'l').U8(type).U8(0).U8(1).U32(0).U32(99).U32(0);
  fields(m);
  m.SetU32(12, uint32_t(m.data.size() - 16));
  m.Pad(8);
  const size_t bodyStart = m.data.size();
  body(m);
  m.SetU32(4, uint32_t(m.data.size() - bodyStart));
  return m.data;
}

void ReplySerialField(Bytes& m, uint32_t serial) {
  m.Pad(8).U8(5).Sig("u").U32(serial);
}
void SignatureField(Bytes& m, std::string_view signature) {
  m.Pad(8).U8(8).Sig("g").Sig(signature);
}

// The bus's answer to the hello (the client's first message, serial 1).
std::vector<uint8_t> HelloReply(bool bigEndian = false) {
  return Message(
      2, bigEndian,
      [](Bytes& m) {
        ReplySerialField(m, 1);
        SignatureField(m, "s");
      },
      [](Bytes& m) { m.Str(":1.7"); });
}

// Listens on an abstract socket, takes one client through authentication, reads its
// hello and writes `script`; then keeps the connection until the client closes it.
// With `silent` it accepts and never says anything.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<uint8_t> script, bool silent = false)
      : script_(std::move(script)), silent_(silent) {
    static std::atomic<int> counter{0};
    name_ = "morvane-dbus-peer-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path + 1, name_.data(), name_.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&sa), length) != 0 ||
        ::listen(listener_.get(), 1) != 0) {
      listener_.reset();
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return static_cast<bool>(listener_); }
  std::string address() const { return "unix:abstract=" + name_; }

 private:
  // Reads into `received` until `done` says so; false on end of stream or after 15 s.
  template <typename Done>
  static bool ReadUntil(int fd, std::string& received, Done done) {
    const auto deadline = Clock::now() + 15s;
    while (!done(received)) {
      pollfd entry{fd, POLLIN, 0};
      if (Clock::now() > deadline || ::poll(&entry, 1, 100) < 0) return false;
      if (entry.revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(fd, chunk, sizeof(chunk));
      if (got <= 0) return false;
      received.append(chunk, size_t(got));
    }
    return true;
  }

  void Serve() {
    pollfd entry{listener_.get(), POLLIN, 0};
    if (::poll(&entry, 1, 10000) != 1) return;
    vkey::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) return;
    std::string received;
    if (!silent_) {
      if (!ReadUntil(client.get(), received,
                     [](const std::string& r) { return r.find("\r\n") != std::string::npos; })) {
        return;
      }
      const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
      if (::write(client.get(), ok.data(), ok.size()) != ssize_t(ok.size())) return;
      // BEGIN, then the hello: its fixed header says how long it is.
      auto helloComplete = [](const std::string& r) {
        const size_t begin = r.find("BEGIN\r\n");
        if (begin == std::string::npos || r.size() < begin + 7 + 16) return false;
        auto u32 = [&](size_t at) {
          uint32_t v = 0;
          std::memcpy(&v, r.data() + begin + 7 + at, 4);
          return v;
        };
        const size_t total = (16 + u32(12) + 7) / 8 * 8 + u32(4);
        return r.size() >= begin + 7 + total;
      };
      if (!ReadUntil(client.get(), received, helloComplete)) return;
      if (::write(client.get(), script_.data(), script_.size()) != ssize_t(script_.size())) return;
    }
    // Hold the connection until the client lets go of it.
    ReadUntil(client.get(), received, [](const std::string&) { return false; });
  }

  std::vector<uint8_t> script_;
  bool silent_;
  std::string name_;
  vkey::UniqueFd listener_;
  std::thread thread_;
};

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct PeerCase {
  const char* name;
  std::vector<uint8_t> script;
  bool opens;
};

TEST(DBusConnectionTest, RepliesAreReadOnlyWhenWellFormed) {
  const auto signal = Message(
      4, false, [](Bytes& m) { m.Pad(8).U8(3).Sig("s").Str("NameAcquired"); }, [](Bytes&) {});
  std::vector<uint8_t> hugeBody = HelloReply();
  hugeBody[4] = hugeBody[5] = hugeBody[6] = 0xff;  // body length near 16 MiB
  std::vector<uint8_t> hugeFields = HelloReply();
  hugeFields[15] = 0x7f;  // header fields near 2 GiB
  std::vector<uint8_t> badVersion = HelloReply();
  badVersion[3] = 2;
  std::vector<uint8_t> nonZeroPadding = HelloReply();
  nonZeroPadding[29] = 1;  // between the header fields and the body

  // A string that claims to run past the end of the body.
  const auto stringPastBody = Message(
      2, false,
      [](Bytes& m) {
        ReplySerialField(m, 1);
        SignatureField(m, "s");
      },
      [](Bytes& m) { m.U32(1000).U8('x').U8(0); });
  // An error name whose length runs past the header fields into the body.
  const auto fieldPastFields = Message(
      3, false,
      [](Bytes& m) {
        ReplySerialField(m, 1);
        m.Pad(8).U8(4).Sig("s").U32(40);
      },
      [](Bytes& m) { m.Str("org.example.Error.Something.Long"); });
  // An unknown header field holding variants nested far too deep.
  const auto deepVariants = Message(
      2, false,
      [](Bytes& m) {
        ReplySerialField(m, 1);
        SignatureField(m, "s");
        m.Pad(8).U8(200).Sig("v");
        for (int i = 0; i < 200; ++i) m.Sig("v");
        m.Sig("y").U8(5);
      },
      [](Bytes& m) { m.Str(":1.7"); });
  // Unknown fields of several types are passed over.
  const auto unknownFields = Message(
      2, false,
      [](Bytes& m) {
        m.Pad(8).U8(200).Sig("a(sv)").U32(0).Pad(8);
        m.Pad(8).U8(201).Sig("(tv)").Pad(8).U32(1).U32(2).Sig("as").U32(4).Str("");
        ReplySerialField(m, 1);
        SignatureField(m, "s");
      },
      [](Bytes& m) { m.Str(":1.7"); });
  const auto errorWithoutName = Message(
      3, false, [](Bytes& m) { ReplySerialField(m, 1); }, [](Bytes&) {});
  const auto returnWithoutSerial = Message(
      2, false, [](Bytes& m) { SignatureField(m, "s"); }, [](Bytes& m) { m.Str(":1.7"); });
  const auto wrongBody = Message(
      2, false,
      [](Bytes& m) {
        ReplySerialField(m, 1);
        SignatureField(m, "b");
      },
      [](Bytes& m) { m.U32(1); });
  const auto otherSerial = Message(
      2, false,
      [](Bytes& m) {
        ReplySerialField(m, 2);
        SignatureField(m, "s");
      },
      [](Bytes& m) { m.Str(":1.7"); });

  const PeerCase table[] = {
      {"well formed", HelloReply(), true},
      {"big-endian", HelloReply(true), true},
      {"after a signal and a reply to another call", Join(Join(signal, otherSerial), HelloReply()),
       true},
      {"unknown header fields", unknownFields, true},
      {"garbage", std::vector<uint8_t>(64, 'x'), false},
      {"huge body length", hugeBody, false},
      {"huge header fields", hugeFields, false},
      {"another protocol version", badVersion, false},
      {"padding that is not zero", nonZeroPadding, false},
      {"string past the body", stringPastBody, false},
      {"header field past the fields", fieldPastFields, false},
      {"variants nested too deep", deepVariants, false},
      {"error without a name", errorWithoutName, false},
      {"return without a reply serial", returnWithoutSerial, false},
      {"reply of the wrong type", wrongBody, false},
  };
  for (const PeerCase& c : table) {
    ScriptedPeer peer(c.script);
    ASSERT_TRUE(peer.ok()) << c.name;
    const auto start = Clock::now();
    auto connection = Connection::Open(ParseBusAddress(peer.address()), kLongTimeout);
    EXPECT_LT(Clock::now() - start, kAtOnce) << c.name;
    if (c.opens) {
      ASSERT_NE(connection, nullptr) << c.name;
      EXPECT_EQ(connection->uniqueName(), ":1.7") << c.name;
    } else {
      EXPECT_EQ(connection, nullptr) << c.name;
    }
  }
}

TEST(DBusConnectionTest, APeerThatNeverAnswersTimesOut) {
  ScriptedPeer silent({}, true);
  ASSERT_TRUE(silent.ok());
  EXPECT_EQ(Connection::Open(ParseBusAddress(silent.address()), 200ms), nullptr);

  // Past authentication: the hello is never answered.
  ScriptedPeer mute({});
  ASSERT_TRUE(mute.ok());
  EXPECT_EQ(Connection::Open(ParseBusAddress(mute.address()), 200ms), nullptr);
}

}  // namespace
