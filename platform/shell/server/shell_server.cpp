// The server library of the shell's objects: the shell link, the Internet shortcut, the Active
// Desktop and the network configuration, registered under their class identifiers so that
// programs create them through the COM runtime.
#include <string>

#include "platform/com/com_module.h"
#include "platform/shell/active_desktop.h"
#include "platform/shell/net_cfg.h"
#include "platform/shell/shell_link.h"

namespace {

// The registration script of one class served by this library.
std::string ClassScript(const win::CLSID& clsid, const std::string& name, const char* threading) {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove )" +
         win::GuidToString(clsid) + " = s '" + name + R"('
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s ')" +
         threading + R"('
      }
    }
  }
}
)";
}

std::string ShellLinkScript() {
  return ClassScript(win::CLSID_ShellLink, "Shortcut", "Both");
}
std::string InternetShortcutScript() {
  return ClassScript(win::CLSID_InternetShortcut, "Internet Shortcut", "Both");
}
std::string ActiveDesktopScript() {
  return ClassScript(win::CLSID_ActiveDesktop, "ActiveDesktop", "Apartment");
}
std::string NetCfgScript() {
  return ClassScript(win::CLSID_CNetCfg, "Network Configuration", "Both");
}

win::ComModule g_module(
    {{win::CLSID_ShellLink, &win::GetShellLinkClassObject, &ShellLinkScript},
     {win::CLSID_InternetShortcut, &win::GetInternetShortcutClassObject, &InternetShortcutScript},
     {win::CLSID_ActiveDesktop, &win::GetActiveDesktopClassObject, &ActiveDesktopScript},
     {win::CLSID_CNetCfg, &win::GetNetCfgClassObject, &NetCfgScript}});

}  // namespace

VRNL_COM_SERVER_EXPORTS(g_module)
