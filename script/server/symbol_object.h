// The COM face of one symbol: its name and full name, and its value when it is a variable. A
// symbol object made through its class belongs to no table.
#ifndef SCRIPT_SERVER_SYMBOL_OBJECT_H_
#define SCRIPT_SERVER_SYMBOL_OBJECT_H_

#include "platform/com/com_object.h"
#include "script/server/script_interfaces.h"
#include "script/symbol.h"

namespace kyvscript {

class SymbolObject : public win::ComObjectRoot, public win::DispatchImpl<ISymbol> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<SymbolObject, ISymbol>(),
        win::InterfaceEntryOf<SymbolObject, win::IDispatch, ISymbol>(),
        {}};
    return map;
  }

  // A new object over `symbol`.
  static HRESULT Create(script::Symbol* symbol, ISymbol** result);

  // The symbol behind an object of this class; null for a null pointer.
  static script::Symbol* FromInterface(ISymbol* symbol);

  HRESULT GetName(BSTR* pbstrName) override;
  HRESULT GetIntegerValue(LONG* pnValue) override;
  HRESULT GetStringValue(BSTR* pbstrValue) override;
  HRESULT SetIntegerValue(LONG nValue) override;
  HRESULT SetStringValue(BSTR bstrValue) override;
  HRESULT GetFullName(BSTR* pbstrFullName) override;

 private:
  ReferenceCounterPtr<script::Symbol> symbol_{new script::Symbol()};
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_SYMBOL_OBJECT_H_
