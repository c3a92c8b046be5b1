#include "script/server/symbol_object.h"

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace kyvscript {

HRESULT SymbolObject::Create(script::Symbol* symbol, ISymbol** result) {
  HRESULT hr =
      win::CreateComObject<SymbolObject>(nullptr, ISymbol::kIid, reinterpret_cast<void**>(result));
  if (hr == win::S_OK)
    static_cast<SymbolObject*>(*result)->symbol_ = symbol;
  return hr;
}

ReferenceCounterPtr<script::Symbol> SymbolObject::FromInterface(ISymbol* symbol) {
  win::ComPtr<ISymbolSource> source;
  if (!symbol || symbol->QueryInterface(ISymbolSource::kIid, source.ReleaseAndGetVoidAddressOf()) !=
                     win::S_OK) {
    return nullptr;
  }
  return ReferenceCounterPtr<script::Symbol>(source->GetSymbol());
}

HRESULT SymbolObject::GetName(BSTR* pbstrName) {
  if (!pbstrName)
    return win::E_POINTER;
  *pbstrName = win::AnsiToBstr(symbol_->GetName());
  return win::S_OK;
}

HRESULT SymbolObject::GetIntegerValue(LONG* pnValue) {
  if (!pnValue)
    return win::E_POINTER;
  std::optional<script::ScriptValue> value = symbol_->GetValue();
  if (!value)
    return win::E_NOINTERFACE;
  *pnValue = value->GetInteger();
  return win::S_OK;
}

HRESULT SymbolObject::GetStringValue(BSTR* pbstrValue) {
  if (!pbstrValue)
    return win::E_POINTER;
  std::optional<script::ScriptValue> value = symbol_->GetValue();
  if (!value)
    return win::E_NOINTERFACE;
  *pbstrValue = win::AnsiToBstr(value->GetString());
  return win::S_OK;
}

HRESULT SymbolObject::SetIntegerValue(LONG nValue) {
  return symbol_->SetValue(script::ScriptValue::Integer(nValue)) ? win::S_OK : win::E_NOINTERFACE;
}

HRESULT SymbolObject::SetStringValue(BSTR bstrValue) {
  const std::string text = win::BstrToAnsi(bstrValue).value_or(std::string());
  return symbol_->SetValue(script::ScriptValue::String(text)) ? win::S_OK : win::E_NOINTERFACE;
}

HRESULT SymbolObject::GetFullName(BSTR* pbstrFullName) {
  if (!pbstrFullName)
    return win::E_POINTER;
  *pbstrFullName = win::AnsiToBstr(symbol_->GetFullName());
  return win::S_OK;
}

}  // namespace kyvscript
