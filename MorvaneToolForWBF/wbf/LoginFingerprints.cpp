#include "MorvaneToolForWBF/wbf/LoginFingerprints.h"

#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "MorvaneToolForWBF/wbf/UserIdentity.h"

void ClearLoginFingerprints() {
  DeleteUserWbfTemplates();
  ClearSensorFingerprints();
}
