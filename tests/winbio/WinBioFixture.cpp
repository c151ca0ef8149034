/*
 * Connects the framework client to the daemon of the underlying key fixture and offers shorthand
 * for driving its keys. Framework calls and the fixture's own client reach the same daemon, so a
 * test can act through one and check through the other. Logins are held as objects in logins_ and
 * last until that list is cleared or the fixture goes away.
 */
#include "WinBioFixture.h"

#include <unistd.h>

#include "platform/winbio/WinBioService.h"
#include "vkey/protocol/WinBioCodes.h"

namespace winbio::test {

// A failed open does not throw; the result is stored, and a test has to assert openResult before
// it uses the handle.
ScopedSession::ScopedSession(const GUID* database) {
  openResult = WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, WINBIO_FLAG_DEFAULT,
                                 nullptr, 0, database, &handle);
}

ScopedSession::~ScopedSession() {
  // openResult doubles as the ownership flag: a test that closes the handle itself sets a failure
  // code here to prevent a second close.
  if (SUCCEEDED(openResult)) WinBioCloseSession(handle);
}

void WinBioFixture::SetUp() {
  // Must run first: the login at the end needs the client and key that the base fixture provides.
  KeyFixture::SetUp();
  vkey::client::ClientOptions options;
  options.socketPath = vkey::test::socketPath();
  options.startDaemon = false;
  UseServiceOptions(options);
  // The key changes login records only for a process in the user state: the tests
  // hold it on every key they use, as the tool does while it acts.
  logIn(firstSerial());
}

std::string WinBioFixture::newKey(std::uint16_t vendorId, std::uint32_t captureCount) {
  std::string serial;
  // EXPECT, because an ASSERT contains a plain return and cannot be used in a function that
  // returns a value.
  EXPECT_EQ(client.createKey(vendorId, 4, captureCount, serial), 0u);
  logIn(serial);
  return serial;
}

// A failed ASSERT leaves just this helper; the calling test goes on, marked as failed.
void WinBioFixture::unplugAll() {
  std::vector<vkey::proto::KeyInfo> keys;
  ASSERT_EQ(client.listKeys(keys), 0u);
  for (const auto& key : keys) {
    if (key.plugged) {
      ASSERT_EQ(client.unplug(key.serial), 0u);
    }
  }
}

std::vector<std::string> WinBioFixture::listedSerials() {
  std::vector<std::string> serials;
  WINBIO_UNIT_SCHEMA* units = nullptr;
  std::size_t count = 0;
  EXPECT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, &count), S_OK);
  for (std::size_t i = 0; i < count; ++i) {
    // Each wide character becomes one char, which is right as long as serials are ASCII.
    const std::wstring serial(units[i].SerialNumber);
    serials.emplace_back(serial.begin(), serial.end());
  }
  WinBioFree(units);
  return serials;
}

// A failed enumeration also gives 0, so a test that needs the unit should check for non-zero. The
// id is copied out before the list is freed.
WINBIO_UNIT_ID WinBioFixture::unitOf(const std::string& serial) {
  WINBIO_UNIT_SCHEMA* units = nullptr;
  std::size_t count = 0;
  if (FAILED(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, &count))) return 0;
  const std::wstring wanted(serial.begin(), serial.end());
  WINBIO_UNIT_ID id = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (wanted == units[i].SerialNumber) id = units[i].UnitId;
  }
  WinBioFree(units);
  return id;
}

void WinBioFixture::touch(const std::string& serial, const std::string& finger, bool bad) {
  ASSERT_EQ(client.touch(serial, finger, bad), 0u);
}

void WinBioFixture::lift(const std::string& serial) {
  ASSERT_EQ(client.lift(serial), 0u);
}

std::vector<vkey::proto::RecordInfo> WinBioFixture::records(const std::string& serial) {
  // The status view carries each record's owner and sub-factor.
  std::vector<vkey::proto::KeyStatus> keys;
  EXPECT_EQ(client.status(keys), 0u);
  for (const auto& key : keys) {
    if (key.key.serial == serial) return key.fp.records;
  }
  // Marks the test as failed, so that an unknown serial is not taken for a key without records.
  ADD_FAILURE() << "no key " << serial;
  return {};
}

// The result points into the list passed in, so keep that list in a variable; a pointer into a
// temporary from records() would dangle after the statement.
const vkey::proto::RecordInfo* WinBioFixture::findRecord(
    const std::vector<vkey::proto::RecordInfo>& list, std::uint32_t id) {
  for (const auto& r : list) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

void WinBioFixture::storeTemplate(const std::string& serial, const std::string& identity,
                                  std::uint8_t subFactor, const std::string& finger) {
  ASSERT_EQ(client.enrollBegin(serial, identity, subFactor), vkey::kWinBioOk);
  // A key that asks for 4 captures answers more-data three times and ok on the fourth. The bound
  // of 16 stops a key that never finishes; the commit below then reports the failure.
  for (int i = 0; i < 16; ++i) {
    touch(serial, finger);
    std::uint32_t reject = 0;
    const std::uint32_t code = client.enrollCapture(serial, reject);
    if (code == vkey::kWinBioOk) break;
    ASSERT_EQ(code, vkey::kWinBioMoreData);
  }
  ASSERT_EQ(client.enrollCommit(serial), vkey::kWinBioOk);
  lift(serial);
}

void WinBioFixture::logIn(const std::string& serial) {
  // Appends, so logins on other keys stay in force.
  logins_.push_back(std::make_unique<vkey::test::UserLogin>(client, serial));
}

std::string WinBioFixture::ownIdentity() {
  // The real user id goes in as the last part: uid 1000 gives S-1-22-1-1000.
  return "S-1-22-1-" + std::to_string(::getuid());
}

}  // namespace winbio::test
