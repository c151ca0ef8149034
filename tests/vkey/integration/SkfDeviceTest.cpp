// Device listing, handles and the function list of libSKF.
#include <dlfcn.h>

#include <cstring>

#include "DaemonFixture.h"

namespace vkey::test {
namespace {

// The library keeps its daemon connection and fork handlers for the life of the
// process, so closing it must not unload it: an unload would leak them, and loading it
// again would open a second set.
TEST(SkfLibrary, StaysLoadedAfterItsLastClose) {
  const std::string path = binDir() + "/libSKF.so";
  ASSERT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before the test";
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  ASSERT_EQ(::dlclose(lib), 0);
  void* again = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(again, nullptr);
  if (again) ::dlclose(again);
}

TEST_F(KeyFixture, EnumDevListsPluggedKeysByInterfaceNameWithSizeProtocol) {
  const SKF_FUNCLIST& f = *skf().list;
  const std::string first = interfaceNameOf(firstSerial());
  ASSERT_EQ(first.rfind("\\\\?\\USB#VID_2FD0&PID_", 0), 0u) << first;

  ULONG size = 0;
  ASSERT_EQ(f.SKF_EnumDev(1, nullptr, &size), SAR_OK);
  EXPECT_EQ(size, first.size() + 2);  // the name, its zero, the list's zero
  std::vector<char> small(size - 1);
  ULONG smallSize = static_cast<ULONG>(small.size());
  EXPECT_EQ(f.SKF_EnumDev(1, small.data(), &smallSize), SAR_BUFFER_TOO_SMALL);
  EXPECT_EQ(smallSize, size);
  std::vector<char> buf(size, 'x');
  ASSERT_EQ(f.SKF_EnumDev(1, buf.data(), &size), SAR_OK);
  EXPECT_EQ(std::string(buf.data()), first);
  EXPECT_EQ(buf[size - 1], '\0');

  std::string second;
  ASSERT_EQ(client.createKey(0, 0, 0, second), SAR_OK);
  EXPECT_EQ(enumDevices().size(), 2u);
  ASSERT_EQ(client.unplug(second), SAR_OK);
  EXPECT_EQ(enumDevices(), std::vector<std::string>{first});
  ASSERT_EQ(f.SKF_EnumDev(0, nullptr, &size), SAR_OK);  // present or not
  EXPECT_EQ(size, first.size() + 1 + interfaceNameOf(second).size() + 1 + 1);
}

// The names a size query counted are the names the list query that follows returns, so
// a key plugged in between cannot make the list longer than the size given; the next
// size query sees it.
TEST_F(KeyFixture, EnumDevListsWhatItsSizeQueryCounted) {
  const SKF_FUNCLIST& f = *skf().list;
  const std::string first = interfaceNameOf(firstSerial());
  ULONG size = 0;
  ASSERT_EQ(f.SKF_EnumDev(1, nullptr, &size), SAR_OK);
  std::string second;
  ASSERT_EQ(client.createKey(0, 0, 0, second), SAR_OK);
  std::vector<char> buf(size, 'x');
  ASSERT_EQ(f.SKF_EnumDev(1, buf.data(), &size), SAR_OK);
  EXPECT_EQ(std::string(buf.data()), first);
  EXPECT_EQ(size, first.size() + 2);
  // Counted once: the next list query without a size query asks the daemon again.
  std::vector<char> large(1024, 'x');
  ULONG largeSize = static_cast<ULONG>(large.size());
  ASSERT_EQ(f.SKF_EnumDev(1, large.data(), &largeSize), SAR_OK);
  EXPECT_EQ(largeSize, first.size() + 1 + interfaceNameOf(second).size() + 1 + 1);
  ASSERT_EQ(f.SKF_EnumDev(1, nullptr, &size), SAR_OK);
  EXPECT_EQ(size, largeSize);
}

TEST_F(KeyFixture, HandlesAreCheckedAndClosedWithTheirParents) {
  const SKF_FUNCLIST& f = *skf().list;
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ULONG max = 0, left = 0;
  BOOL def = 0;
  // A device handle is not an application handle, and made-up values are unknown.
  EXPECT_EQ(f.SKF_GetPINInfo(s.dev, 1, &max, &left, &def), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(f.SKF_GetPINInfo(reinterpret_cast<HANDLE>(0x1234), 1, &max, &left, &def),
            SAR_INVALIDHANDLEERR);
  EXPECT_EQ(f.SKF_CloseContainer(nullptr), SAR_INVALIDHANDLEERR);

  char other[] = "OTHER";
  HAPPLICATION app2 = nullptr;
  EXPECT_EQ(f.SKF_OpenApplication(s.dev, other, &app2), SAR_APPLICATION_NOT_EXISTS);
  HCONTAINER con2 = nullptr;
  EXPECT_EQ(f.SKF_OpenContainer(s.app, other, &con2), SAR_FILE_NOT_EXIST);

  // Disconnecting closes the application and container opened under the device.
  DEVHANDLE dev = s.dev;
  HAPPLICATION app = s.app;
  ASSERT_EQ(f.SKF_DisConnectDev(dev), SAR_OK);
  EXPECT_EQ(f.SKF_GetPINInfo(app, 1, &max, &left, &def), SAR_INVALIDHANDLEERR);
  EXPECT_EQ(f.SKF_DisConnectDev(dev), SAR_INVALIDHANDLEERR);
  s.dev = s.app = s.con = nullptr;
}

TEST_F(KeyFixture, PulledKeyAnswersDeviceRemovedUntilPluggedAgain) {
  const SKF_FUNCLIST& f = *skf().list;
  const std::string serial = firstSerial();
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  ULONG max = 0, left = 0;
  BOOL def = 0;
  EXPECT_EQ(f.SKF_GetPINInfo(s.app, 1, &max, &left, &def), SAR_DEVICE_REMOVED);
  DEVHANDLE dev = nullptr;
  std::string name = interfaceNameOf(serial);
  EXPECT_EQ(f.SKF_ConnectDev(name.data(), &dev), SAR_DEVICE_REMOVED);
  ULONG size = 0;
  ASSERT_EQ(f.SKF_EnumDev(1, nullptr, &size), SAR_OK);
  EXPECT_LE(size, 2u);
  ASSERT_EQ(client.plug(serial), SAR_OK);
  EXPECT_EQ(f.SKF_GetPINInfo(s.app, 1, &max, &left, &def), SAR_OK);
}

TEST(SkfFunctionList, EverySlotIsFilledAndUnusedOnesAreNotSupported) {
  const SKF_FUNCLIST* list = skf().list;
  ASSERT_NE(list, nullptr);
  // The slots are function pointers laid out after the version, one per entry.
  constexpr size_t kSlots =
      (sizeof(SKF_FUNCLIST) - offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent)) / sizeof(void*);
  EXPECT_EQ(kSlots, 78u);
  const auto* base =
      reinterpret_cast<const unsigned char*>(list) + offsetof(SKF_FUNCLIST, SKF_WaitForDevEvent);
  for (size_t i = 0; i < kSlots; ++i) {
    void* slot = nullptr;
    std::memcpy(&slot, base + i * sizeof(void*), sizeof slot);
    EXPECT_NE(slot, nullptr) << "slot " << i;
  }
  RSAPUBLICKEYBLOB rsa{};
  EXPECT_EQ(list->SKF_GenRSAKeyPair(nullptr, 2048, &rsa), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(list->SKF_CreateFile(nullptr, nullptr, 0, 0, 0), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(list->SKF_MacInit(nullptr, nullptr, nullptr), SAR_NOTSUPPORTYETERR);
}

}  // namespace
}  // namespace vkey::test
