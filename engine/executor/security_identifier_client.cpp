/*
 * Wraps the COM objects for a security identifier and for an iterator over groups, turning BSTR,
 * LONG and HRESULT into C++ strings, booleans and numbers. Simple questions, getters and setters
 * share the helpers Flag, Text and SetText, which take the interface method as a member pointer.
 * Results are kept in last_result_, which the next call overwrites, so it has to be read straight
 * after the call of interest. GetIterator leads to the iterator client, which hands out each group
 * as a SecurityIdentifierClient again. The default constructors create COM objects, so COM must
 * already be initialised on the calling thread.
 */
#include "engine/executor/security_identifier_client.h"

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/runtime.h"

SecurityIdentifierClient::SecurityIdentifierClient() {
  last_result_ =
      win::CoCreateInstance(CLSID_SecurityIdentifierCOM, nullptr, win::CLSCTX_INPROC_SERVER,
                            ISecurityIdentifierCOM::kIid, object_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(last_result_))
    object_.Reset();
}

SecurityIdentifierClient::SecurityIdentifierClient(ISecurityIdentifierCOM* object)
    : object_(object) {}

SecurityIdentifierClient::~SecurityIdentifierClient() = default;

// Without an object the answer is false and last_result_ keeps its earlier value, so false alone
// does not tell a missing object or a failed call from a real no.
bool SecurityIdentifierClient::Flag(win::HRESULT (ISecurityIdentifierCOM::*method)(win::LONG*)) {
  if (!object_)
    return false;
  // Starts at 0, so a call that fails without writing its output answers false.
  win::LONG value = 0;
  last_result_ = (object_.Get()->*method)(&value);
  return value != 0;
}

std::string SecurityIdentifierClient::Text(
    win::HRESULT (ISecurityIdentifierCOM::*getter)(win::BSTR*)) {
  win::BSTR text = nullptr;
  last_result_ = (object_.Get()->*getter)(&text);
  // Takes over the returned string, which the caller of a COM getter has to free; a null text is
  // left to the conversion, and a failed conversion gives an empty string.
  const win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get()).value_or(std::string());
}

void SecurityIdentifierClient::SetText(win::HRESULT (ISecurityIdentifierCOM::*setter)(win::BSTR),
                                       const std::string& text) {
  // The converted string lives only for the call: the COM rule for input strings leaves freeing it
  // to the caller.
  const win::UniqueBstr value(win::AnsiToBstr(text));
  last_result_ = (object_.Get()->*setter)(value.Get());
}

bool SecurityIdentifierClient::IsValid() {
  return Flag(&ISecurityIdentifierCOM::IsValid);
}

bool SecurityIdentifierClient::Resolve() {
  return Flag(&ISecurityIdentifierCOM::Resolve);
}

bool SecurityIdentifierClient::IsResolved() {
  return Flag(&ISecurityIdentifierCOM::IsResolved);
}

bool SecurityIdentifierClient::ResolveThreadUser() {
  return Flag(&ISecurityIdentifierCOM::ResolveThreadUser);
}

bool SecurityIdentifierClient::AddToGroup(const std::string& group_name,
                                          const std::string& group_domain) {
  if (!object_)
    return false;
  const win::UniqueBstr name(win::AnsiToBstr(group_name));
  const win::UniqueBstr domain(win::AnsiToBstr(group_domain));
  last_result_ = object_->AddToGroup(name.Get(), domain.Get());
  // Compares with S_OK itself, so another success code such as S_FALSE also counts as not added.
  return last_result_ == win::S_OK;
}

bool SecurityIdentifierClient::RemoveFromGroup(const std::string& group_name,
                                               const std::string& group_domain) {
  if (!object_)
    return false;
  const win::UniqueBstr name(win::AnsiToBstr(group_name));
  const win::UniqueBstr domain(win::AnsiToBstr(group_domain));
  last_result_ = object_->RemoveFromGroup(name.Get(), domain.Get());
  return last_result_ == win::S_OK;
}

std::string SecurityIdentifierClient::GetSID() {
  return Text(&ISecurityIdentifierCOM::get_SID);
}

std::string SecurityIdentifierClient::GetName() {
  return Text(&ISecurityIdentifierCOM::get_Name);
}

std::string SecurityIdentifierClient::GetDomain() {
  return Text(&ISecurityIdentifierCOM::get_Domain);
}

void SecurityIdentifierClient::SetSID(const std::string& text) {
  SetText(&ISecurityIdentifierCOM::put_SID, text);
}

void SecurityIdentifierClient::SetName(const std::string& text) {
  SetText(&ISecurityIdentifierCOM::put_Name, text);
}

void SecurityIdentifierClient::SetDomain(const std::string& text) {
  SetText(&ISecurityIdentifierCOM::put_Domain, text);
}

// Asks for the iterator as IUnknown, then queries for the interface it needs. If either step
// yields nothing, the returned client holds no iterator and its IsValid() answers false. Only the
// first call's result is kept here.
SecurityIdentifierIteratorClient SecurityIdentifierClient::GetIterator() {
  win::ComPtr<win::IUnknown> unknown;
  last_result_ = object_->GetIterator(unknown.ReleaseAndGetAddressOf());
  win::ComPtr<ISecurityIdentifierIterator> iterator;
  if (unknown) {
    unknown->QueryInterface(ISecurityIdentifierIterator::kIid,
                            iterator.ReleaseAndGetVoidAddressOf());
  }
  // The new client adds its own reference, so the local pointer can release its one on return.
  return SecurityIdentifierIteratorClient(iterator.Get());
}

SystemError SecurityIdentifierClient::GetLastError() {
  if (!object_)
    return SystemError(0);
  win::LONG error = 0;
  last_result_ = object_->get_LastError(&error);
  // The error travels as a signed LONG and is cast back unchanged: 0x80070005 is negative on the
  // way and 0x80070005 again here.
  return SystemError(static_cast<win::DWORD>(error));
}

void SecurityIdentifierClient::SetLastError(win::DWORD error) {
  if (object_)
    last_result_ = object_->put_LastError(static_cast<win::LONG>(error));
}

win::LONG SecurityIdentifierClient::GetAccountType() {
  if (!object_)
    return 0;
  win::LONG type = 0;
  last_result_ = object_->GetAccountType(&type);
  return type;
}

SecurityIdentifierIteratorClient::SecurityIdentifierIteratorClient() {
  last_result_ = win::CoCreateInstance(CLSID_SecurityIdentifierIterator, nullptr,
                                       win::CLSCTX_INPROC_SERVER, ISecurityIdentifierIterator::kIid,
                                       iterator_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(last_result_))
    iterator_.Reset();
}

SecurityIdentifierIteratorClient::SecurityIdentifierIteratorClient(
    ISecurityIdentifierIterator* iterator)
    : iterator_(iterator) {}

// The cached group is not copied; the copy shares the same COM iterator and fetches the group
// itself when asked. Because the position belongs to that shared object, moving one client on
// moves the other as well.
SecurityIdentifierIteratorClient::SecurityIdentifierIteratorClient(
    const SecurityIdentifierIteratorClient& other)
    : iterator_(other.iterator_), last_result_(other.last_result_) {}

SecurityIdentifierIteratorClient& SecurityIdentifierIteratorClient::operator=(
    const SecurityIdentifierIteratorClient& other) {
  if (this != &other) {
    iterator_ = other.iterator_;
    // The cached group came from the iterator just replaced, so it must not answer for the new
    // one.
    current_.reset();
    last_result_ = other.last_result_;
  }
  return *this;
}

SecurityIdentifierIteratorClient::~SecurityIdentifierIteratorClient() = default;

bool SecurityIdentifierIteratorClient::IsValid() {
  if (!iterator_)
    return false;
  win::LONG valid = 0;
  last_result_ = iterator_->IsValid(&valid);
  return !win::FAILED(last_result_) && valid != 0;
}

bool SecurityIdentifierIteratorClient::Increment() {
  // Dropped even if the move then fails, so the next GetObject() asks the component again. An
  // iterator is required here, unlike in IsValid().
  current_.reset();
  last_result_ = iterator_->Increment();
  return !win::FAILED(last_result_);
}

// Fetches the group on the first call at a position and returns the cached client afterwards. The
// reference lasts only until Increment(), an assignment or the end of this client, so copy the
// client to keep it longer.
SecurityIdentifierClient& SecurityIdentifierIteratorClient::GetObject() {
  if (!current_) {
    win::ComPtr<win::IUnknown> unknown;
    last_result_ = iterator_->GetObject(unknown.ReleaseAndGetAddressOf());
    if (!unknown)
      throw win::_com_error(win::E_POINTER);
    win::ComPtr<ISecurityIdentifierCOM> object;
    // If this query fails, the cached client simply has no object, which HasObject() shows; only a
    // missing IUnknown throws.
    unknown->QueryInterface(ISecurityIdentifierCOM::kIid, object.ReleaseAndGetVoidAddressOf());
    current_ = std::make_unique<SecurityIdentifierClient>(object.Get());
  }
  return *current_;
}
