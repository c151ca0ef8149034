// Sessions, units and unit locks of the framework client against a real key daemon.
#include <chrono>
#include <future>
#include <string>

#include "WinBioFixture.h"

namespace winbio::test {
namespace {

using namespace std::chrono_literals;

// Adds nothing to the fixture; the name groups these cases. Each test gets its own fixture object
// and so its own SetUp run, with the first key already logged in.
class WinBioSession : public WinBioFixture {};

// The second of the three handles really was valid once: opening and closing a session gives a
// value the client knew and then dropped.
TEST_F(WinBioSession, StaleAndForgedHandlesAnswerEHandle) {
  WINBIO_SESSION_HANDLE closed = 0;
  ASSERT_EQ(WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, WINBIO_FLAG_DEFAULT,
                              nullptr, 0, nullptr, &closed),
            S_OK);
  ASSERT_EQ(WinBioCloseSession(closed), S_OK);
  // A real unit is used so that E_HANDLE can only come from the handle; with unit 0 a call could
  // be refused for its unit instead.
  const WINBIO_UNIT_ID unit = unitOf(firstSerial());
  ASSERT_NE(unit, 0u);

  // Zero, a handle that was closed, and a made-up value.
  for (WINBIO_SESSION_HANDLE h :
       {WINBIO_SESSION_HANDLE{0}, closed, WINBIO_SESSION_HANDLE{0xDEADBEEF}}) {
    SCOPED_TRACE(h);
    // Valid storage for the outputs keeps a pointer check from answering before the handle check
    // does.
    WINBIO_REJECT_DETAIL reject = 0;
    WINBIO_IDENTITY identity{};
    WINBIO_BIOMETRIC_SUBTYPE* subFactors = nullptr;
    std::size_t count = 0;
    std::uint8_t frame[512] = {};
    std::uint8_t answer[512] = {};
    std::size_t size = 0;
    std::uint32_t status = 0;
    EXPECT_EQ(WinBioCloseSession(h), E_HANDLE);
    EXPECT_EQ(WinBioLockUnit(h, unit), E_HANDLE);
    EXPECT_EQ(WinBioUnlockUnit(h, unit), E_HANDLE);
    EXPECT_EQ(WinBioEnrollBegin(h, 1, unit), E_HANDLE);
    EXPECT_EQ(WinBioEnrollCapture(h, &reject), E_HANDLE);
    EXPECT_EQ(WinBioEnrollCommit(h, nullptr, nullptr), E_HANDLE);
    EXPECT_EQ(WinBioEnrollDiscard(h), E_HANDLE);
    EXPECT_EQ(WinBioCancel(h), E_HANDLE);
    EXPECT_EQ(WinBioEnumEnrollments(h, unit, &identity, &subFactors, &count), E_HANDLE);
    EXPECT_EQ(WinBioDeleteTemplate(h, unit, &identity, WINBIO_SUBTYPE_ANY), E_HANDLE);
    EXPECT_EQ(WinBioControlUnit(h, unit, WINBIO_COMPONENT_SENSOR, WINBIO_VENDOR_CONTROL_CODE, frame,
                                sizeof(frame), answer, sizeof(answer), &size, &status),
              E_HANDLE);
  }

  // A closed handle's value is not handed out again.
  ScopedSession next;
  // Opened after the close above, when a client that reuses freed slots would give the old value
  // back.
  ASSERT_EQ(next.openResult, S_OK);
  EXPECT_NE(next.handle, closed);
}

TEST_F(WinBioSession, BadArgumentsChangeNothing) {
  // A recognisable non-zero value: the refused opens below must leave it as it is, which a start
  // value of 0 could not show.
  WINBIO_SESSION_HANDLE handle = 0x1234;
  EXPECT_EQ(WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, 0, nullptr, 0, nullptr,
                              nullptr),
            E_POINTER);
  EXPECT_EQ(WinBioOpenSession(0x2, WINBIO_POOL_SYSTEM, 0, nullptr, 0, nullptr, &handle),
            WINBIO_E_UNSUPPORTED_FACTOR);
  EXPECT_EQ(WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_PRIVATE, 0, nullptr, 0, nullptr,
                              &handle),
            E_INVALIDARG);
  EXPECT_EQ(handle, 0x1234u);

  WINBIO_UNIT_SCHEMA* units = nullptr;
  std::size_t count = 0;
  // Each output pointer is tested alone, with the other one valid, so neither check can hide
  // behind the other.
  EXPECT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, nullptr, &count), E_POINTER);
  EXPECT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, nullptr), E_POINTER);

  ScopedSession session;
  ASSERT_EQ(session.openResult, S_OK);
  // The session and unit are good from here on, so each refusal below is due to the one bad
  // argument in its call.
  const WINBIO_UNIT_ID unit = unitOf(firstSerial());
  WINBIO_IDENTITY identity{};
  identity.Type = WINBIO_ID_TYPE_SID;
  WINBIO_BIOMETRIC_SUBTYPE* subFactors = nullptr;
  // No enrollment has begun, yet the null pointer is what gets reported. The same state with a
  // valid pointer gives the device-state error further down, so the pointer is checked first.
  EXPECT_EQ(WinBioEnrollCapture(session.handle, nullptr), E_POINTER);
  EXPECT_EQ(WinBioEnumEnrollments(session.handle, unit, nullptr, &subFactors, &count), E_POINTER);
  EXPECT_EQ(WinBioDeleteTemplate(session.handle, unit, nullptr, WINBIO_SUBTYPE_ANY), E_POINTER);
  // A SID identity whose bytes are no SID.
  EXPECT_EQ(WinBioEnumEnrollments(session.handle, unit, &identity, &subFactors, &count),
            E_INVALIDARG);
  // Sub-factor 11 is refused on a valid unit, then unit 0 with a valid sub-factor. The capture
  // that follows proves that neither refused begin left an enrollment running.
  EXPECT_EQ(WinBioEnrollBegin(session.handle, 11, unit), WINBIO_E_INVALID_SUBFACTOR);
  EXPECT_EQ(WinBioEnrollBegin(session.handle, 1, 0), E_INVALIDARG);
  WINBIO_REJECT_DETAIL reject = 0;
  EXPECT_EQ(WinBioEnrollCapture(session.handle, &reject), WINBIO_E_INVALID_DEVICE_STATE);

  // Memory this client never handed out, or handed out and already freed.
  int local = 0;
  // A stack address stands for memory from elsewhere; it has to be turned down, not passed to a
  // deallocator.
  EXPECT_EQ(WinBioFree(&local), E_INVALIDARG);
  ASSERT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, &count), S_OK);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(WinBioFree(units), S_OK);
  // The variable still holds the old address, so the client must know which blocks are still out
  // to answer this with an error. Null, below, counts as nothing to free and succeeds.
  EXPECT_EQ(WinBioFree(units), E_INVALIDARG);
  EXPECT_EQ(WinBioFree(nullptr), S_OK);
}

TEST_F(WinBioSession, UnitsAreThePluggedKeysWithStableIds) {
  const std::string first = firstSerial();
  // Together with the key the fixture starts with, this makes the two units counted below.
  const std::string second = newKey(0x2FD0, 4);
  WINBIO_UNIT_SCHEMA* units = nullptr;
  std::size_t count = 0;
  ASSERT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, &count), S_OK);
  ASSERT_EQ(count, 2u);
  for (std::size_t i = 0; i < count; ++i) {
    const std::wstring id(units[i].DeviceInstanceId);
    const std::wstring serial(units[i].SerialNumber);
    // The prefix up to "PID_" is 17 characters long, so substr(17, 4) takes the four product
    // digits from the id itself. The comparison thus leaves the product open but fixes the vendor,
    // the separators and the serial at the end.
    EXPECT_EQ(id, L"USB\\VID_2FD0&PID_" + id.substr(17, 4) + L"\\" + serial);
    EXPECT_EQ(units[i].BiometricFactor, WINBIO_TYPE_FINGERPRINT);
    EXPECT_EQ(units[i].PoolType, WINBIO_POOL_SYSTEM);
    EXPECT_NE(units[i].UnitId, 0u);
  }
  // unitOf runs a new enumeration for each call, so these ids come from other lists than the one
  // still held in units.
  const WINBIO_UNIT_ID firstId = unitOf(first);
  const WINBIO_UNIT_ID secondId = unitOf(second);
  EXPECT_NE(firstId, 0u);
  EXPECT_NE(secondId, 0u);
  EXPECT_NE(firstId, secondId);
  WinBioFree(units);

  // Pulled out and plugged in again, a key keeps its id.
  ASSERT_EQ(client.unplug(first), 0u);
  // Zero means not listed. The other key keeps its id although the list got shorter, so an id
  // cannot be a position in the list.
  EXPECT_EQ(unitOf(first), 0u);
  EXPECT_EQ(unitOf(second), secondId);
  ASSERT_EQ(client.plug(first), 0u);
  EXPECT_EQ(unitOf(first), firstId);

  unplugAll();
  // A non-null start value, and a count still at 2 from the first call, prove that an empty result
  // writes both outputs.
  WINBIO_UNIT_SCHEMA placeholder{};
  units = &placeholder;
  ASSERT_EQ(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &units, &count), S_OK);
  EXPECT_EQ(units, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(WinBioSession, NoDaemonFailsToOpen) {
  // The fixture turned startDaemon off in the client's options, so the open is to fail here
  // instead of bringing up a new daemon.
  daemon.stop();
  WINBIO_SESSION_HANDLE handle = 0;
  EXPECT_EQ(WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, 0, nullptr, 0, nullptr,
                              &handle),
            RPC_E_SERVER_UNAVAILABLE);
  EXPECT_EQ(handle, 0u);
}

TEST_F(WinBioSession, VanishedUnitIsInvalid) {
  const std::string serial = firstSerial();
  // Read while the key is still plugged, as unitOf gives 0 once it is gone. The session is also
  // opened first, so it has to live through the unplugging.
  const WINBIO_UNIT_ID unit = unitOf(serial);
  ScopedSession session;
  ASSERT_EQ(session.openResult, S_OK);
  ASSERT_EQ(client.unplug(serial), 0u);

  EXPECT_EQ(WinBioLockUnit(session.handle, unit), WINBIO_E_INVALID_UNIT);
  EXPECT_EQ(WinBioEnrollBegin(session.handle, 1, unit), WINBIO_E_INVALID_UNIT);
  // An id that is not in use gets the same answer as that of a key pulled out.
  EXPECT_EQ(WinBioLockUnit(session.handle, 0x7777), WINBIO_E_INVALID_UNIT);
  // Once plugged again the same id works.
  ASSERT_EQ(client.plug(serial), 0u);
  EXPECT_EQ(WinBioLockUnit(session.handle, unit), S_OK);
  EXPECT_EQ(WinBioUnlockUnit(session.handle, unit), S_OK);
}

// The lock passes from a to b and back to a, and c then waits for it in vain. Each stage relies on
// who holds the lock after the one before.
TEST_F(WinBioSession, LockWaitsForTheOtherSessionsUnlockOrClose) {
  const WINBIO_UNIT_ID unit = unitOf(firstSerial());
  const WINBIO_UNIT_ID other = unitOf(newKey(0x2FD0, 4));
  ScopedSession a;
  ScopedSession b;
  ASSERT_EQ(a.openResult, S_OK);
  ASSERT_EQ(b.openResult, S_OK);
  ASSERT_EQ(WinBioLockUnit(a.handle, unit), S_OK);
  // The other unit is free, so this refusal is about the session: while it holds one lock it
  // cannot take a second, and it is told so without waiting.
  EXPECT_EQ(WinBioLockUnit(a.handle, other), WINBIO_E_LOCK_VIOLATION);
  EXPECT_EQ(WinBioUnlockUnit(b.handle, unit), WINBIO_E_LOCK_VIOLATION);

  // The launch policy matters: a deferred task would not start until get(), and wait_for would
  // report deferred instead of timeout. The 200 ms show that the call is blocked; the 10 s below
  // are just an upper bound for a slow machine.
  auto second = std::async(std::launch::async, [&] { return WinBioLockUnit(b.handle, unit); });
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
  ASSERT_EQ(WinBioUnlockUnit(a.handle, unit), S_OK);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(second.get(), S_OK);

  // Now a waits for b, until b's session closes.
  auto third = std::async(std::launch::async, [&] { return WinBioLockUnit(a.handle, unit); });
  EXPECT_EQ(third.wait_for(200ms), std::future_status::timeout);
  ASSERT_EQ(WinBioCloseSession(b.handle), S_OK);
  // Tells the ScopedSession destructor that there is nothing left to close, since the handle was
  // closed by hand.
  b.openResult = E_FAIL;
  ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(third.get(), S_OK);

  // A waiting lock gives up when its own session closes.
  ScopedSession c;
  ASSERT_EQ(c.openResult, S_OK);
  // The third lock succeeded, so a holds the unit and c has to wait.
  auto fourth = std::async(std::launch::async, [&] { return WinBioLockUnit(c.handle, unit); });
  EXPECT_EQ(fourth.wait_for(200ms), std::future_status::timeout);
  ASSERT_EQ(WinBioCloseSession(c.handle), S_OK);
  c.openResult = E_FAIL;
  ASSERT_EQ(fourth.wait_for(10s), std::future_status::ready);
  // The blocked call reports the cancellation, not success and not a bad handle, although its
  // handle was closed while it waited.
  EXPECT_EQ(fourth.get(), WINBIO_E_CANCELED);
}

}  // namespace
}  // namespace winbio::test
