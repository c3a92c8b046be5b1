// A script function under the name of a COM registration entry: it registers nothing, it lets
// Explorer save its settings again by clearing "NoSaveSettings" from the user's policies.
#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"

KYV_SCRIPT_EXPORT int DllRegisterServer(const char*) {
  constexpr char kPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  constexpr char kLocalUserPolicies[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy Objects\\LocalUser\\Software\\"
      "Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  extension::DeleteRegistryValue(kPolicies, "NoSaveSettings");
  extension::DeleteRegistryValue(kLocalUserPolicies, "NoSaveSettings");
  return 0;
}
