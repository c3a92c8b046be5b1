// IMarshal and IPersistFile. Objects here are free-threaded and in-process, so marshaling reduces
// to a stub that answers IMarshal (CoCreateFreeThreadedMarshaler).
#ifndef PLATFORM_COM_MARSHAL_H_
#define PLATFORM_COM_MARSHAL_H_

#include "platform/com/unknown.h"

namespace win {

struct IStream;

struct IMarshal : IUnknown {
  static constexpr IID kIid = MakeGuid("00000003-0000-0000-C000-000000000046");
  virtual HRESULT GetUnmarshalClass(REFIID iid,
                                    void* object,
                                    DWORD destination_context,
                                    void* reserved,
                                    DWORD flags,
                                    CLSID* clsid) = 0;
  virtual HRESULT GetMarshalSizeMax(REFIID iid,
                                    void* object,
                                    DWORD destination_context,
                                    void* reserved,
                                    DWORD flags,
                                    DWORD* size) = 0;
  virtual HRESULT MarshalInterface(IStream* stream,
                                   REFIID iid,
                                   void* object,
                                   DWORD destination_context,
                                   void* reserved,
                                   DWORD flags) = 0;
  virtual HRESULT UnmarshalInterface(IStream* stream, REFIID iid, void** object) = 0;
  virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
  virtual HRESULT DisconnectObject(DWORD reserved) = 0;

 protected:
  ~IMarshal() = default;
};

struct IPersist : IUnknown {
  static constexpr IID kIid = MakeGuid("0000010C-0000-0000-C000-000000000046");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  static constexpr IID kIid = MakeGuid("0000010B-0000-0000-C000-000000000046");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR file_name, DWORD mode) = 0;
  virtual HRESULT Save(LPCOLESTR file_name, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR file_name) = 0;
  // The name in memory from CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
  virtual HRESULT GetCurFile(LPOLESTR* file_name) = 0;

 protected:
  ~IPersistFile() = default;
};

inline constexpr const IID& IID_IMarshal = IMarshal::kIid;
inline constexpr const IID& IID_IPersist = IPersist::kIid;
inline constexpr const IID& IID_IPersistFile = IPersistFile::kIid;

// Storage modes of IPersistFile::Load.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_CREATE = 0x00001000;

}  // namespace win

#endif  // PLATFORM_COM_MARSHAL_H_
