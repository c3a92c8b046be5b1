/*
 * Records a listing's error on its own status first, then passes only the fatal code on to the
 * storage's status.
 */
#include "engine/storage/database_list_errors.h"

#include "engine/storage/list_status.h"
#include "engine/storage/storage.h"

void ReportListingError(ListStatus& status, Storage* storage, win::DWORD error) {
  status.SetErrorCode(error);
  if (error != kFatalListingError || !storage || !storage->GetStatus())
    return;
  storage->GetStatus()->SetErrorCode(error);
  storage->GetStatus()->SetCancelled(true);
}
