// Texts in and out of COM: BSTRs and out parameters, converted from and to the ANSI code page.
#ifndef SHARED_ERRORS_BSTR_UTILITY_H_
#define SHARED_ERRORS_BSTR_UTILITY_H_

#include <optional>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// A new BSTR with the text; a null text gives an empty BSTR.
win::BSTR ToBstr(const char* text);
// E_POINTER for a null `out`; else a new BSTR with the text (a null text: empty) and S_OK.
win::HRESULT CopyToBstr(const char* text, win::BSTR* out);
// A new BSTR with string `id` of the current resource module; empty when there is none.
win::BSTR LoadBstr(win::UINT id);
// E_POINTER for a null `out`; else SysAllocString of the text and S_OK.
win::HRESULT CopyWideToBstr(const win::OLECHAR* text, win::BSTR* out);
// The BSTR's text; the BSTR is freed and `bstr` set to null. Nothing when a character has no
// ANSI byte.
std::optional<std::string> TakeBstr(win::BSTR& bstr);
// E_POINTER for a null `out`; else stores the value and answers S_OK.
win::HRESULT CopyLongToOut(win::LONG value, win::LONG* out);
// E_POINTER for a null `out`; else stores 0 or 1 and answers S_OK for true, S_FALSE for false.
win::HRESULT CopyBoolToOut(bool value, win::BOOL* out);

#endif  // SHARED_ERRORS_BSTR_UTILITY_H_
