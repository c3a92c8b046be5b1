#include "engine/storage/value_catalog.h"

namespace {

struct HiveLink {
  const char* source;
  const char* target;
  const char* placeholder;
  std::uint32_t placeholder_flags;
};

constexpr std::uint32_t kKey = KYV::kPresent;
constexpr std::uint32_t kValueEntry = KYV::kValue;

constexpr HiveLink kHiveTable[] = {
    {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", "CLSID", kKey},
    {"HKCR", "HKEY_CLASSES_ROOT", "CLSID", kKey},
    {"HKCU", "HKEY_CURRENT_USER", "Software", kKey},
    {"HKLM", "HKEY_LOCAL_MACHINE", "Software", kKey},
    {"HKU", "HKEY_USERS", ".Default", kKey},
    {"HKCC", "HKEY_CURRENT_CONFIG", "Software", kKey},
    {"HKDD", "HKEY_DYN_DATA", "Security", kKey},
    {"HKEY_ENVIRONMENT_COMMON",
     "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path",
     kValueEntry},
    {"HKEY_ENVIRONMENT_USER", "HKEY_CURRENT_USER\\Environment", "Temp", kValueEntry},
    {"HKEA", "HKEY_ENVIRONMENT_AUTOEXEC", "Path", kValueEntry},
    {"HKEC", "HKEY_ENVIRONMENT_COMMON", "Path", kValueEntry},
    {"HKEU", "HKEY_ENVIRONMENT_USER", "Temp", kValueEntry},
    {"HKEP", "HKEY_ENVIRONMENT_PROCESS", "Path", kValueEntry},
    {"HKEK", "HKEY_ENVIRONMENT_KYV", "Path", kValueEntry},
};

const char kCurrentUser[] = "HKEY_CURRENT_USER";

}  // namespace

ValueCatalog::ValueCatalog(std::unique_ptr<ValueList> list, bool writable)
    : TKYVCatalogImpl(std::move(list), writable) {}

bool ValueCatalog::Rebuild() {
  for (const HiveLink& link : kHiveTable)
    LinkPath(ValuePath(link.source), ValuePath(link.target),
             ValueKYV(link.placeholder, link.placeholder_flags));
  return true;
}

KYVConstIteratorPtr ValueCatalog::RedirectCurrentUser(const ValuePath& key) {
  KYVConstIteratorPtr current_user = Find(ValuePath(kCurrentUser), 0, false, false);
  KYVConstIteratorPtr target = Find(key, 0, true, false);
  // A hive loaded after its parent was listed, as the other machine of a Real-Time migration
  // loads the hive of a user who is not logged on, is found by listing the parent again.
  if (!target->IsValid() && ForgetListing(ValuePath(key.GetParent().GetString())))
    target = Find(key, 0, true, false);
  if (!current_user->IsValid() || !target->IsValid())
    return MakeConst({}, true);
  target->HasChildren();  // expands the key
  KYVConstIteratorPtr remembered = current_user->GetChildren();
  LinkPath(ValuePath(kCurrentUser), key, ValueKYV("Software", KYV::kPresent));
  Rebuild();
  return remembered;
}

KYVConstIteratorPtr ValueCatalog::RestoreCurrentUser(const KYVConstIteratorPtr& children) {
  KYVConstIteratorPtr current_user = Find(ValuePath(kCurrentUser), 0, false, false);
  if (!current_user->IsValid() || !children)
    return MakeConst({}, true);
  KYVConstIteratorPtr replaced = current_user->GetChildren();
  KYVChangeIteratorPtr change = current_user->GetChangeIterator();
  LinkChildren(*change, *children);
  Rebuild();
  return replaced;
}
