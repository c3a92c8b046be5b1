/*
 * Wraps each call to the database-access server in the same steps: check that there is an
 * interface, turn texts into BSTRs, make the call, record its HRESULT and test the server's own ok
 * or error output. Calls that return records or bytes first obtain the shared transfer array and
 * copy the answer out before another call can reuse it. The two enumerations instead hand over a
 * BSTR, which TakeName frees and copies for both. Because the array and the last result belong to
 * the client, each call overwrites what the previous one left there.
 */
#include "engine/storage/database_access_client.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/request/options_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "shared/crypto/encrypted_data.h"

namespace {

// Capacity offered to the server when the caller gives no usable buffer: bytes for a value,
// characters for a name.
constexpr win::DWORD kDefaultBufferSize = 256;
constexpr std::size_t kFindRecordSize = sizeof(win::WIN32_FIND_DATA);
constexpr std::size_t kVersionRecordSize = sizeof(win::VS_FIXEDFILEINFO);
// CopyOut copies these records byte for byte, so the structures must have exactly the sizes the
// server's interface promises.
static_assert(kFindRecordSize == 320 && kVersionRecordSize == 52);

// The returned owner is mostly used as a temporary inside a call's arguments; it lives until the
// full expression ends, so the BSTR outlasts the server call and is freed right after it.
win::UniqueBstr Text(std::string_view text) {
  return win::UniqueBstr(win::AnsiToBstr(text));
}

// Tests against VARIANT_FALSE rather than VARIANT_TRUE, so a server answering 1 instead of -1
// still counts as true.
bool IsTrue(win::VARIANT_BOOL ok) {
  return ok != win::VARIANT_FALSE;
}

// The name buffer of `capacity` characters that the enumerations hand to the server, which
// replaces it with the name.
win::BSTR NameBuffer(win::DWORD capacity) {
  // A null source makes SysAllocStringLen reserve the characters without initialising them; the
  // caller owns the result.
  return win::SysAllocStringLen(nullptr, capacity);
}

// Copies `name` with its terminating zero when it fits `capacity` characters.
bool CopyName(const win::UniqueBstr& name, char* target, win::DWORD* length) {
  // A name that can't be converted is treated as empty, and so is copied as a lone zero with
  // length 0.
  const std::string text = win::BstrToAnsi(name.Get()).value_or(std::string());
  // The terminator counts towards the capacity but not towards the returned length: "Run" needs a
  // capacity of 4 and returns 3. When it does not fit, neither target nor length is changed.
  if (text.size() + 1 > *length)
    return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  *length = static_cast<win::DWORD>(text.size());
  return true;
}

}  // namespace

void DatabaseAccessClient::ArrayDeleter::operator()(win::SAFEARRAY* array) const {
  win::SafeArrayDestroy(array);
}

DatabaseAccessClient::DatabaseAccessClient(IDatabaseAccess* access) : access_(access) {
  if (access_)
    return;
  // COM must already be initialised on the calling thread, or creation fails like that of an
  // unregistered server. The methods that call the server test access_ first, so a client without
  // one answers with failure values.
  last_result_ = win::CoCreateInstance(kDatabaseAccessClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                       IDatabaseAccess::kIid, access_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(last_result_))
    access_ = nullptr;
}

// The transfer array stays behind because it has a single owner; sharing it would let one client
// overwrite a record the other is about to copy.
DatabaseAccessClient::DatabaseAccessClient(const DatabaseAccessClient& other)
    : access_(other.access_), last_result_(other.last_result_) {}

DatabaseAccessClient& DatabaseAccessClient::operator=(const DatabaseAccessClient& other) {
  access_ = other.access_;
  return *this;
}

DatabaseAccessClient::~DatabaseAccessClient() = default;

// The array grows but never shrinks: after a 320-byte find record, a 52-byte version request gets
// the same 320-byte array back. transfer_ keeps ownership, so callers must not destroy the
// pointer, and old bytes remain until the server overwrites them.
win::SAFEARRAY* DatabaseAccessClient::TransferArray(std::size_t size) {
  if (!transfer_) {
    // If creation fails, transfer_ stays empty and the next call tries again.
    transfer_.reset(win::SafeArrayCreateVector(win::VT_UI1, 0, static_cast<win::ULONG>(size)));
    return transfer_.get();
  }
  if (transfer_->rgsabound[0].cElements < size) {
    // The bound holds the element count first, then the lower index 0.
    win::SAFEARRAYBOUND bound{static_cast<win::ULONG>(size), 0};
    if (win::FAILED(win::SafeArrayRedim(transfer_.get(), &bound)))
      return nullptr;
  }
  return transfer_.get();
}

// The size is not checked here: callers must have obtained the array from TransferArray with at
// least that many bytes. If the data can't be accessed, the target keeps its contents.
void DatabaseAccessClient::CopyOut(void* target, std::size_t size) {
  void* data = nullptr;
  if (win::FAILED(win::SafeArrayAccessData(transfer_.get(), &data)))
    return;
  std::memcpy(target, data, size);
  // Accessing the data locks the array; without this release a later resize or destruction would
  // be refused.
  win::SafeArrayUnaccessData(transfer_.get());
}

// Every server call whose outcome matters passes through here, which is what keeps GetLastResult
// current.
bool DatabaseAccessClient::Succeeded(win::HRESULT result) {
  last_result_ = result;
  return !win::FAILED(result);
}

bool DatabaseAccessClient::Login(std::string_view oem, std::string_view storage_path) {
  if (!access_)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  // The && guarantees that ok is read only after the call has filled it; starting it as false
  // means an answer the server never sets counts as a refusal.
  return Succeeded(access_->Login2(Text(oem).Get(), Text(storage_path).Get(), &ok)) && IsTrue(ok);
}

bool DatabaseAccessClient::Login(std::string_view user,
                                 const EncryptedString& password,
                                 std::string_view oem,
                                 std::string_view storage_path) {
  if (!access_)
    return false;
  const OptionsManager* manager = OptionsManager::GetInstance();
  std::string plain;
  // Without a manager or a valid password the login still goes ahead, with an empty password.
  if (manager && password.IsValid())
    plain = password.Decrypt(manager->GetCipher(), manager->GetKey());
  win::UniqueBstr password_text = Text(plain);
  // The plain text is overwritten as soon as its BSTR copy exists.
  std::fill(plain.begin(), plain.end(), '\0');
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  // The result is held in a variable so that the BSTR can be overwritten before any return frees
  // it.
  const win::HRESULT result = access_->Login4(Text(user).Get(), password_text.Get(),
                                              Text(oem).Get(), Text(storage_path).Get(), &ok);
  std::fill_n(password_text.Get(), password_text.Length(), u'\0');
  return Succeeded(result) && IsTrue(ok);
}

win::BYTE DatabaseAccessClient::GetCapability(int index) {
  if (!access_)
    return 0;
  win::BYTE value = 0;
  return Succeeded(access_->GetCapability(index, &value)) ? value : 0;
}

// Gives kMissingServer without an interface, the raw HRESULT when the query itself fails, and
// otherwise the server's code. The query replaces the last result, so read GetLastResult first if
// the failed operation's HRESULT is needed.
SystemError DatabaseAccessClient::GetLastError() {
  if (!access_)
    return SystemError(kMissingServer);
  win::DWORD error = 0;
  if (!Succeeded(access_->GetLastError(&error)))
    return SystemError(static_cast<win::DWORD>(last_result_));
  return SystemError(error);
}

bool DatabaseAccessClient::StoreInPlace(std::string_view path) {
  if (!access_)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  return Succeeded(access_->StoreInPlace(Text(path).Get(), &ok)) && IsTrue(ok);
}

bool DatabaseAccessClient::CopyFile(std::string_view source,
                                    std::string_view destination,
                                    bool fail_if_exists) {
  if (!access_)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  return Succeeded(access_->CopyFile(Text(source).Get(), Text(destination).Get(),
                                     fail_if_exists ? 1 : 0, &ok)) &&
         IsTrue(ok);
}

win::LONG_PTR DatabaseAccessClient::FindFirstFile(std::string_view pattern,
                                                  win::WIN32_FIND_DATA* data) {
  // A missing interface and a failed allocation both end as a null array, so one test covers them.
  win::SAFEARRAY* array = access_ ? TransferArray(kFindRecordSize) : nullptr;
  if (!array)
    return -1;
  win::LONG_PTR handle = -1;
  // The handle starts at -1, so a server that leaves it alone also reports failure. The caller's
  // data is written only after this test.
  if (!Succeeded(access_->FindFirstFile(Text(pattern).Get(), array, &handle)) || handle == -1)
    return -1;
  CopyOut(data, kFindRecordSize);
  return handle;
}

// A false answer covers a failed call as well as the server's no, and leaves the previous record
// in data.
bool DatabaseAccessClient::FindNextFile(win::LONG_PTR handle, win::WIN32_FIND_DATA* data) {
  win::SAFEARRAY* array = access_ ? TransferArray(kFindRecordSize) : nullptr;
  if (!array)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  if (!Succeeded(access_->FindNextFile(handle, array, &ok)) || !IsTrue(ok))
    return false;
  CopyOut(data, kFindRecordSize);
  return true;
}

bool DatabaseAccessClient::FindClose(win::LONG_PTR handle) {
  if (!access_)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  return Succeeded(access_->FindClose(handle, &ok)) && IsTrue(ok);
}

bool DatabaseAccessClient::RegOpenKey(win::HKEY parent,
                                      std::string_view sub_key,
                                      win::DWORD options,
                                      win::DWORD access,
                                      win::HKEY* key) {
  if (!access_)
    return false;
  // Opened into a local so that the caller's key changes only on success; that handle is then to
  // be closed through RegCloseKey.
  win::HKEY opened = nullptr;
  win::DWORD error = 0;
  if (!Succeeded(
          access_->RegOpenKey(parent, Text(sub_key).Get(), options, access, &opened, &error)) ||
      error != 0)
    return false;
  *key = opened;
  return true;
}

bool DatabaseAccessClient::RegCloseKey(win::HKEY key) {
  if (!access_)
    return false;
  win::DWORD error = 0;
  return Succeeded(access_->RegCloseKey(key, &error)) && error == 0;
}

bool DatabaseAccessClient::RegQueryValue(win::HKEY key,
                                         std::string_view name,
                                         win::DWORD* type,
                                         win::BYTE* data,
                                         win::DWORD* size) {
  // A caller that only wants the type or size still needs a buffer for the server, so 256 bytes
  // are offered.
  const win::DWORD capacity = data && size ? *size : kDefaultBufferSize;
  // At least one byte is requested for the array, though the server is still told the true
  // capacity of 0.
  win::SAFEARRAY* array = access_ ? TransferArray(std::max<win::DWORD>(capacity, 1)) : nullptr;
  if (!array)
    return false;
  win::DWORD value_type = 0;
  win::DWORD value_size = capacity;
  win::DWORD error = 0;
  const bool called = Succeeded(
      access_->RegQueryValue(key, Text(name).Get(), &value_type, array, &value_size, &error));
  if (called && error == 0) {
    // The type is delivered even when no data was asked for, although the method then returns
    // false.
    if (type)
      *type = value_type;
    if (data && size) {
      *size = value_size;
      // The smaller of the two sizes is copied, so a reported size above the capacity can't
      // overrun the caller's buffer.
      CopyOut(data, std::min(value_size, capacity));
      return true;
    }
  }
  // Also reached after a successful call without data, which is how a size query gets its answer.
  // If the server never set the size, this is the capacity it was offered.
  if (size)
    *size = value_size;
  return false;
}

bool DatabaseAccessClient::TakeName(win::HRESULT result,
                                    win::DWORD error,
                                    win::BSTR answer,
                                    win::DWORD server_length,
                                    char* name,
                                    win::DWORD* length) {
  // Ownership is taken before any test, so the BSTR is freed on every path, including failed
  // calls.
  const win::UniqueBstr owned(answer);
  if (!Succeeded(result) || error != 0) {
    if (length)
      *length = server_length;
    return false;
  }
  // Works on a copy, so length keeps the caller's capacity when the name does not fit. If either
  // pointer is null the capacity is 0, which no name fits, so the final write never goes through a
  // null length.
  win::DWORD fitted = name && length ? *length : 0;
  if (!name || !CopyName(owned, name, &fitted)) {
    // The server itself succeeded here, so its last error is set by hand for GetLastError to find.
    // This call's HRESULT is not recorded, and the last result stays that of the enumeration.
    access_->SetLastError(win::ERROR_MORE_DATA);
    return false;
  }
  *length = fitted;
  return true;
}

bool DatabaseAccessClient::RegEnumKey(win::HKEY key,
                                      win::DWORD index,
                                      char* name,
                                      win::DWORD* length,
                                      win::FILETIME* last_write) {
  if (!access_)
    return false;
  win::DWORD server_length = name && length ? *length : kDefaultBufferSize;
  // The server may replace this BSTR, so whatever the variable holds after the call goes to
  // TakeName, which must run even when the call failed.
  win::BSTR buffer = NameBuffer(server_length);
  win::DWORD time_low = 0;
  win::DWORD time_high = 0;
  win::DWORD error = 0;
  const win::HRESULT result =
      access_->RegEnumKey(key, index, &buffer, &server_length, &time_low, &time_high, &error);
  if (!TakeName(result, error, buffer, server_length, name, length))
    return false;
  // Written only once the name has been delivered.
  if (last_write)
    *last_write = win::FILETIME{time_low, time_high};
  return true;
}

bool DatabaseAccessClient::RegEnumValue(win::HKEY key,
                                        win::DWORD index,
                                        char* name,
                                        win::DWORD* length,
                                        win::DWORD* type) {
  if (!access_)
    return false;
  win::DWORD server_length = name && length ? *length : kDefaultBufferSize;
  win::BSTR buffer = NameBuffer(server_length);
  win::DWORD value_type = 0;
  win::DWORD error = 0;
  // The HRESULT is passed on unexamined, because TakeName both records it and tests it together
  // with error.
  const win::HRESULT result =
      access_->RegEnumValue(key, index, &buffer, &server_length, &value_type, &error);
  if (!TakeName(result, error, buffer, server_length, name, length))
    return false;
  if (type)
    *type = value_type;
  return true;
}

bool DatabaseAccessClient::RegLoadKey(win::HKEY key,
                                      std::string_view sub_key,
                                      std::string_view file) {
  if (!access_)
    return false;
  win::DWORD error = 0;
  return Succeeded(access_->RegLoadKey(key, Text(sub_key).Get(), Text(file).Get(), &error)) &&
         error == 0;
}

bool DatabaseAccessClient::RegUnLoadKey(win::HKEY key, std::string_view sub_key) {
  if (!access_)
    return false;
  win::DWORD error = 0;
  return Succeeded(access_->RegUnLoadKey(key, Text(sub_key).Get(), &error)) && error == 0;
}

bool DatabaseAccessClient::RegQueryInfoKey(win::HKEY key,
                                           win::DWORD* sub_keys,
                                           win::DWORD* longest_sub_key,
                                           win::DWORD* values,
                                           win::DWORD* longest_value_name,
                                           win::DWORD* longest_value_data,
                                           win::DWORD* security_size,
                                           win::FILETIME* last_write) {
  if (!access_)
    return false;
  // Locals give the server a valid address for every figure, even those the caller left null, and
  // keep the caller's outputs unchanged on failure.
  win::DWORD figures[6] = {};
  win::FILETIME time{};
  win::DWORD error = 0;
  if (!Succeeded(access_->RegQueryInfoKey(key, &figures[0], &figures[1], &figures[2], &figures[3],
                                          &figures[4], &figures[5], &time.dwLowDateTime,
                                          &time.dwHighDateTime, &error)) ||
      error != 0)
    return false;
  // The order must match the arguments above: figures[3], for example, is the longest value name,
  // and so is outputs[3].
  win::DWORD* outputs[6] = {sub_keys,           longest_sub_key,    values,
                            longest_value_name, longest_value_data, security_size};
  for (int i = 0; i < 6; ++i) {
    if (outputs[i])
      *outputs[i] = figures[i];
  }
  if (last_write)
    *last_write = time;
  return true;
}

win::DWORD DatabaseAccessClient::GetProfileString(std::string_view section,
                                                  std::string_view key,
                                                  std::string_view default_text,
                                                  char* buffer,
                                                  win::DWORD size,
                                                  std::string_view file) {
  // Sizes below 2 are refused because size - 2 is unsigned and would wrap to a huge count.
  win::SAFEARRAY* array = access_ && size >= 2 ? TransferArray(size) : nullptr;
  if (!array)
    return 0;
  win::DWORD count = 0;
  if (!Succeeded(access_->GetProfileString(Text(section).Get(), Text(key).Get(),
                                           Text(default_text).Get(), array, Text(file).Get(),
                                           &count)))
    return 0;
  // A count of 0 leaves the caller's buffer untouched.
  if (count != 0) {
    // The last two bytes are kept for zeros, since a list of sections or keys ends with two: with
    // size 256, bytes 0 to 253 are copied and 254 and 255 are cleared.
    CopyOut(buffer, size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
  }
  return count;
}

win::UINT DatabaseAccessClient::GetDriveType(std::string_view root) {
  if (!access_)
    return 0;
  win::UINT type = 0;
  // A failed call gives 0, the same value Win32 uses for an unknown drive type.
  return Succeeded(access_->GetDriveType(Text(root).Get(), &type)) ? type : 0;
}

std::string DatabaseAccessClient::ResolvePath(std::string_view path) {
  if (!access_)
    return std::string();
  win::UniqueBstr result;
  // The server allocates the answer and result owns it, so it is freed on either return.
  if (!Succeeded(access_->ResolvePath(Text(path).Get(), result.ReleaseAndGetAddressOf())))
    return std::string();
  return win::BstrToAnsi(result.Get()).value_or(std::string());
}

bool DatabaseAccessClient::GetFileVersion(std::string_view path, win::VS_FIXEDFILEINFO* version) {
  win::SAFEARRAY* array = access_ ? TransferArray(kVersionRecordSize) : nullptr;
  if (!array)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  if (!Succeeded(access_->GetFileVersion(Text(path).Get(), array, &ok)) || !IsTrue(ok))
    return false;
  // Copies just the record, even when an earlier call has left the array larger.
  CopyOut(version, kVersionRecordSize);
  return true;
}

bool DatabaseAccessClient::Commit() {
  if (!access_)
    return false;
  win::VARIANT_BOOL ok = win::VARIANT_FALSE;
  return Succeeded(access_->Commit(&ok)) && IsTrue(ok);
}
