// The COM face of one symbol: its name and full name, and its value when it is a variable. A
// symbol object made through its class belongs to no table.
#ifndef SCRIPT_SERVER_SYMBOL_OBJECT_H_
#define SCRIPT_SERVER_SYMBOL_OBJECT_H_

#include "platform/com/com_object.h"
#include "script/server/script_interfaces.h"
#include "script/symbol.h"

namespace kyvscript {

// Answered only by this server's own symbol objects, so that an ISymbol a host passes in can
// be told apart from a foreign one.
struct ISymbolSource : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("5C0E2A61-7B3D-4E8F-9A14-C6D2E80B3F57");
  virtual script::Symbol* GetSymbol() = 0;
};

class SymbolObject : public win::ComObjectRoot,
                     public win::DispatchImpl<ISymbol>,
                     public ISymbolSource {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<SymbolObject, ISymbol>(),
        win::InterfaceEntryOf<SymbolObject, win::IDispatch, ISymbol>(),
        win::InterfaceEntryOf<SymbolObject, ISymbolSource>(),
        {}};
    return map;
  }

  // A new object over `symbol`.
  static HRESULT Create(script::Symbol* symbol, ISymbol** result);

  // The symbol behind an object of this class; null for a null pointer or a foreign object.
  static ReferenceCounterPtr<script::Symbol> FromInterface(ISymbol* symbol);

  script::Symbol* GetSymbol() override { return symbol_.get(); }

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
