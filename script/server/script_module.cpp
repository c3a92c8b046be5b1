// The KYVScript server: the Script and Symbol classes, registered by their scripts.
#include "platform/com/com_module.h"
#include "platform/res/resource.h"
#include "script/server/script_object.h"
#include "script/server/symbol_object.h"

namespace kyvscript {
namespace {

std::string ScriptRegistration();
std::string SymbolRegistration();

win::ComModule module({win::ObjectEntryOf<ScriptObject>(kScriptClsid, &ScriptRegistration),
                       win::ObjectEntryOf<SymbolObject>(kSymbolClsid, &SymbolRegistration)},
                      win::TypeLibraryEntry{kLibid, 1, 0, "KYVScript 1.0 Type Library"});

std::string Registration(int id) {
  return win::LoadResourceBytes(module.Module(), win::MAKEINTRESOURCE(id), "REGISTRY").value_or("");
}

std::string ScriptRegistration() {
  return Registration(1000);
}

std::string SymbolRegistration() {
  return Registration(1001);
}

}  // namespace
}  // namespace kyvscript

VRNL_COM_SERVER_EXPORTS(kyvscript::module)
