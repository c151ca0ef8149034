// The names the management window and its pages share: the pages of "mainTab" and the
// modes of UpdateFPList.
#pragma once

// The pages of "mainTab", in the tab's order.
enum ManagePage : int {
  PAGE_WBF = 0,
  PAGE_CRYPTO = 1,
  PAGE_PIN = 2,
  PAGE_KEY = 3,
};

// Modes of UpdateFPList.
enum FPListMode : int {
  FPLIST_REMOVE = 0,
  FPLIST_RELOAD = 1,
  FPLIST_ADD_PENDING = 2,
  FPLIST_REPLACE = 3,
};
