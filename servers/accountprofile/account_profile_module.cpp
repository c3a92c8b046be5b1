// The account-profile server's module: its two classes, their registration scripts and the four
// exports. Both builds register the same identifiers.
#include "platform/com/com_module.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/account_profile_iterator.h"
#include "servers/registration/class_script.h"

namespace {

// The last argument is the text form of LIBID_KYVACCOUNTPROFILELib and must stay equal to it.
std::string ClassScript(const char* name, const char* clsid) {
  return ClassRegistrationScript("KYVAccountProfile", name, clsid, "Free",
                                 "{FC68B830-044F-11D4-9E51-00A0C9D54B25}");
}

std::string AccountProfileScript() {
  return ClassScript("AccountProfile", "{1CD4B6A1-04D3-11D4-B0E0-00A0C9D54B25}");
}

std::string AccountProfileIteratorScript() {
  return ClassScript("AccountProfileIterator", "{486240C1-04D9-11D4-B0E0-00A0C9D54B25}");
}

// Ties each class id to the class that serves it and to the function that gives its registration
// script. The ids inside those scripts are separate literals, so a changed id must be changed in
// both places.
win::ComModule module(
    {win::ObjectEntryOf<AccountProfile>(CLSID_AccountProfile, &AccountProfileScript),
     win::ObjectEntryOf<AccountProfileIterator>(CLSID_AccountProfileIterator,
                                                &AccountProfileIteratorScript)},
    win::TypeLibraryEntry{LIBID_KYVACCOUNTPROFILELib, 1, 0, "KYVAccountProfile 1.0 Type Library"});

}  // namespace

// Binds the exported entry points to the module object above, which therefore has to be defined
// first.
VRNL_COM_SERVER_EXPORTS(module)
