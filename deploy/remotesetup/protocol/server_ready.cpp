/*
 * Carries a yes or no as 1 or -1, reads any value but 1 as no, and notifies after storing or
 * loading a yes.
 */
#include "deploy/remotesetup/protocol/server_ready.h"

#include "platform/mfc/archive.h"

void ServerReady::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << static_cast<win::LONG>(ready_ ? 1 : -1);
  } else {
    win::LONG value = 0;
    archive >> value;
    ready_ = value == 1;
  }
  if (ready_ && notification_.IsValid())
    notification_.Notify(static_cast<win::LONG_PTR>(0));
}
