/*
 * Stores and loads the two texts in the same fixed order.
 */
#include "engine/kyvfile/kyv_file_properties.h"

#include "platform/mfc/archive.h"

void KYVFileProperties::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring())
    archive << first_ << second_;
  else
    archive >> first_ >> second_;
}
