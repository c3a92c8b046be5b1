// The result conventions of the account-profile methods: texts into a new BSTR, flags as 1 or 0
// with S_OK or S_FALSE, actions as S_OK or S_FALSE.
#ifndef SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_RESULTS_H_
#define SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_RESULTS_H_

#include <string>

#include "platform/com/bstr.h"
#include "platform/win/error.h"

namespace account_profile {

inline win::HRESULT TextResult(const std::string& text, win::BSTR* out) {
  if (!out)
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return *out ? win::S_OK : win::E_OUTOFMEMORY;
}

inline win::HRESULT FlagResult(bool value, win::LONG* out) {
  if (!out)
    return win::E_POINTER;
  *out = value ? 1 : 0;
  return value ? win::S_OK : win::S_FALSE;
}

inline win::HRESULT ActionResult(bool succeeded) {
  return succeeded ? win::S_OK : win::S_FALSE;
}

}  // namespace account_profile

#endif  // SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_RESULTS_H_
