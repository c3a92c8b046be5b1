// The error of a listing through the database-access server: it fails the one listing, and
// error 4313 (the server lost its database) also cancels the whole storage's work.
#ifndef ENGINE_STORAGE_DATABASE_LIST_ERRORS_H_
#define ENGINE_STORAGE_DATABASE_LIST_ERRORS_H_

#include "platform/win/types.h"

class ListStatus;
class Storage;

inline constexpr win::DWORD kFatalListingError = 4313;

// Puts `error` on `status`; a fatal error also becomes the error of `storage`'s status (when
// there is one) and cancels it.
void ReportListingError(ListStatus& status, Storage* storage, win::DWORD error);

#endif  // ENGINE_STORAGE_DATABASE_LIST_ERRORS_H_
