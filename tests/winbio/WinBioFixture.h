// A real vkeyd on a temporary socket, with the biometric-framework client pointed at
// it, and helpers that drive the key's sensor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DaemonFixture.h"
#include "platform/winbio/WinBio.h"

namespace winbio::test {

// A session closed when it leaves scope (unless closed already).
class ScopedSession {
 public:
  explicit ScopedSession(const GUID* database = WINBIO_DB_NONE);
  ~ScopedSession();
  ScopedSession(const ScopedSession&) = delete;
  ScopedSession& operator=(const ScopedSession&) = delete;
  WINBIO_SESSION_HANDLE handle = 0;
  HRESULT openResult = E_FAIL;
};

class WinBioFixture : public vkey::test::KeyFixture {
 protected:
  void SetUp() override;

  // Adds a plugged key, with this process in the user state on it; its serial.
  std::string newKey(std::uint16_t vendorId, std::uint32_t captureCount);
  // Unplugs every key (a fresh folder starts with one).
  void unplugAll();
  // Serials of the listed units, in the framework's order.
  std::vector<std::string> listedSerials();
  // The unit id the framework lists for that key, 0 when not listed.
  WINBIO_UNIT_ID unitOf(const std::string& serial);

  void touch(const std::string& serial, const std::string& finger, bool bad = false);
  void lift(const std::string& serial);

  // The key's records.
  std::vector<vkey::proto::RecordInfo> records(const std::string& serial);
  const vkey::proto::RecordInfo* findRecord(const std::vector<vkey::proto::RecordInfo>& list,
                                            std::uint32_t id);

  // Stores a login template through the key's own client for `identity` with
  // `subFactor`, one touch of `finger` per capture the key asks for.
  void storeTemplate(const std::string& serial, const std::string& identity, std::uint8_t subFactor,
                     const std::string& finger);

  // The identity text the key stores for the user running the tests.
  static std::string ownIdentity();

  // Puts this process in the user state on that key (its PIN), as the key asks before
  // it changes login records; SetUp does so for the first key. logOut ends every such
  // login.
  void logIn(const std::string& serial);
  void logOut() { logins_.clear(); }

 private:
  std::vector<std::unique_ptr<vkey::test::UserLogin>> logins_;
};

}  // namespace winbio::test
