// The engine double's module: its one class, registered under the engine's class identifier and
// ProgID, so that whatever creates the engine on the test machine gets the double.
#include "platform/com/com_module.h"
#include "wizard/testing/double/engine_double.h"

namespace {

std::string KYVEngineDoubleScript() {
  return R"(HKCR
{
  KYVEngineImpl.KYVEngine.1 = s 'KYVEngine Class'
  {
    CLSID = s '{C313A386-DBC6-41F6-888A-7E4854A06C09}'
  }
  NoRemove CLSID
  {
    ForceRemove {C313A386-DBC6-41F6-888A-7E4854A06C09} = s 'KYVEngine Class'
    {
      ProgID = s 'KYVEngineImpl.KYVEngine.1'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
    }
  }
})";
}

win::ComModule module({win::ObjectEntryOf<KYVEngineDouble>(CLSID_KYVEngine,
                                                           &KYVEngineDoubleScript)});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
