// The status server's module: its one class, its registration script and the four exports.
#include "platform/com/com_module.h"
#include "servers/status/talvora_status.h"

namespace {

std::string TalvoraStatusScript() {
  return R"(HKCR
{
  TalvoraStatusImpl.TalvoraStatus.1 = s 'TalvoraStatus Class'
  {
    CLSID = s '{F58B973F-ED73-49B5-8A7C-5AAE8964F186}'
  }
  TalvoraStatusImpl.TalvoraStatus = s 'TalvoraStatus Class'
  {
    CLSID = s '{F58B973F-ED73-49B5-8A7C-5AAE8964F186}'
    CurVer = s 'TalvoraStatusImpl.TalvoraStatus.1'
  }
  NoRemove CLSID
  {
    ForceRemove {F58B973F-ED73-49B5-8A7C-5AAE8964F186} = s 'TalvoraStatus Class'
    {
      ProgID = s 'TalvoraStatusImpl.TalvoraStatus.1'
      VersionIndependentProgID = s 'TalvoraStatusImpl.TalvoraStatus'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
      'TypeLib' = s '{AE96A42E-6B3B-460B-820D-94E5E58C9A4E}'
    }
  }
})";
}

win::ComModule module(
    {win::ObjectEntryOf<TalvoraStatus>(CLSID_TalvoraStatus, &TalvoraStatusScript)},
    win::TypeLibraryEntry{LIBID_TALVORASTATUSIMPLLib, 1, 0, "TalvoraStatusImpl 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
