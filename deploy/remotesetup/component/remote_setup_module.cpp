// RemoteSetupImpl's module: the DynamicInstall class, its registration script and the exports.
#include "deploy/remotesetup/component/dynamic_install.h"
#include "platform/com/com_module.h"

namespace {

// The class identifier in this text has to be the same as CLSID_DynamicInstall, or a created
// object would not be found. NoRemove protects the CLSID key shared with other classes when this
// one is unregistered, and ForceRemove clears this class's own key before it is written. CurVer
// leads from the unversioned name to version 1.
std::string DynamicInstallScript() {
  return "HKCR\n{\n"
         "  DezavavOvevuzAzor.DynamicInstall.1 = s 'DynamicInstall Class'\n  {\n"
         "    CLSID = s '{A7213A8E-4B2B-46C3-8F8F-C3E692FBDD40}'\n  }\n"
         "  DezavavOvevuzAzor.DynamicInstall = s 'DynamicInstall Class'\n  {\n"
         "    CLSID = s '{A7213A8E-4B2B-46C3-8F8F-C3E692FBDD40}'\n"
         "    CurVer = s 'DezavavOvevuzAzor.DynamicInstall.1'\n  }\n"
         "  NoRemove CLSID\n  {\n"
         "    ForceRemove {A7213A8E-4B2B-46C3-8F8F-C3E692FBDD40} = s 'DynamicInstall Class'\n"
         "    {\n"
         "      ProgID = s 'DezavavOvevuzAzor.DynamicInstall.1'\n"
         "      VersionIndependentProgID = s 'DezavavOvevuzAzor.DynamicInstall'\n"
         "      InprocServer32 = s '%MODULE%'\n      {\n"
         "        val ThreadingModel = s 'Free'\n      }\n"
         "      'TypeLib' = s '{1303CDAF-7580-4661-9169-EBE10BD87775}'\n"
         "    }\n  }\n}";
}

// Ties the class to its script and names the type library, version 1.0, for the exported functions
// below to use.
win::ComModule module(
    {win::ObjectEntryOf<DynamicInstall>(CLSID_DynamicInstall, &DynamicInstallScript)},
    win::TypeLibraryEntry{LIBID_REMOTESETUPIMPLLib, 1, 0, "RemoteSetupImpl 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
