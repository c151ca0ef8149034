// The PIN page: the three PIN fields, first use (the key still carries its factory
// PIN), and the change.
#pragma once

#include "MorvaneToolForWBF/manage/KeyPairPage.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"

class PinPage {
 public:
  // `keyPage` is checked once the first change ends first use.
  PinPage(ManageSession& shared, KeyPairPage& keyPage);

  // Reads on the connected session whether the key still carries its factory PIN; on
  // first use shows this page with the factory PIN filled in. True on first use.
  bool StartFirstUseIfDefault();
  void ChangeUserPin();
  bool PinIsDefault() const { return pinIsDefault; }

 private:
  ManageSession& shared;
  std::unique_ptr<CFPDev>& session;
  KeyPairPage& keyPage;
  bool pinIsDefault = false;
};
