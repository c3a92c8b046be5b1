// The engine's side of the database-access server: texts become BSTRs, records travel through one
// byte array that grows as calls need it, and every call keeps its HRESULT. An operation succeeds
// only when the call does and the server's ok (or error 0) says so; the Win32 code of a failure
// is then read with GetLastError.
#ifndef ENGINE_STORAGE_DATABASE_ACCESS_CLIENT_H_
#define ENGINE_STORAGE_DATABASE_ACCESS_CLIENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/storage/database_access.h"
#include "platform/com/com_ptr.h"
#include "shared/errors/system_error.h"

class EncryptedString;
namespace win {
struct FILETIME;
struct VS_FIXEDFILEINFO;
struct WIN32_FIND_DATA;
}  // namespace win

class DatabaseAccessClient {
 public:
  // ERROR_DATABASE_DOES_NOT_EXIST: no server is installed.
  static constexpr win::DWORD kMissingServer = 1065;

  // Shares `access`; without one, creates the server in process (an unregistered server leaves
  // the client without an interface and a failed last result).
  explicit DatabaseAccessClient(IDatabaseAccess* access = nullptr);
  // Shares the server; the copy makes its own transfer array when it needs one.
  DatabaseAccessClient(const DatabaseAccessClient& other);
  DatabaseAccessClient& operator=(const DatabaseAccessClient& other);
  ~DatabaseAccessClient();

  bool HasInterface() const { return static_cast<bool>(access_); }
  IDatabaseAccess* GetInterface() const { return access_.Get(); }
  win::HRESULT GetLastResult() const { return last_result_; }

  bool Login(std::string_view oem, std::string_view storage_path);
  // The password is decrypted under the options manager's cipher only for the call.
  bool Login(std::string_view user,
             const EncryptedString& password,
             std::string_view oem,
             std::string_view storage_path);
  // Non-zero when capability `index` (0 to 7) is present; 0 also when the call fails.
  win::BYTE GetCapability(int index);
  SystemError GetLastError();

  bool StoreInPlace(std::string_view path);
  bool CopyFile(std::string_view source, std::string_view destination, bool fail_if_exists);
  // -1 on failure.
  win::LONG_PTR FindFirstFile(std::string_view pattern, win::WIN32_FIND_DATA* data);
  bool FindNextFile(win::LONG_PTR handle, win::WIN32_FIND_DATA* data);
  bool FindClose(win::LONG_PTR handle);

  bool RegOpenKey(win::HKEY parent,
                  std::string_view sub_key,
                  win::DWORD options,
                  win::DWORD access,
                  win::HKEY* key);
  bool RegCloseKey(win::HKEY key);
  // Without `data` (or when the value does not fit) false with `size` set to the value's size;
  // GetLastError then reads 0 or 234.
  bool RegQueryValue(win::HKEY key,
                     std::string_view name,
                     win::DWORD* type,
                     win::BYTE* data,
                     win::DWORD* size);
  // `length` is the capacity of `name` on the way in and the name's length on the way out; a name
  // that does not fit fails with 234 as the server's last error.
  bool RegEnumKey(win::HKEY key,
                  win::DWORD index,
                  char* name,
                  win::DWORD* length,
                  win::FILETIME* last_write = nullptr);
  bool RegEnumValue(win::HKEY key,
                    win::DWORD index,
                    char* name,
                    win::DWORD* length,
                    win::DWORD* type = nullptr);
  bool RegLoadKey(win::HKEY key, std::string_view sub_key, std::string_view file);
  bool RegUnLoadKey(win::HKEY key, std::string_view sub_key);
  // Each figure is copied only where the caller asks for it.
  bool RegQueryInfoKey(win::HKEY key,
                       win::DWORD* sub_keys,
                       win::DWORD* longest_sub_key = nullptr,
                       win::DWORD* values = nullptr,
                       win::DWORD* longest_value_name = nullptr,
                       win::DWORD* longest_value_data = nullptr,
                       win::DWORD* security_size = nullptr,
                       win::FILETIME* last_write = nullptr);
  // As GetPrivateProfileString: an empty section or key lists the sections or the keys.
  win::DWORD GetProfileString(std::string_view section,
                              std::string_view key,
                              std::string_view default_text,
                              char* buffer,
                              win::DWORD size,
                              std::string_view file);
  win::UINT GetDriveType(std::string_view root);
  // Empty when the call fails.
  std::string ResolvePath(std::string_view path);
  bool GetFileVersion(std::string_view path, win::VS_FIXEDFILEINFO* version);
  bool Commit();

 private:
  struct ArrayDeleter {
    void operator()(win::SAFEARRAY* array) const;
  };

  // The transfer array with at least `size` bytes; null when it cannot be made.
  win::SAFEARRAY* TransferArray(std::size_t size);
  // Copies the first `size` bytes of the transfer array to `target`.
  void CopyOut(void* target, std::size_t size);
  bool Succeeded(win::HRESULT result);
  // Ends an enumeration call: takes `answer` over and copies the name when it fits the caller's
  // capacity; a name that does not fit sets the server's last error to ERROR_MORE_DATA.
  bool TakeName(win::HRESULT result,
                win::DWORD error,
                win::BSTR answer,
                win::DWORD server_length,
                char* name,
                win::DWORD* length);

  win::ComPtr<IDatabaseAccess> access_;
  std::unique_ptr<win::SAFEARRAY, ArrayDeleter> transfer_;
  win::HRESULT last_result_ = 0;
};

#endif  // ENGINE_STORAGE_DATABASE_ACCESS_CLIENT_H_
