#include "engine/executor/script_information.h"

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// "%A, %B %d, %Y, %H:%M:%S" of the fields.
std::string FormatLastModified(const win::SYSTEMTIME& time) {
  const char* day = time.wDayOfWeek < 7 ? kDays[time.wDayOfWeek] : "";
  const char* month = time.wMonth >= 1 && time.wMonth <= 12 ? kMonths[time.wMonth - 1] : "";
  return FormatString("%s, %s %02u, %u, %02u:%02u:%02u", day, month, time.wDay, time.wYear,
                      time.wHour, time.wMinute, time.wSecond);
}

bool SameTime(const win::SYSTEMTIME& a, const win::SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string AskCompiledScriptExtension() {
  win::ComPtr<kyvscript::IScript> script;
  win::UniqueBstr extension;
  if (win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                            kyvscript::IScript::kIid,
                            script.ReleaseAndGetVoidAddressOf()) != win::S_OK ||
      script->GetCompiledScriptExtension(extension.ReleaseAndGetAddressOf()) != win::S_OK ||
      !extension.Get()) {
    return "KYVSYM";
  }
  const auto text = win::BstrToAnsi(extension.Get());
  return text && !text->empty() ? StringUtility::ToUpper(*text) : std::string("KYVSYM");
}

}  // namespace

ScriptInformation::ScriptInformation(const std::string& name,
                                     std::uint32_t size_low,
                                     std::uint32_t size_high,
                                     const win::SYSTEMTIME& last_modified,
                                     std::uint32_t checksum)
    : name_(StringUtility::ToUpper(name)),
      display_name_(name),
      size_((static_cast<std::uint64_t>(size_high) << 32) | size_low),
      last_modified_(last_modified),
      checksum_(checksum) {}

bool ScriptInformation::EqualsWithoutTime(const ScriptInformation& other) const {
  return name_ == other.name_ && size_ == other.size_ && checksum_ == other.checksum_;
}

bool ScriptInformation::EqualsWithTime(const ScriptInformation& other) const {
  return EqualsWithoutTime(other) && SameTime(last_modified_, other.last_modified_);
}

void ScriptInformation::Dump(Log* log) const {
  if (!log)
    return;
  log->Write("script " + display_name_, 0);
  log->Write(FormatString("script info = size %llu, last modified %s, CRC %08X",
                          static_cast<unsigned long long>(size_),
                          FormatLastModified(last_modified_).c_str(), checksum_),
             3);
}

const std::string& GetCompiledScriptExtension() {
  static const std::string extension = AskCompiledScriptExtension();
  return extension;
}
