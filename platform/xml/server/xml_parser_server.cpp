// The server library of our XML parser: the document class, registered under its class
// identifier so that documents are created through the COM runtime.
#include <string>

#include "platform/com/com_module.h"
#include "platform/xml/xmldom.h"

namespace {

std::string RegistrationScript() {
  return R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {F6D90F11-9C73-11D3-B32E-00C04F990BB4} = s 'XML DOM Document'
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

win::ComModule g_module({{win::CLSID_DOMDocument, &win::GetDOMDocumentClassObject,
                          &RegistrationScript}});

}  // namespace

VRNL_COM_SERVER_EXPORTS(g_module)
