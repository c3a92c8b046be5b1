#include "servers/security/security_settings.h"

#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/variant.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_objects.h"

namespace {

constexpr char kNewFileText[] = "<xml><Commandline></Commandline></xml>";
constexpr char kEveryScript[] = "All_Scripts_Are_Valid";

win::BSTR ToBstr(std::string_view text) {
  return win::AnsiToBstr(text);
}

std::optional<std::string> TakeAnsi(win::BSTR text) {
  const win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get());
}

win::VARIANT TextVariant(std::string_view text) {
  win::VARIANT variant;
  win::VariantInit(&variant);
  variant.vt = win::VT_BSTR;
  variant.bstrVal = ToBstr(text);
  return variant;
}

// The leading integer part of a text, wrapped to 32 bits.
std::uint32_t LeadingInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ')
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+'))
    negative = text[at++] == '-';
  std::uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
  return negative ? 0u - value : value;
}

bool WriteNewFile(const std::string& path) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW,
                                     win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  win::DWORD written = 0;
  const bool ok = win::WriteFile(file, kNewFileText, sizeof kNewFileText - 1, &written, nullptr) &&
                  written == sizeof kNewFileText - 1;
  win::CloseHandle(file);
  return ok;
}

}  // namespace

SecuritySettings::SecuritySettings() = default;
SecuritySettings::~SecuritySettings() = default;

win::HRESULT SecuritySettings::Load() {
  valid_ = false;
  FilePath path = FilePath::GetModuleFileName(nullptr).GetParent();
  path.Append("Settings.xml");
  path_ = path.GetString();
  cipher_ = SettingsCipher::FromSetting();
  if (!cipher_)
    return win::HRESULT_FROM_WIN32(win::ERROR_INVALID_DATA);
  try {
    document_ = std::make_unique<XMLDOMDocument>();
    win::ScopedVariant source;
    *source.Get() = TextVariant(path_);
    if (!document_->Load(*source.Get())) {
      // Only a missing file is created; one that is there but unreadable keeps every approval
      // it holds, and the settings stay unavailable.
      if (win::GetFileAttributes(path_.c_str()) != win::INVALID_FILE_ATTRIBUTES)
        return win::HRESULT_FROM_WIN32(win::ERROR_INVALID_DATA);
      if (!WriteNewFile(path_))
        return win::HRESULT_FROM_WIN32(win::GetLastError());
      document_ = std::make_unique<XMLDOMDocument>();
      if (!document_->Load(*source.Get()))
        return win::E_FAIL;
    }
    if (const win::HRESULT hr = TakeElements(); win::FAILED(hr))
      return hr;
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  cursor_ = 0;
  valid_ = true;
  return win::S_OK;
}

win::HRESULT SecuritySettings::TakeElements() {
  const XMLDOMElement root = document_->GetDocumentElement();
  if (!root.IsValid())
    return win::E_FAIL;
  if (!root.GetElementsByTagName(ToBstr("Commandline")).GetItem(0).IsValid())
    return win::E_FAIL;
  script_count_ = static_cast<int>(root.GetElementsByTagName(ToBstr("Script")).GetLength());
  return win::S_OK;
}

win::HRESULT SecuritySettings::Save() {
  const std::string written = path_ + ".new";
  try {
    win::ScopedVariant destination;
    *destination.Get() = TextVariant(written);
    document_->Save(*destination.Get());
  } catch (const win::_com_error& error) {
    win::DeleteFile(written.c_str());
    return error.Error();
  }
  if (!win::MoveFileEx(written.c_str(), path_.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
    const win::DWORD error = win::GetLastError();
    win::DeleteFile(written.c_str());
    return win::HRESULT_FROM_WIN32(error);
  }
  return win::S_OK;
}

win::HRESULT SecuritySettings::GetCommandLine(std::string* text) const {
  if (!valid_)
    return win::E_ABORT;
  try {
    const XMLDOMElement root = document_->GetDocumentElement();
    const XMLDOMNode line = root.GetElementsByTagName(ToBstr("Commandline")).GetItem(0);
    const std::optional<std::string> value = TakeAnsi(line.GetText());
    if (!value)
      return win::E_FAIL;
    *text = cipher_->Decipher(*value);
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  return win::S_OK;
}

win::HRESULT SecuritySettings::SetCommandLine(const std::string& text) {
  if (!valid_)
    return win::E_ABORT;
  try {
    const XMLDOMElement root = document_->GetDocumentElement();
    const XMLDOMNode line = root.GetElementsByTagName(ToBstr("Commandline")).GetItem(0);
    line.SetText(ToBstr(cipher_->Encipher(text)));
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  return Save();
}

win::HRESULT SecuritySettings::AddScript(const std::string& name, std::uint32_t checksum) {
  if (!valid_)
    return win::E_ABORT;
  try {
    const XMLDOMElement root = document_->GetDocumentElement();
    const XMLDOMElement script = document_->CreateElement(ToBstr("Script"));
    root.AppendChild(script);
    script.SetText(ToBstr(cipher_->Encipher(name)));
    char checksum_text[64];
    std::snprintf(checksum_text, sizeof checksum_text, "%f", static_cast<double>(checksum));
    win::ScopedVariant value;
    *value.Get() = TextVariant(cipher_->Encipher(checksum_text));
    script.SetAttribute(ToBstr("Checksum"), *value.Get());
    if (const win::HRESULT hr = TakeElements(); win::FAILED(hr))
      return hr;
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  return Save();
}

win::HRESULT SecuritySettings::ReadScript(const XMLDOMNode& script,
                                          std::string* name,
                                          std::uint32_t* checksum) const {
  const std::optional<std::string> value = TakeAnsi(script.GetText());
  if (!value)
    return win::E_FAIL;
  *name = cipher_->Decipher(*value);
  if (checksum) {
    const XMLDOMNode attribute = script.GetAttributes().GetNamedItem(ToBstr("Checksum"));
    if (!attribute.IsValid())
      return win::E_FAIL;
    const std::optional<std::string> text = TakeAnsi(attribute.GetText());
    if (!text)
      return win::E_FAIL;
    *checksum = LeadingInteger(cipher_->Decipher(*text));
  }
  return win::S_OK;
}

win::HRESULT SecuritySettings::FindScript(std::string* name,
                                          std::uint32_t* checksum,
                                          bool* found) const {
  *found = false;
  if (!valid_)
    return win::E_ABORT;
  try {
    const XMLDOMNodeList scripts =
        document_->GetDocumentElement().GetElementsByTagName(ToBstr("Script"));
    const long count = scripts.GetLength();
    for (long i = 0; i < count; ++i) {
      const XMLDOMNode script = scripts.GetItem(i);
      std::string stored;
      const std::optional<std::string> value = TakeAnsi(script.GetText());
      if (!value)
        return win::E_FAIL;
      stored = cipher_->Decipher(*value);
      if (StringUtility::CompareNoCase(stored, *name) != 0 &&
          StringUtility::CompareNoCase(stored, kEveryScript) != 0) {
        continue;
      }
      if (const win::HRESULT hr = ReadScript(script, &stored, checksum); win::FAILED(hr))
        return hr;
      *name = stored;
      *found = true;
      return win::S_OK;
    }
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  return win::S_OK;
}

win::HRESULT SecuritySettings::First() {
  if (!valid_)
    return win::E_ABORT;
  cursor_ = 0;
  return win::S_OK;
}

win::HRESULT SecuritySettings::Next() {
  if (!valid_)
    return win::E_ABORT;
  if (cursor_ < script_count_)
    ++cursor_;
  return win::S_OK;
}

win::HRESULT SecuritySettings::IsEnd(bool* end) const {
  if (!valid_)
    return win::E_ABORT;
  *end = cursor_ >= script_count_;
  return win::S_OK;
}

win::HRESULT SecuritySettings::GetScript(std::string* name) const {
  if (!valid_)
    return win::E_ABORT;
  if (cursor_ >= script_count_)
    return win::E_FAIL;
  try {
    const XMLDOMNode script =
        document_->GetDocumentElement().GetElementsByTagName(ToBstr("Script")).GetItem(cursor_);
    std::uint32_t checksum = 0;
    return ReadScript(script, name, &checksum);
  } catch (const win::_com_error& error) {
    return error.Error();
  }
}

win::HRESULT SecuritySettings::RemoveScript() {
  if (!valid_)
    return win::E_ABORT;
  if (cursor_ >= script_count_)
    return win::E_FAIL;
  try {
    const XMLDOMElement root = document_->GetDocumentElement();
    const XMLDOMNode script = root.GetElementsByTagName(ToBstr("Script")).GetItem(cursor_);
    script.GetParentNode().RemoveChild(script);
    if (const win::HRESULT hr = TakeElements(); win::FAILED(hr))
      return hr;
  } catch (const win::_com_error& error) {
    return error.Error();
  }
  return Save();
}
