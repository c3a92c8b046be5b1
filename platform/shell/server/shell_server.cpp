// The server library of the shell's objects: the shell link, the Internet shortcut, the Active
// Desktop and the network configuration, registered under their class identifiers so that
// programs create them through the COM runtime.
#include <string>

#include "platform/com/com_module.h"
#include "platform/shell/active_desktop.h"
#include "platform/shell/net_cfg.h"
#include "platform/shell/shell_link.h"

namespace {

std::string ShellLinkScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {00021401-0000-0000-C000-000000000046} = s 'Shortcut'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Both'
      }
    }
  }
}
)";
}

std::string InternetShortcutScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {FBF23B40-E3F0-101B-8488-00AA003E56F8} = s 'Internet Shortcut'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Both'
      }
    }
  }
}
)";
}

std::string ActiveDesktopScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {75048700-EF1F-11D0-9888-006097DEACF9} = s 'ActiveDesktop'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
    }
  }
}
)";
}

std::string NetCfgScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {5B035261-40F9-11D1-AAEC-00805FC1270E} = s 'Network Configuration'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Both'
      }
    }
  }
}
)";
}

win::ComModule g_module(
    {{win::CLSID_ShellLink, &win::GetShellLinkClassObject, &ShellLinkScript},
     {win::CLSID_InternetShortcut, &win::GetInternetShortcutClassObject, &InternetShortcutScript},
     {win::CLSID_ActiveDesktop, &win::GetActiveDesktopClassObject, &ActiveDesktopScript},
     {win::CLSID_CNetCfg, &win::GetNetCfgClassObject, &NetCfgScript}});

}  // namespace

VRNL_COM_SERVER_EXPORTS(g_module)
