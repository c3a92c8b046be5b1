// The compiled scripts' extension, as the script engine names it.
#include "engine/executor/script_information.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/string_utility.h"

namespace {

// Falls back to the fixed name when the script object cannot be created, the call fails, or the
// text is null, empty or not convertible. Callers therefore get a non-empty extension, and one
// from the engine is in upper case.
std::string AskCompiledScriptExtension() {
  win::ComPtr<kyvscript::IScript> script;
  win::UniqueBstr extension;
  if (win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                            kyvscript::IScript::kIid,
                            script.ReleaseAndGetVoidAddressOf()) != win::S_OK ||
      script->GetCompiledScriptExtension(extension.ReleaseAndGetAddressOf()) != win::S_OK ||
      !extension.Get()) {
    return "KYVSYM";
  }
  const auto text = win::BstrToAnsi(extension.Get());
  return text && !text->empty() ? StringUtility::ToUpper(*text) : std::string("KYVSYM");
}

}  // namespace

const std::string& GetCompiledScriptExtension() {
  // The engine is asked on the first call only. Whatever that call yields, the fallback included,
  // stays for the life of the process.
  static const std::string extension = AskCompiledScriptExtension();
  return extension;
}
