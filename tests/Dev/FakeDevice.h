// Test fixture: a device session over the scripted fake library beside the test.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeSkfScript.h"
#include "common/Dev/device.h"
#include "platform/base/Language.h"
#include "platform/base/Library.h"

// The fake's own controls, reached through the same loaded copy as the session's.
class FakeLibrary {
 public:
  explicit FakeLibrary(const std::string& file) {
    handle_ = dlopen((platform::GetProgramFolder() + file).c_str(), RTLD_NOW);
    EXPECT_NE(handle_, nullptr) << dlerror();
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "FakeSkf_Reset"));
    script_ = reinterpret_cast<FakeSkfScript* (*)()>(dlsym(handle_, "FakeSkf_Script"))();
    list_ = reinterpret_cast<SKF_FUNCLIST* (*)()>(dlsym(handle_, "FakeSkf_FunctionList"))();
    reset_();
  }
  ~FakeLibrary() {
    if (handle_) dlclose(handle_);
  }
  FakeSkfScript& script() { return *script_; }
  SKF_FUNCLIST& list() { return *list_; }

 private:
  void* handle_ = nullptr;
  void (*reset_)() = nullptr;
  FakeSkfScript* script_ = nullptr;
  SKF_FUNCLIST* list_ = nullptr;
};

class FakeDeviceTest : public ::testing::Test {
 protected:
  FakeDeviceTest() {
    using namespace std::string_literals;
    fake.script().enumNames = "key-one\0key-two\0\0"s;
  }

  // Connects and forgets the calls made so far.
  void ConnectFresh() {
    ASSERT_EQ(dev.Connect(), SAR_OK);
    script().calls.clear();
  }

  FakeSkfScript& script() { return fake.script(); }

  FakeLibrary fake{"libSKF.so"};
  CFPDev dev;  // loads SKF.dll from the program's folder: the fake
};

// Sets the language for one test and restores Chinese after it.
class LanguageScope {
 public:
  explicit LanguageScope(bool english) { g_isEnglish = english; }
  ~LanguageScope() { g_isEnglish = false; }
};
