#include "MorvaneToolForWBF/wbf/LoginKey.h"

#include <vector>

#include "vkey/client/Client.h"

bool ReadLoginPublicKey(const std::string& serial, std::array<uint8_t, 64>* xy) {
  vkey::client::Client client;
  return client.loginPublicKey(serial, *xy) == 0;
}

bool CountLoginRecords(const std::string& serial, const std::string& identity, size_t* count) {
  vkey::client::Client client;
  std::vector<uint8_t> subFactors;
  if (client.enumEnrollments(serial, identity, subFactors) != 0) return false;
  *count = subFactors.size();
  return true;
}
