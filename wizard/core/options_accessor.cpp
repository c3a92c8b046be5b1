/*
 * Serves option reads from memory and goes to the engine only when it must. A read first reloads
 * stale caches in bulk, then looks in the cache of its type, and asks the driver for the single
 * option if it is missing there. Writes update the cache at once and are posted to the driver
 * without waiting for an answer. The bulk load stores its values through the same setters, with
 * sending switched off.
 */
#include "wizard/core/options_accessor.h"

#include "platform/com/bstr.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "shared/crypto/password_key_setting.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"
#include "shared/xml/xml_object.h"
#include "wizard/driver/kyv_driver_soap_factory.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/driver/requests/option_requests.h"

namespace {

constexpr char kString[] = "STRING";
constexpr char kBoolean[] = "BOOLEAN";
constexpr char kInteger[] = "INTEGER";
constexpr char kOption[] = "Option";

// Lower case makes "UDP Port" and "udp port" one cache entry; requests still carry the name as the
// caller wrote it.
std::string Key(const std::string& name) {
  return StringUtility::ToLower(name);
}

}  // namespace

OptionsAccessor::OptionsAccessor()
    : cipher_(std::make_unique<DESEncryption>(2)),
      key_(std::make_unique<EncryptionKey>(PasswordKeySetting::Read().value_or(EncryptionKey()))),
      password_(std::make_unique<EncryptedString>()) {}

// Defined here because unique_ptr must see the complete cipher, key and password types to delete
// them, and the header only declares them.
OptionsAccessor::~OptionsAccessor() = default;

void OptionsAccessor::SetEngineDriver(const KYVEngineDriverPtr& driver) {
  if (driver_ != driver)
    driver_ = driver;
  stale_ = true;
}

template <class T, class Reader>
T OptionsAccessor::Get(std::map<std::string, T>& cache,
                       const std::string& name,
                       const char* type,
                       Reader read) {
  // The result is not checked: after a failed load the option is still asked for singly, and
  // stale_ stays set, so the next read tries the bulk load again.
  if (stale_)
    LoadAllOptions();
  const std::string key = Key(name);
  if (const auto cached = cache.find(key); cached != cache.end())
    return cached->second;
  ShareableReferenceCounterPtr<GetOptionRequest> request(new GetOptionRequest);
  request->SetName(name);
  request->SetType(type);
  // Without a driver the request is not sent, and the reader takes the values a new request starts
  // with.
  if (driver_)
    driver_->Send(request);
  const T value = read(*request);
  cache[key] = value;
  return value;
}

std::string OptionsAccessor::GetString(const std::string& name) {
  return Get(texts_, name, kString,
             [](const GetOptionRequest& request) { return request.GetTextValue(); });
}

bool OptionsAccessor::GetBoolean(const std::string& name) {
  return Get(booleans_, name, kBoolean,
             [](const GetOptionRequest& request) { return request.GetBooleanValue(); });
}

std::int32_t OptionsAccessor::GetInteger(const std::string& name) {
  return Get(integers_, name, kInteger,
             [](const GetOptionRequest& request) { return request.GetIntegerValue(); });
}

template <class T, class Setter>
bool OptionsAccessor::Set(std::map<std::string, T>& cache,
                          const std::string& name,
                          const T& value,
                          const char* type,
                          bool send,
                          Setter set) {
  const std::string key = Key(name);
  if (const auto cached = cache.find(key); cached != cache.end() && cached->second == value)
    return true;
  if (send && driver_) {
    ShareableReferenceCounterPtr<SetOptionRequest> request(new SetOptionRequest);
    request->SetName(name);
    request->SetType(type);
    set(*request, value);
    driver_->Post(request);
  }
  cache[key] = value;
  return true;
}

bool OptionsAccessor::SetString(const std::string& name, const std::string& value, bool send) {
  return Set(texts_, name, value, kString, send,
             [](SetOptionRequest& request, const std::string& v) { request.SetTextValue(v); });
}

bool OptionsAccessor::SetBoolean(const std::string& name, bool value, bool send) {
  return Set(booleans_, name, value, kBoolean, send,
             [](SetOptionRequest& request, bool v) { request.SetBooleanValue(v); });
}

bool OptionsAccessor::SetInteger(const std::string& name, std::int32_t value, bool send) {
  return Set(integers_, name, value, kInteger, send,
             [](SetOptionRequest& request, std::int32_t v) { request.SetIntegerValue(v); });
}

void OptionsAccessor::ClearCache() {
  booleans_.clear();
  integers_.clear();
  texts_.clear();
  stale_ = true;
}

bool OptionsAccessor::LoadAllOptions() {
  // Also sets stale_, which is cleared only at the end, so an early return leaves the next read to
  // load again.
  ClearCache();
  if (!driver_ || !driver_->GetEngine())
    return false;
  // The bulk request below goes to the engine past the driver, so SetOption requests posted
  // earlier have to finish first; otherwise the caches could be filled with the values from before
  // them.
  driver_->WaitUntilIdle();
  GetOptionRequest every;
  KYVDriverSOAPFactory factory;
  const win::UniqueBstr request(factory.Build(every).GetXML());
  std::string reply_text;
  if (!driver_->GetEngine()->ProcessXML(win::BstrToAnsi(request.Get()).value_or(std::string()),
                                        &reply_text))
    return false;
  SOAPEnvelope reply(reply_text);
  if (!reply.IsValid())
    return false;
  try {
    XMLArchive archive(reply.GetBody().GetFirstElement(), true, false);
    while (archive.CurrentName() == kOption) {
      XMLObject option;
      {
        // The scope closes before the loop goes round, which takes the archive past this Option so
        // that CurrentName sees the element after it.
        XMLArchive::ElementScope scope(archive, kOption);
        option.Serialize(archive);
      }
      const std::string& type = option.Get("Type");
      const std::string& name = option.Get("Name");
      if (type == kString)
        SetString(name, option.Get("Value"), false);
      else if (type == kBoolean)
        SetBoolean(name, option.GetBool("Value"), false);
      else if (type == kInteger)
        SetInteger(name, option.GetInt("Value"), false);
    }
  } catch (const XMLArchiveException&) {
    // Options read before the error stay in the caches only until the next reload, which clears
    // them; stale_ is still set and brings that reload about.
    return false;
  }
  stale_ = false;
  return true;
}

void OptionsAccessor::SetPassword(const EncryptedString& password) {
  *password_ = password;
}
