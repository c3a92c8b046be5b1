// The options server's module: its three classes, registered by the scripts in its resources, and
// the exports.
#include "servers/options/xml_access_module.h"
#include "platform/com/com_module.h"
#include "platform/res/resource.h"
#include "servers/options/kyv_option.h"
#include "servers/options/kyv_option_iterator.h"
#include "servers/options/kyv_xml_accessor.h"

namespace {

std::string KYVXMLAccessorScript();
std::string KYVOptionIteratorScript();
std::string KYVOptionScript();

win::ComModule module(
    {win::ObjectEntryOf<KYVXMLAccessor>(CLSID_KYVXMLAccessor, &KYVXMLAccessorScript),
     win::ObjectEntryOf<KYVOptionIterator>(CLSID_KYVOptionIterator, &KYVOptionIteratorScript),
     win::ObjectEntryOf<KYVOption>(CLSID_KYVOption, &KYVOptionScript)},
    win::TypeLibraryEntry{LIBID_KYVXMLACCESSLib, 1, 0, "KYVXMLAccess 1.0 Type Library"});

std::string Registration(int id) {
  return win::LoadResourceBytes(module.Module(), win::MAKEINTRESOURCE(id), "REGISTRY").value_or("");
}

std::string KYVXMLAccessorScript() {
  return Registration(103);
}

std::string KYVOptionIteratorScript() {
  return Registration(105);
}

std::string KYVOptionScript() {
  return Registration(106);
}

}  // namespace

std::string XMLAccessModulePath() {
  return module.ModulePath();
}

std::string XMLAccessString(unsigned id) {
  return win::LoadStringText(module.Module(), id).value_or("");
}

VRNL_COM_SERVER_EXPORTS(module)
