// The security-identifier server's module: its two classes, their registration scripts and the
// four exports.
#include "platform/com/com_module.h"
#include "servers/securityaccess/security_identifier_com.h"
#include "servers/securityaccess/security_identifier_iterator.h"

namespace {

std::string ClassScript(const char* name, const char* clsid) {
  const std::string prog_id = std::string("TalvoraSecurityAccess.") + name;
  const std::string description = std::string(name) + " Class";
  return "HKCR\n{\n  " + prog_id + ".1 = s '" + description + "'\n  {\n    CLSID = s '" + clsid +
         "'\n  }\n  " + prog_id + " = s '" + description + "'\n  {\n    CLSID = s '" + clsid +
         "'\n    CurVer = s '" + prog_id + ".1'\n  }\n  NoRemove CLSID\n  {\n    ForceRemove " +
         clsid + " = s '" + description + "'\n    {\n      ProgID = s '" + prog_id +
         ".1'\n      VersionIndependentProgID = s '" + prog_id +
         "'\n      InprocServer32 = s '%MODULE%'\n      {\n        val ThreadingModel = s "
         "'Apartment'\n      }\n      'TypeLib' = s '{BE3EEFA2-7F6D-4CA3-8878-A70D9B172CF6}'\n    "
         "}\n  }\n}";
}

std::string SecurityIdentifierCOMScript() {
  return ClassScript("SecurityIdentifierCOM", "{EB16C922-76A5-4721-8DA2-C5C69169BDFE}");
}

std::string SecurityIdentifierIteratorScript() {
  return ClassScript("SecurityIdentifierIterator", "{3D220625-FBE5-4380-923A-4B7A3A1D52BA}");
}

win::ComModule module(
    {win::ObjectEntryOf<SecurityIdentifierCOM>(CLSID_SecurityIdentifierCOM,
                                               &SecurityIdentifierCOMScript),
     win::ObjectEntryOf<SecurityIdentifierIterator>(CLSID_SecurityIdentifierIterator,
                                                    &SecurityIdentifierIteratorScript)},
    win::TypeLibraryEntry{LIBID_TALVORASECURITYACCESSLib, 1, 0,
                          "TalvoraSecurityAccess 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
