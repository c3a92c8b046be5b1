// IClassFactory2: the class factory of a licensed class, which makes objects only for a caller
// that holds the class's licence key (or on a machine licensed for the class).
#ifndef PLATFORM_COM_CLASS_FACTORY2_H_
#define PLATFORM_COM_CLASS_FACTORY2_H_

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace win {

inline constexpr HRESULT CLASS_E_NOTLICENSED = static_cast<HRESULT>(0x80040112u);

struct LICINFO {
  LONG cbLicInfo = sizeof(LICINFO);
  BOOL fRuntimeKeyAvail = FALSE;
  BOOL fLicVerified = FALSE;
};

struct IClassFactory2 : IClassFactory {
  static constexpr IID kIid = MakeGuid("B196B28F-BAB4-101A-B69C-00AA00341D07");

  virtual HRESULT GetLicInfo(LICINFO* info) = 0;
  virtual HRESULT RequestLicKey(DWORD reserved, BSTR* key) = 0;
  virtual HRESULT CreateInstanceLic(IUnknown* outer,
                                    IUnknown* reserved,
                                    REFIID iid,
                                    BSTR key,
                                    void** object) = 0;

 protected:
  ~IClassFactory2() = default;
};

inline constexpr const IID& IID_IClassFactory2 = IClassFactory2::kIid;

}  // namespace win

#endif  // PLATFORM_COM_CLASS_FACTORY2_H_
