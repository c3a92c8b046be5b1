// Registration scripts: the text a server applies to the registry when it is registered and
// removes when it is unregistered.
//
//   HKCR
//   {
//     Sample.Thing.1 = s 'Thing Class'
//     {
//       CLSID = s '{...}'
//     }
//     NoRemove CLSID
//     {
//       ForceRemove {...} = s 'Thing Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Free'
//         }
//       }
//     }
//   }
//
// A key line is [NoRemove|ForceRemove|Delete] name [= type value] [{ ... }]; a value line is
// val name = type value. Types: s (text), e (expandable text), d (number, decimal or 0x hex),
// b (hexadecimal bytes). Names and values may be quoted with ' ('' inside stands for one).
// %NAME% is replaced by the variable of that name, %% by %.
//
// Registering: ForceRemove deletes the key first; Delete deletes it and skips its block; every
// other key is created or opened and its values are set. Unregistering: a NoRemove key stays and
// its block is unregistered; any other key is deleted with everything below it, except that a
// plain key still holding subkeys the script does not name is kept.
#ifndef PLATFORM_COM_REGISTRAR_H_
#define PLATFORM_COM_REGISTRAR_H_

#include <map>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace win {

using RegistrarVariables = std::map<std::string, std::string>;

// DISP_E_EXCEPTION for a script that does not parse or names an unknown variable (nothing is
// written then); HRESULT_FROM_WIN32 of a failing registry call.
HRESULT RegisterScript(std::string_view script, const RegistrarVariables& variables);
HRESULT UnregisterScript(std::string_view script, const RegistrarVariables& variables);

}  // namespace win

#endif  // PLATFORM_COM_REGISTRAR_H_
