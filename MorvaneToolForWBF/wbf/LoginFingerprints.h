// Clearing the login fingerprints: the window's page and `morvane login-fingers clear`.
#pragma once

// Deletes the program user's login templates on the key's sensor, then the key's own
// login fingerprints. The second step runs whatever the first answered, so the key's
// records go even when the framework held no template of the user.
void ClearLoginFingerprints();
