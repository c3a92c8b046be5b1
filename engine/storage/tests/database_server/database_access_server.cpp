// A stand-in database-access server for the tests: every call is answered by the system call of
// the same meaning on the machine it runs on; capabilities, the accepted password and injected
// failures come from the settings key, and each call is written to the key's call list.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/database_access.h"
#include "engine/storage/tests/database_server/database_access_settings.h"
#include "platform/com/bstr.h"
#include "platform/com/com_module.h"
#include "platform/com/safearray.h"
#include "platform/res/resource.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/profile.h"
#include "platform/win/volumes.h"

namespace {

using namespace win;

// Text that BstrToAnsi cannot turn into a string becomes the empty string, so the methods below
// pass on empty text instead of handling a missing value.
std::string Ansi(BSTR text) {
  return BstrToAnsi(text).value_or(std::string());
}

VARIANT_BOOL Bool(bool value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Opens the settings key anew for each read, so a test can change a setting between two calls of
// one live server object. A missing key or value gives nullopt; a value that exists but holds no
// bytes gives an empty vector.
std::optional<std::vector<BYTE>> ReadSetting(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDatabaseAccessSettingsKey, 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  DWORD size = 0;
  std::optional<std::vector<BYTE>> data;
  // The first query passes no buffer and fetches only the size; the second one fills a vector of
  // exactly that size.
  if (RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.emplace(size);
    RegQueryValueEx(key, name.c_str(), nullptr, nullptr, data->data(), &size);
  }
  RegCloseKey(key);
  return data;
}

// Data shorter than four bytes counts as missing, and bytes after the fourth are ignored. The
// registry type is not checked.
std::optional<DWORD> ReadNumber(const std::string& name) {
  auto data = ReadSetting(name);
  if (!data || data->size() < sizeof(DWORD))
    return std::nullopt;
  DWORD number = 0;
  std::memcpy(&number, data->data(), sizeof(number));
  return number;
}

void RecordCall(const std::string& line) {
  auto calls = ReadSetting("Calls");
  std::string text = calls ? std::string(calls->begin(), calls->end()) : std::string();
  // Going through c_str() drops the terminator stored with the REG_SZ. With it kept, the new line
  // would land behind a null character and readers of the text would stop before it: "Login2\n" is
  // stored as 8 bytes, of which 7 are kept before the next line is added.
  text = text.c_str() + line + "\n";
  HKEY key = nullptr;
  // Creates the key if needed, so calls are recorded even when the test has written no setting. If
  // that fails the line is dropped and the recorded method goes on as usual.
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDatabaseAccessSettingsKey, 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueEx(key, "Calls", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

// Copies `size` bytes into the caller's array, as far as it goes.
void Fill(SAFEARRAY* array, const void* bytes, std::size_t size) {
  // A missing array, or one whose data cannot be accessed, is skipped without an error to the
  // caller. The element count of the first dimension is used as a byte count, so the array is
  // expected to hold one-byte elements.
  void* data = nullptr;
  if (!array || FAILED(SafeArrayAccessData(array, &data)))
    return;
  std::memcpy(data, bytes, std::min<std::size_t>(size, array->rgsabound[0].cElements));
  SafeArrayUnaccessData(array);
}

// Apart from ResolvePath, which can answer E_FAIL, the methods return S_OK and report their
// outcome through out parameters. Methods that can be made to fail ask Fails first, directly or
// through Code, and only then make the system call. The resulting code stays in last_error_, one
// per object, where the client fetches it with GetLastError.
class DatabaseAccess : public ComObjectRoot, public IDatabaseAccess {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<DatabaseAccess, IUnknown, IDatabaseAccess>(),
        InterfaceEntryOf<DatabaseAccess, IDatabaseAccess>(),
        {}};
    return map;
  }

  // Ignores both texts and succeeds unless a failure is injected. Success leaves last_error_ as it
  // was.
  HRESULT Login2(BSTR, BSTR, VARIANT_BOOL* ok) override {
    RecordCall("Login2");
    *ok = Bool(!Fails("Login2"));
    return S_OK;
  }
  HRESULT Login4(BSTR user, BSTR password, BSTR, BSTR, VARIANT_BOOL* ok) override {
    RecordCall("Login4 " + Ansi(user));
    // An injected failure wins over the password check, and its code is already in last_error_
    // when this returns.
    if (Fails("Login4"))
      return *ok = VARIANT_FALSE, S_OK;
    auto expected = ReadSetting("Password");
    // Comparing with a char pointer stops at the terminator stored with the REG_SZ; comparing with
    // all bytes of the setting would include it and never match.
    const bool accepted = !expected || Ansi(password) == reinterpret_cast<char*>(expected->data());
    last_error_ = accepted ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    *ok = Bool(accepted);
    return S_OK;
  }
  // The index picks one byte of the setting. With the bytes 0, 1, 0 stored, index 1 gives 1, while
  // index 3, a negative index or a missing setting gives 0.
  HRESULT GetCapability(LONG index, BYTE* value) override {
    RecordCall("GetCapability " + std::to_string(index));
    auto capabilities = ReadSetting("Capabilities");
    *value = capabilities && index >= 0 && static_cast<std::size_t>(index) < capabilities->size()
                 ? (*capabilities)[index]
                 : 0;
    return S_OK;
  }
  // Hands out the code of the latest call that set one. Methods such as GetDriveType leave it
  // alone, so after them it still belongs to an earlier call.
  HRESULT GetLastError(DWORD* error) override {
    *error = last_error_;
    return S_OK;
  }
  HRESULT SetLastError(DWORD error) override {
    last_error_ = error;
    return S_OK;
  }
  // Stores nothing; the answer depends only on whether a failure is injected.
  HRESULT StoreInPlace(BSTR, VARIANT_BOOL* ok) override {
    *ok = Bool(!Fails("StoreInPlace"));
    return S_OK;
  }
  // The && keeps an injected failure from copying the file, and also keeps Answer from overwriting
  // the injected code.
  HRESULT CopyFile(BSTR source, BSTR destination, BYTE fail_if_exists, VARIANT_BOOL* ok) override {
    *ok = Bool(!Fails("CopyFile") &&
               Answer(win::CopyFile(Ansi(source).c_str(), Ansi(destination).c_str(),
                                    fail_if_exists != 0)));
    return S_OK;
  }
  // The handle starts as -1, the value of INVALID_HANDLE_VALUE, so both early returns hand the
  // client a handle it can recognise as failed.
  HRESULT FindFirstFile(BSTR pattern, SAFEARRAY* record, LONG_PTR* handle) override {
    *handle = -1;
    if (Fails("FindFirstFile"))
      return S_OK;
    WIN32_FIND_DATA data{};
    HANDLE find = win::FindFirstFile(Ansi(pattern).c_str(), &data);
    if (!Answer(find != INVALID_HANDLE_VALUE))
      return S_OK;
    Fill(record, &data, sizeof(data));
    *handle = reinterpret_cast<LONG_PTR>(find);
    return S_OK;
  }
  HRESULT FindNextFile(LONG_PTR handle, SAFEARRAY* record, VARIANT_BOOL* ok) override {
    *ok = VARIANT_FALSE;
    if (Fails("FindNextFile"))
      return S_OK;
    WIN32_FIND_DATA data{};
    // The end of the listing also arrives here as a failure, with ERROR_NO_MORE_FILES kept in
    // last_error_ for the client to tell it from a real error.
    if (!Answer(win::FindNextFile(reinterpret_cast<HANDLE>(handle), &data)))
      return S_OK;
    Fill(record, &data, sizeof(data));
    *ok = VARIANT_TRUE;
    return S_OK;
  }
  // Does not ask Fails, so a "Fail FindClose" setting has no effect.
  HRESULT FindClose(LONG_PTR handle, VARIANT_BOOL* ok) override {
    *ok = Bool(Answer(win::FindClose(reinterpret_cast<HANDLE>(handle))));
    return S_OK;
  }
  HRESULT RegOpenKey(HKEY parent,
                     BSTR sub_key,
                     DWORD options,
                     DWORD access,
                     HKEY* key,
                     DWORD* error) override {
    *error = Code("RegOpenKey", [&] {
      return RegOpenKeyEx(parent, Ansi(sub_key).c_str(), options, access, key);
    });
    return S_OK;
  }
  // The win:: prefix is needed where a method shares the name of its system call: the plain name
  // would find the method itself.
  HRESULT RegCloseKey(HKEY key, DWORD* error) override {
    *error = Code("RegCloseKey", [&] { return win::RegCloseKey(key); });
    return S_OK;
  }
  HRESULT RegQueryValue(HKEY key,
                        BSTR name,
                        DWORD* type,
                        SAFEARRAY* data,
                        DWORD* size,
                        DWORD* error) override {
    // The incoming *size is the room the client offers; the system call then replaces it with the
    // length of the value.
    std::vector<BYTE> buffer(*size);
    *error = Code("RegQueryValue", [&] {
      return RegQueryValueEx(key, Ansi(name).c_str(), nullptr, type, buffer.data(), size);
    });
    // Copying is limited to success because after ERROR_MORE_DATA *size holds the needed length,
    // which is beyond the end of the buffer. With 2048 bytes offered for a 3001 byte value, *size
    // comes back as 3001.
    if (*error == ERROR_SUCCESS)
      Fill(data, buffer.data(), *size);
    return S_OK;
  }
  HRESULT RegEnumKey(HKEY key,
                     DWORD index,
                     BSTR* name,
                     DWORD* length,
                     DWORD* time_low,
                     DWORD* time_high,
                     DWORD* error) override {
    char buffer[kLongestName] = {};
    DWORD size = sizeof(buffer);
    FILETIME time{};
    *error = Code("RegEnumKey", [&] {
      return RegEnumKeyEx(key, index, buffer, &size, nullptr, nullptr, nullptr, &time);
    });
    // On failure the client's name, length and time stay untouched. The length is the one the
    // system reports, without the terminator.
    if (*error == ERROR_SUCCESS) {
      ReplaceName(name, buffer);
      *length = size;
      *time_low = time.dwLowDateTime;
      *time_high = time.dwHighDateTime;
    }
    return S_OK;
  }
  HRESULT RegEnumValue(HKEY key, DWORD index, BSTR* name, DWORD* length, DWORD* type, DWORD* error)
      override {
    char buffer[kLongestName] = {};
    DWORD size = sizeof(buffer);
    *error = Code("RegEnumValue", [&] {
      // Asks for the name and type only; the client fetches the data by a separate RegQueryValue.
      return win::RegEnumValue(key, index, buffer, &size, nullptr, type, nullptr, nullptr);
    });
    if (*error == ERROR_SUCCESS) {
      ReplaceName(name, buffer);
      *length = size;
    }
    return S_OK;
  }
  HRESULT RegLoadKey(HKEY key, BSTR sub_key, BSTR file, DWORD* error) override {
    *error = Code("RegLoadKey",
                  [&] { return win::RegLoadKey(key, Ansi(sub_key).c_str(), Ansi(file).c_str()); });
    return S_OK;
  }
  HRESULT RegUnLoadKey(HKEY key, BSTR sub_key, DWORD* error) override {
    *error = Code("RegUnLoadKey", [&] { return win::RegUnLoadKey(key, Ansi(sub_key).c_str()); });
    return S_OK;
  }
  HRESULT RegQueryInfoKey(HKEY key,
                          DWORD* sub_keys,
                          DWORD* longest_sub_key,
                          DWORD* values,
                          DWORD* longest_value_name,
                          DWORD* longest_value_data,
                          DWORD* security_size,
                          DWORD* time_low,
                          DWORD* time_high,
                          DWORD* error) override {
    // Starts at zero, so a failed query hands out zero times rather than leftover memory.
    FILETIME time{};
    *error = Code("RegQueryInfoKey", [&] {
      return win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, sub_keys, longest_sub_key,
                                  nullptr, values, longest_value_name, longest_value_data,
                                  security_size, &time);
    });
    // The setting replaces both lengths after the system call, whatever that call answered, so a
    // test can make the client believe in longer or shorter names than the key has.
    if (auto reported = ReadNumber("ReportedLongestName"))
      *longest_sub_key = *longest_value_name = *reported;
    *time_low = time.dwLowDateTime;
    *time_high = time.dwHighDateTime;
    return S_OK;
  }
  HRESULT GetProfileString(BSTR section,
                           BSTR key,
                           BSTR default_text,
                           SAFEARRAY* buffer,
                           BSTR file,
                           DWORD* count) override {
    std::vector<char> text(buffer ? buffer->rgsabound[0].cElements : 0);
    // An empty section or key is passed as null, which makes the system list all section names or
    // all keys of the section.
    const std::string section_text = Ansi(section);
    const std::string key_text = Ansi(key);
    *count = GetPrivateProfileString(section_text.empty() ? nullptr : section_text.c_str(),
                                     key_text.empty() ? nullptr : key_text.c_str(),
                                     Ansi(default_text).c_str(), text.data(),
                                     static_cast<DWORD>(text.size()), Ansi(file).c_str());
    // Copies the whole buffer and not just the text up to the first null, since a list of names
    // has a null after each name.
    Fill(buffer, text.data(), text.size());
    return S_OK;
  }
  HRESULT GetDriveType(BSTR root, UINT* type) override {
    *type = win::GetDriveType(Ansi(root).c_str());
    return S_OK;
  }
  // Resolves nothing: the result is a new string with the same characters, which the client has to
  // free.
  HRESULT ResolvePath(BSTR path, BSTR* result) override {
    if (Fails("ResolvePath")) {
      *result = nullptr;
      return E_FAIL;
    }
    *result = SysAllocStringLen(BstrView(path).data(), SysStringLen(path));
    return S_OK;
  }
  HRESULT GetFileVersion(BSTR path, SAFEARRAY* record, VARIANT_BOOL* ok) override {
    *ok = VARIANT_FALSE;
    const std::string file = Ansi(path);
    DWORD handle = 0;
    // A file without version information gives size 0 and an empty block; the chain below then
    // stops at its first test and Answer keeps the system's error.
    std::vector<BYTE> block(GetFileVersionInfoSize(file.c_str(), &handle));
    void* fixed = nullptr;
    UINT length = 0;
    if (!Answer(
            !block.empty() &&
            GetFileVersionInfo(file.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) &&
            VerQueryValue(block.data(), "\\", &fixed, &length)))
      return S_OK;
    // `fixed` points into `block`, so the record must be filled before this method returns. The
    // copy is limited to the size of the structure even if the block reports more.
    Fill(record, fixed, std::min<std::size_t>(length, sizeof(VS_FIXEDFILEINFO)));
    *ok = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Commit(VARIANT_BOOL* ok) override {
    *ok = Bool(!Fails("Commit"));
    return S_OK;
  }

 private:
  // Room for a name of 16383 characters and its terminator.
  static constexpr DWORD kLongestName = 16384;

  // True when the settings make `method` fail; its code becomes the last error.
  bool Fails(const std::string& method) {
    // The presence of the setting decides, not its number: a stored 0 also counts as a failure,
    // with 0 as the last error.
    auto code = ReadNumber("Fail " + method);
    if (!code)
      return false;
    last_error_ = *code;
    return true;
  }
  // Keeps the thread's last error after a system call that answered `succeeded`.
  bool Answer(bool succeeded) {
    // Must run right after the system call, before another call can change the thread's error.
    // Success clears the code of any earlier failure.
    last_error_ = succeeded ? ERROR_SUCCESS : win::GetLastError();
    return succeeded;
  }
  // The code of a registry call, or the injected one.
  template <class Call>
  DWORD Code(const std::string& method, Call call) {
    // Registry functions return their code instead of setting the thread's last error, so the
    // returned value is what goes into last_error_.
    if (Fails(method))
      return last_error_;
    last_error_ = static_cast<DWORD>(call());
    return last_error_;
  }
  // The name is an in-out parameter: the string passed in is freed before it is replaced, so the
  // client must pass null or a string it owns.
  static void ReplaceName(BSTR* name, const char* text) {
    SysFreeString(*name);
    *name = AnsiToBstr(text);
  }

  DWORD last_error_ = ERROR_SUCCESS;
};

// Declared ahead because the module's table needs its address, while its body needs the module.
std::string DatabaseAccessScript();

ComModule module({ObjectEntryOf<DatabaseAccess>(kDatabaseAccessClsid, &DatabaseAccessScript)});

// A missing resource gives an empty script instead of an error.
std::string DatabaseAccessScript() {
  return LoadResourceBytes(module.Module(), MAKEINTRESOURCE(101), "REGISTRY").value_or("");
}

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
