#include "servers/options/options_document.h"

#include "platform/com/com_error.h"
#include "platform/com/variant.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "servers/options/option_nodes.h"
#include "servers/options/options_iterator.h"
#include "servers/options/xml_access_module.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/xml/xml_dom_character_data.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using option_nodes::ToBstr;

constexpr char kRootName[] = "KYVOptions";
constexpr char kAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTan.exe";

std::string TemplateText() {
  return "<?xml version=\"1.0\" encoding=\"" + XMLAccessString(kEncodingStringId) + "\"?><" +
         kRootName + ">\n</" + kRootName + ">";
}

win::DWORD Attributes(const std::string& path) {
  return win::GetFileAttributes(path.c_str());
}

bool Exists(const std::string& path) {
  return Attributes(path) != win::INVALID_FILE_ATTRIBUTES;
}

bool ExistsWritable(const std::string& path) {
  const win::DWORD attributes = Attributes(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_READONLY);
}

// No file there, or one that a save may replace.
bool Replaceable(const std::string& path) {
  const win::DWORD attributes = Attributes(path);
  return attributes == win::INVALID_FILE_ATTRIBUTES ||
         !(attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY));
}

// `name` in `folder`; empty when the folder is not known.
std::string InFolder(const FilePath& folder, const std::string& name) {
  if (folder.IsEmpty())
    return std::string();
  FilePath path(folder);
  path.Append(name);
  return path.GetString();
}

// The place named by `name` before any other: the name itself when it has a root, else the
// folder of the App Paths entry, or the program's folder when there is no entry.
std::string PrimaryPlace(const std::string& name) {
  if (FilePath(name).GetKind() != FilePath::kRelative)
    return name;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kAppPathsKey, 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS) {
    return InFolder(FilePath::GetModuleFileName(nullptr).GetParent(), name);
  }
  std::string folder(1024, '\0');
  win::DWORD size = static_cast<win::DWORD>(folder.size());
  win::DWORD type = 0;
  const win::LONG result = win::RegQueryValueEx(key, "Path", nullptr, &type,
                                                reinterpret_cast<win::BYTE*>(folder.data()), &size);
  win::RegCloseKey(key);
  if (result != win::ERROR_SUCCESS || (type != win::REG_SZ && type != win::REG_EXPAND_SZ))
    return name;
  folder.resize(size);
  while (!folder.empty() && folder.back() == '\0')
    folder.pop_back();
  return InFolder(FilePath(folder), name);
}

win::VARIANT PathVariant(const std::string& path) {
  win::VARIANT variant;
  win::VariantInit(&variant);
  variant.vt = win::VT_BSTR;
  variant.bstrVal = ToBstr(path);
  return variant;
}

win::DWORD Win32CodeOf(win::HRESULT hr) {
  return (static_cast<win::DWORD>(hr) & 0xFFFF0000u) == 0x80070000u
             ? static_cast<win::DWORD>(hr) & 0xFFFFu
             : win::ERROR_WRITE_FAULT;
}

bool SameName(const std::string& first, const std::string& second) {
  return StringUtility::CompareNoCase(first, second) == 0;
}

std::string TypeOf(const XMLDOMNode& option) {
  XMLDOMNode type;
  if (!option_nodes::FindChildElement(option, "Type", &type))
    return std::string();
  return option_nodes::Text(type).value_or(std::string());
}

// Appends `child` to `parent`, preceded by the text node `indent`.
void AppendIndented(const XMLDOMDocument& document,
                    const XMLDOMNode& parent,
                    const XMLDOMNode& child,
                    const char* indent) {
  parent.AppendChild(document.CreateTextNode(ToBstr(indent)));
  parent.AppendChild(child);
}

// The text and type name of a value; false for an empty value.
bool TextOf(const OptionValue& value, std::string* text, const char** type) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    *text = std::to_string(*number);
    *type = OptionsDocument::kInteger;
  } else if (const auto* flag = std::get_if<bool>(&value)) {
    text->assign(1, *flag ? '1' : '0');
    *type = OptionsDocument::kBoolean;
  } else if (const auto* string = std::get_if<std::string>(&value)) {
    *text = *string;
    *type = OptionsDocument::kString;
  } else {
    return false;
  }
  return true;
}

}  // namespace

OptionsDocument::OptionsDocument() = default;

OptionsDocument::~OptionsDocument() {
  if (bound_ && auto_save_)
    Save();
}

std::unique_ptr<OptionsDocument> OptionsDocument::Open(const std::string& name) {
  std::unique_ptr<OptionsDocument> document(new OptionsDocument);
  document->auto_save_ = true;
  document->given_name_ = name;
  try {
    document->document_ = std::make_unique<XMLDOMDocument>();
  } catch (const win::_com_error&) {
    return document;
  }
  document->FindOrCreateFile(name);
  return document;
}

std::unique_ptr<OptionsDocument> OptionsDocument::CreateInMemory() {
  std::unique_ptr<OptionsDocument> document(new OptionsDocument);
  try {
    document->document_ = std::make_unique<XMLDOMDocument>();
  } catch (const win::_com_error&) {
  }
  return document;
}

bool OptionsDocument::HasParser() const {
  return document_ != nullptr;
}

void OptionsDocument::FindOrCreateFile(const std::string& name) {
  const std::string primary = PrimaryPlace(name);
  const std::string documents = InFolder(FilePath::GetPersonalFolder(), name);
  const std::string temporary = InFolder(FilePath::GetTempDirectory(), name);
  std::string found;
  if (ExistsWritable(primary))
    found = primary;
  else if (!documents.empty() && ExistsWritable(documents))
    found = documents;
  else if (!temporary.empty() && ExistsWritable(temporary))
    found = temporary;
  else if (Exists(primary))
    found = primary;
  if (!found.empty()) {
    // A file that is there but unreadable is kept as it is: never replaced nor searched past.
    file_unreadable_ = !Load(found);
    return;
  }
  for (const std::string& place : {primary, documents, temporary}) {
    if (!place.empty() && CreateFileFromTemplate(place))
      return;
  }
  created_ = false;
}

bool OptionsDocument::CreateFileFromTemplate(const std::string& path) {
  win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                      win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  const std::string text = TemplateText();
  win::DWORD written = 0;
  win::WriteFile(file, text.data(), static_cast<win::DWORD>(text.size()), &written, nullptr);
  win::CloseHandle(file);
  created_ = true;
  path_in_use_ = path;
  Load(path);
  // The file exists on disk only once the document is saved.
  win::DeleteFile(path.c_str());
  return true;
}

bool OptionsDocument::Load(const std::string& path) {
  last_error_ = 0;
  win::ScopedVariant source;
  *source.Get() = PathVariant(path);
  bool loaded = false;
  try {
    loaded = document_->Load(*source.Get());
  } catch (const win::_com_error&) {
  }
  if (!loaded) {
    last_error_ = Exists(path) ? win::ERROR_INVALID_DATA : win::ERROR_FILE_NOT_FOUND;
    return false;
  }
  path_in_use_ = path;
  bound_ = true;
  return true;
}

bool OptionsDocument::Save() {
  last_error_ = 0;
  if (!bound_ || !document_) {
    last_error_ = win::ERROR_INVALID_PARAMETER;
    return false;
  }
  return ChooseSavePlace() && WriteFile();
}

bool OptionsDocument::ChooseSavePlace() {
  if (Replaceable(path_in_use_))
    return true;
  for (const FilePath& folder : {FilePath::GetPersonalFolder(), FilePath::GetTempDirectory()}) {
    const std::string place = InFolder(folder, given_name_);
    if (!place.empty() && Replaceable(place)) {
      path_in_use_ = place;
      return true;
    }
  }
  last_error_ = win::ERROR_ACCESS_DENIED;
  return false;
}

bool OptionsDocument::WriteFile() {
  // Written beside the file first, so that a failed write leaves the previous file whole.
  const std::string written = path_in_use_ + ".new";
  try {
    win::ScopedVariant destination;
    *destination.Get() = PathVariant(written);
    document_->Save(*destination.Get());
  } catch (const win::_com_error& error) {
    last_error_ = Win32CodeOf(error.Error());
    win::DeleteFile(written.c_str());
    return false;
  }
  if (!win::MoveFileEx(written.c_str(), path_in_use_.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
    last_error_ = win::GetLastError();
    win::DeleteFile(written.c_str());
    return false;
  }
  return true;
}

bool OptionsDocument::GetRoot(XMLDOMNode* root) const {
  if (!document_)
    return false;
  try {
    const XMLDOMElement element = document_->GetDocumentElement();
    if (!element.IsValid())
      return false;
    *root = element;
  } catch (const win::_com_error&) {
    return false;
  }
  return true;
}

bool OptionsDocument::FindOptionElement(const std::string& name, XMLDOMNode* option) const {
  XMLDOMNode root;
  if (!GetRoot(&root))
    return false;
  const std::string wanted = StringUtility::ToUpper(name);
  try {
    for (XMLDOMNode group = root.GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
      if (group.GetNodeType() != win::NODE_ELEMENT)
        continue;
      for (XMLDOMNode child = group.GetFirstChild(); child.IsValid();
           child = child.GetNextSibling()) {
        if (child.GetNodeType() != win::NODE_ELEMENT)
          continue;
        const std::optional<std::string> first = option_nodes::FirstAttribute(child);
        if (first && StringUtility::ToUpper(*first) == wanted) {
          *option = child;
          return true;
        }
      }
    }
  } catch (const win::_com_error&) {
  }
  return false;
}

win::HRESULT OptionsDocument::ReadOptionValue(const XMLDOMNode& option, OptionValue* value) {
  try {
    XMLDOMNode value_node;
    if (!option_nodes::FindChildElement(option, "Value", &value_node))
      return win::E_INVALIDARG;
    const std::string type = TypeOf(option);
    const std::optional<std::string> text = option_nodes::Text(value_node);
    if (!text)
      return win::E_FAIL;
    if (SameName(type, kBoolean))
      *value = option_nodes::LeadingNumber(*text) != 0;
    else if (SameName(type, kInteger))
      *value = option_nodes::LeadingNumber(*text);
    else if (SameName(type, kString))
      *value = *text;
    else
      return win::E_FAIL;
  } catch (const win::_com_error&) {
    return win::E_FAIL;
  }
  return win::S_OK;
}

OptionValue OptionsDocument::GetValue(const std::string& name) const {
  XMLDOMNode option;
  OptionValue value;
  if (!FindOptionElement(name, &option) || ReadOptionValue(option, &value) != win::S_OK)
    return OptionValue();
  return value;
}

win::HRESULT OptionsDocument::WriteOptionValue(const std::string& name,
                                               const std::string& text,
                                               const char* type) {
  XMLDOMNode option;
  if (!FindOptionElement(name, &option))
    return win::E_FAIL;
  try {
    XMLDOMNode value_node;
    if (!option_nodes::FindChildElement(option, "Value", &value_node))
      return win::S_OK;
    if (!SameName(TypeOf(option), type))
      return win::E_INVALIDARG;
    value_node.SetText(ToBstr(text));
  } catch (const win::_com_error&) {
    return win::E_FAIL;
  }
  return win::S_OK;
}

win::HRESULT OptionsDocument::SetStringValue(const std::string& name, const std::string& value) {
  return WriteOptionValue(name, value, kString);
}

win::HRESULT OptionsDocument::SetBoolValue(const std::string& name, bool value) {
  return WriteOptionValue(name, value ? "1" : "0", kBoolean);
}

win::HRESULT OptionsDocument::SetIntValue(const std::string& name, std::int32_t value) {
  return WriteOptionValue(name, std::to_string(value), kInteger);
}

win::HRESULT OptionsDocument::AddOrUpdateOption(const std::string& name,
                                                const OptionValue& value,
                                                const std::string& display_name,
                                                const std::string& group) {
  std::string text;
  const char* type = nullptr;
  if (!TextOf(value, &text, &type))
    return win::E_INVALIDARG;
  if (!document_)
    return win::E_FAIL;
  XMLDOMNode option;
  if (!FindOptionElement(name, &option))
    return AddOption(name, text, type, display_name, group);
  try {
    const std::pair<const char*, std::string> fields[] = {
        {"Value", text}, {"Type", type}, {"DisplayName", display_name}};
    for (const auto& [tag, field_text] : fields) {
      XMLDOMNode field;
      if (option_nodes::FindChildElement(option, tag, &field))
        field.SetText(ToBstr(field_text));
    }
  } catch (const win::_com_error&) {
    return win::E_FAIL;
  }
  return win::S_OK;
}

win::HRESULT OptionsDocument::AddOption(const std::string& name,
                                        const std::string& text,
                                        const char* type,
                                        const std::string& display_name,
                                        const std::string& group) {
  try {
    XMLDOMNode root;
    if (!GetRoot(&root)) {
      const XMLDOMElement created = document_->CreateElement(ToBstr(kRootName));
      document_->AppendChild(created);
      root = created;
    }
    XMLDOMNode group_node;
    for (XMLDOMNode child = root.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
      const std::string child_name = option_nodes::ElementName(child);
      if (!child_name.empty() && SameName(child_name, group)) {
        group_node = child;
        break;
      }
    }
    if (!group_node.IsValid()) {
      group_node = document_->CreateElement(ToBstr(group));
      AppendIndented(*document_, root, group_node, "\n\t");
    }
    const XMLDOMElement option = document_->CreateElement(ToBstr("Option"));
    win::ScopedVariant name_value;
    *name_value.Get() = PathVariant(name);
    option.SetAttribute(ToBstr("Name"), *name_value.Get());
    AppendIndented(*document_, group_node, option, "\n\t\t");
    const std::pair<const char*, std::string> fields[] = {
        {"Value", text}, {"Type", type}, {"DisplayName", display_name}};
    for (const auto& [tag, field_text] : fields) {
      const XMLDOMElement field = document_->CreateElement(ToBstr(tag));
      field.SetText(ToBstr(field_text));
      AppendIndented(*document_, option, field, "\n\t\t\t");
    }
  } catch (const win::_com_error&) {
    return win::E_FAIL;
  }
  return win::S_OK;
}

OptionsIterator OptionsDocument::Begin() const {
  XMLDOMNode root;
  OptionsIterator iterator(GetRoot(&root) ? root : XMLDOMNode());
  iterator.Advance();
  return iterator;
}
