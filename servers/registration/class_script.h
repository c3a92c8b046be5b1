// The registration script of one class of a server: its ProgIDs ("<library>.<class>.1" and the
// version-independent one), its CLSID key with the in-process server, threading model and type
// library.
#ifndef SERVERS_REGISTRATION_CLASS_SCRIPT_H_
#define SERVERS_REGISTRATION_CLASS_SCRIPT_H_

#include <string>

inline std::string ClassRegistrationScript(const std::string& library,
                                           const std::string& name,
                                           const std::string& clsid,
                                           const std::string& threading_model,
                                           const std::string& type_library) {
  const std::string prog_id = library + "." + name;
  const std::string description = name + " Class";
  return "HKCR\n{\n  " + prog_id + ".1 = s '" + description + "'\n  {\n    CLSID = s '" + clsid +
         "'\n  }\n  " + prog_id + " = s '" + description + "'\n  {\n    CLSID = s '" + clsid +
         "'\n    CurVer = s '" + prog_id + ".1'\n  }\n  NoRemove CLSID\n  {\n    ForceRemove " +
         clsid + " = s '" + description + "'\n    {\n      ProgID = s '" + prog_id +
         ".1'\n      VersionIndependentProgID = s '" + prog_id +
         "'\n      InprocServer32 = s '%MODULE%'\n      {\n        val ThreadingModel = s '" +
         threading_model + "'\n      }\n      'TypeLib' = s '" + type_library + "'\n    }\n  }\n}";
}

#endif  // SERVERS_REGISTRATION_CLASS_SCRIPT_H_
