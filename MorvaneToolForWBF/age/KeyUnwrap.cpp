#include "MorvaneToolForWBF/age/KeyUnwrap.h"

namespace agep {

ULONG UnwrapFileKey(CFPDev& session, const Sm2Stanza& stanza, FileKey& fileKey) {
  return session.DecryptWithWrappedKey(stanza.cipherBlob, stanza.wrappedFileKey.data(),
                                       static_cast<ULONG>(stanza.wrappedFileKey.size()),
                                       fileKey.data());
}

}  // namespace agep
