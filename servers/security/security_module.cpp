// KYVSecurity's module: its two classes, their registration scripts and the exports.
#include "platform/com/com_module.h"
#include "servers/security/command_line.h"
#include "servers/security/script_checksum.h"

namespace {

std::string ScriptChecksumScript() {
  return R"(HKCR
{
  QuorlineSecurity.ScriptChecksum.1 = s 'ScriptChecksum Class'
  {
    CLSID = s '{521A8A5F-7DA6-4602-8CB9-C469F356D362}'
  }
  QuorlineSecurity.ScriptChecksum = s 'ScriptChecksum Class'
  {
    CLSID = s '{521A8A5F-7DA6-4602-8CB9-C469F356D362}'
    CurVer = s 'QuorlineSecurity.ScriptChecksum.1'
  }
  NoRemove CLSID
  {
    ForceRemove {521A8A5F-7DA6-4602-8CB9-C469F356D362} = s 'ScriptChecksum Class'
    {
      ProgID = s 'QuorlineSecurity.ScriptChecksum.1'
      VersionIndependentProgID = s 'QuorlineSecurity.ScriptChecksum'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{6921B5D8-8199-44E3-86A3-D4276AC973A2}'
    }
  }
})";
}

std::string CommandLineScript() {
  return R"(HKCR
{
  QuorlineSecurity.CommandLine.1 = s 'CommandLine Class'
  {
    CLSID = s '{7E85C4E7-BF40-426A-B85E-ED6FB5500F16}'
  }
  QuorlineSecurity.CommandLine = s 'CommandLine Class'
  {
    CLSID = s '{7E85C4E7-BF40-426A-B85E-ED6FB5500F16}'
    CurVer = s 'QuorlineSecurity.CommandLine.1'
  }
  NoRemove CLSID
  {
    ForceRemove {7E85C4E7-BF40-426A-B85E-ED6FB5500F16} = s 'CommandLine Class'
    {
      ProgID = s 'QuorlineSecurity.CommandLine.1'
      VersionIndependentProgID = s 'QuorlineSecurity.CommandLine'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{6921B5D8-8199-44E3-86A3-D4276AC973A2}'
    }
  }
})";
}

win::ComModule module(
    {win::ObjectEntryOf<ScriptChecksum>(CLSID_ScriptChecksum, &ScriptChecksumScript),
     win::ObjectEntryOf<CommandLine>(CLSID_CommandLine, &CommandLineScript)},
    win::TypeLibraryEntry{LIBID_KYVSECURITYLib, 1, 0, "KYVSecurity 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
