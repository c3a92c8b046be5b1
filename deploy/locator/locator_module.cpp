// The machine locator's module: its three classes, their registration scripts and the exports.
#include "deploy/locator/find_kyv_machines.h"
#include "deploy/locator/kyv_machine.h"
#include "deploy/locator/kyv_os_info.h"
#include "platform/com/com_module.h"

namespace {

// The registration script of a class with its two programmatic identifiers.
std::string ClassScript(const std::string& name,
                        const std::string& clsid,
                        const std::string& threading) {
  // For "KYVMachine" this gives "KYVMachineLocator.KYVMachine", and the script adds ".1" for the
  // versioned form.
  const std::string prog_id = "KYVMachineLocator." + name;
  // In registrar scripts "s" marks a string value and "val" a named one. NoRemove keeps the shared
  // CLSID key when the class is unregistered, while ForceRemove clears the class's own key before
  // writing it. %MODULE% stands for the path of this module.
  return "HKCR\n{\n  " + prog_id + ".1 = s '" + name + " Class'\n  {\n    CLSID = s '" + clsid +
         "'\n  }\n  " + prog_id + " = s '" + name + " Class'\n  {\n    CLSID = s '" + clsid +
         "'\n    CurVer = s '" + prog_id + ".1'\n  }\n  NoRemove CLSID\n  {\n    ForceRemove " +
         clsid + " = s '" + name + " Class'\n    {\n      ProgID = s '" + prog_id +
         ".1'\n      VersionIndependentProgID = s '" + prog_id +
         "'\n      InprocServer32 = s '%MODULE%'\n      {\n        val ThreadingModel = s '" +
         threading +
         "'\n      }\n      'TypeLib' = s '{53E19680-C718-499D-81BF-97DEF88825C5}'\n    }\n  }\n}";
}

// Each entry pairs a class and its CLSID with a function that builds its script when asked.
win::ComModule module(
    {win::ObjectEntryOf<FindKYVMachines>(CLSID_FindKYVMachines,
                                         [] {
                                           // The braced text must be the same identifier as
                                           // CLSID_FindKYVMachines, or the registry would lead
                                           // clients to a class this module does not list. "Free"
                                           // places the object in the multithreaded apartment.
                                           return ClassScript(
                                               "FindKYVMachines",
                                               "{2A9C3BFB-2B43-48F7-A7F9-58029DD13F35}", "Free");
                                         }),
     win::ObjectEntryOf<KYVMachine>(CLSID_KYVMachine,
                                    [] {
                                      // "Apartment" lets a single-threaded caller create the
                                      // object in its own apartment.
                                      return ClassScript("KYVMachine",
                                                         "{751D4E39-9D05-4E79-BDEE-56871C90DDE9}",
                                                         "Apartment");
                                    }),
     win::ObjectEntryOf<KYVOSInfo>(CLSID_KYVOSInfo,
                                   [] {
                                     // Same threading model as KYVMachine, which creates these
                                     // objects in GetOSInfo.
                                     return ClassScript("KYVOSInfo",
                                                        "{4A2B7F34-B327-4B61-A51D-E695FFF507CB}",
                                                        "Apartment");
                                   })},
    win::TypeLibraryEntry{LIBID_KYVMACHINELOCATORLib, 1, 0, "KYVMachineLocator 1.0 Type Library"});

}  // namespace

// Makes the DLL's COM entry points work on the module object above.
VRNL_COM_SERVER_EXPORTS(module)
