// The security-identifier server's module: its two classes, their registration scripts and the
// four exports.
#include "platform/com/com_module.h"
#include "servers/registration/class_script.h"
#include "servers/securityaccess/security_identifier_com.h"
#include "servers/securityaccess/security_identifier_iterator.h"

namespace {

// The last argument is LIBID_TALVORASECURITYACCESSLib as text and has to stay equal to it. Both
// classes register with the Apartment threading model.
std::string ClassScript(const char* name, const char* clsid) {
  return ClassRegistrationScript("TalvoraSecurityAccess", name, clsid, "Apartment",
                                 "{BE3EEFA2-7F6D-4CA3-8878-A70D9B172CF6}");
}

std::string SecurityIdentifierCOMScript() {
  // Must equal CLSID_SecurityIdentifierCOM, the number under which the module below serves the
  // class.
  return ClassScript("SecurityIdentifierCOM", "{EB16C922-76A5-4721-8DA2-C5C69169BDFE}");
}

std::string SecurityIdentifierIteratorScript() {
  return ClassScript("SecurityIdentifierIterator", "{3D220625-FBE5-4380-923A-4B7A3A1D52BA}");
}

// Pairs each class number with its implementation and its registration script. A further class
// needs an entry here as well as a script function. The 1 and 0 are the type library's major and
// minor version.
win::ComModule module(
    {win::ObjectEntryOf<SecurityIdentifierCOM>(CLSID_SecurityIdentifierCOM,
                                               &SecurityIdentifierCOMScript),
     win::ObjectEntryOf<SecurityIdentifierIterator>(CLSID_SecurityIdentifierIterator,
                                                    &SecurityIdentifierIteratorScript)},
    win::TypeLibraryEntry{LIBID_TALVORASECURITYACCESSLib, 1, 0,
                          "TalvoraSecurityAccess 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
