#include "servers/security/caller_key.h"

#include "servers/security/kyv_security_interfaces.h"

win::HRESULT CheckCallerKey(bool settings_available, win::BSTR* key) {
  if (!settings_available)
    return win::E_ABORT;
  if (!key)
    return win::E_POINTER;
  const win::UniqueBstr passed(*key);
  *key = nullptr;
  if (passed.View() != std::u16string_view(kSecurityCallerKey))
    return win::E_INVALIDARG;
  *key = win::WideToBstr(kSecurityComponentKey);
  return win::S_OK;
}

std::optional<std::string> AnsiArgument(const win::BSTR* argument) {
  if (!argument || !*argument)
    return std::string();
  return win::BstrToAnsi(*argument);
}
