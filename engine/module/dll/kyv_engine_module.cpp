// The engine's module: its one class KYVEngine, the registration script with its ProgIDs, the
// type library entries and the four exports.
#include "engine/module/kyv_engine.h"
#include "platform/com/com_module.h"

namespace {

// All three ProgIDs lead to the same class id, so a client using any of them gets KYVEngine.
// ForceRemove clears the class's old key before it is written; NoRemove keeps the shared CLSID key
// when the engine is unregistered.
std::string KYVEngineScript() {
  return R"(HKCR
{
  KYVEngineImpl.KYVEngine.1 = s 'KYVEngine Class'
  {
    CLSID = s '{C313A386-DBC6-41F6-888A-7E4854A06C09}'
  }
  KYVEngineImpl.KYVEngine = s 'KYVEngine Class'
  {
    CLSID = s '{C313A386-DBC6-41F6-888A-7E4854A06C09}'
    CurVer = s 'KYVEngineImpl.KYVEngine.1'
  }
  XMLTester.TalvoraXML.1 = s 'TalvoraXML Class'
  {
    CLSID = s '{C313A386-DBC6-41F6-888A-7E4854A06C09}'
  }
  NoRemove CLSID
  {
    ForceRemove {C313A386-DBC6-41F6-888A-7E4854A06C09} = s 'KYVEngine Class'
    {
      ProgID = s 'KYVEngineImpl.KYVEngine.1'
      VersionIndependentProgID = s 'KYVEngineImpl.KYVEngine'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
      'TypeLib' = s '{E90A3FBE-20D2-416A-8ABD-19555FDD6195}'
    }
  }
})";
}

// The class id and the library id also stand as text in the script above, so a change to either
// constant has to be made there too.
win::ComModule module({win::ObjectEntryOf<KYVEngine>(CLSID_KYVEngine, &KYVEngineScript)},
                      win::TypeLibraryEntry{LIBID_KYVENGINEIMPLLib, 1, 0,
                                            "KYVEngineImpl 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
