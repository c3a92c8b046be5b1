// The remote installer double's module: its one class, registered under the installer's class
// identifier, so that whatever creates the installer on the test machine gets the double.
#include "platform/com/com_module.h"
#include "wizard/testing/install_double/dynamic_install_double.h"

namespace {

std::string DynamicInstallDoubleScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {A7213A8E-4B2B-46C3-8F8F-C3E692FBDD40} = s 'DynamicInstall Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
    }
  }
})";
}

win::ComModule module({win::ObjectEntryOf<DynamicInstallDouble>(CLSID_DynamicInstall,
                                                                &DynamicInstallDoubleScript)});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
