// What a test scripts into the fake device library, and what the fake records.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/SkfAbi/SkfApi.h"

struct FakeSkfScript {
  // SKF_EnumDev: the bytes of the name list, zeros included, and each call's result.
  std::string enumNames;
  ULONG enumSizeRc = SAR_OK;
  ULONG enumFillRc = SAR_OK;

  ULONG connectRc = SAR_OK;
  ULONG openApplicationRc = SAR_OK;
  ULONG openContainerRc = SAR_OK;

  ULONG getPinInfoRc = SAR_OK;
  BOOL defaultPin = 0;
  ULONG verifyPinRc = SAR_OK;
  ULONG changePinRc = SAR_OK;
  ULONG retryCountOut = 0;
  ULONG exportRc = SAR_OK;

  // V_FP_GetInfo fills these (records beyond 10 are never copied).
  ULONG getInfoRc = SAR_OK;
  ULONG enrollCount = 4;
  ULONG maxCount = FP_MAX_RECORDS;
  std::vector<FP_RECORD> records;
  bool countOverride = false;  // report `count` in uCount instead of records.size()
  ULONG count = 0;

  ULONG setAttrRc = SAR_OK;
  ULONG registerRc = SAR_OK;
  // Results of the next register calls and the next sensor states, each taken once
  // before registerRc and statusOut apply.
  std::deque<ULONG> registerRcs;
  std::deque<ULONG> statusOuts;
  ULONG stopRc = SAR_OK;
  ULONG getStatusRc = SAR_OK;
  ULONG statusOut = 0;
  ULONG matchRc = SAR_OK;

  ULONG generateRc = SAR_OK;
  std::string mnemonicBytes;  // written into the caller's buffer as they stand
  ULONG recoverRc = SAR_OK;

  // Every call, in order, as "Name arg arg".
  std::vector<std::string> calls;
  std::string lastPin, lastOldPin, lastNewPin, lastMnemonic;
  ULONG lastAlgorithm = 0;
  ULONG lastLength = 0;
  HANDLE lastHandle = nullptr;
};

// Exported by the fake: its script, and a reset that also restores the function list.
extern "C" FakeSkfScript* FakeSkf_Script();
extern "C" void FakeSkf_Reset();
extern "C" SKF_FUNCLIST* FakeSkf_FunctionList();

// Handles the fake gives out.
inline HANDLE const kFakeDevice = reinterpret_cast<HANDLE>(0xD1);
inline HANDLE const kFakeApplication = reinterpret_cast<HANDLE>(0xA1);
inline HANDLE const kFakeContainer = reinterpret_cast<HANDLE>(0xC1);
