// OptionsDocument: the options file ("VRNLOptions.xml" unless named otherwise) as an XML
// document of groups and options, found beside the program, in the documents folder or in the
// temporary folder, read and written by option name, saved whole.
#ifndef SERVERS_OPTIONS_OPTIONS_DOCUMENT_H_
#define SERVERS_OPTIONS_OPTIONS_DOCUMENT_H_

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "servers/options/option_value.h"

class OptionsIterator;
class XMLDOMDocument;
class XMLDOMNode;

class OptionsDocument {
 public:
  // Type names of the file's `Type` element.
  static constexpr const char* kBoolean = "BOOLEAN";
  static constexpr const char* kString = "STRING";
  static constexpr const char* kInteger = "INTEGER";

  // A document bound to the file `name` leads to, or to a new file there that exists on disk
  // only once saved; an empty document bound to nothing when no place can hold it.
  static std::unique_ptr<OptionsDocument> Open(const std::string& name);
  // An empty document bound to no file; it never saves itself.
  static std::unique_ptr<OptionsDocument> CreateInMemory();
  OptionsDocument(const OptionsDocument&) = delete;
  OptionsDocument& operator=(const OptionsDocument&) = delete;
  // Saves a bound document whose auto-save flag is on.
  ~OptionsDocument();

  // False when the XML parser object could not be created; such a document holds nothing.
  bool HasParser() const;
  // True when a file was found but could not be parsed (it is left as it is, and not bound).
  bool FileUnreadable() const { return file_unreadable_; }

  // The option element whose first attribute names `name` (compared in upper case).
  bool FindOptionElement(const std::string& name, XMLDOMNode* option) const;
  // S_OK; E_INVALIDARG without a `Value` element; E_FAIL for an unknown type.
  static win::HRESULT ReadOptionValue(const XMLDOMNode& option, OptionValue* value);
  // Empty when the option is missing or unreadable.
  OptionValue GetValue(const std::string& name) const;

  // E_FAIL for a missing option; S_OK and no change without a `Value` element; E_INVALIDARG
  // when the option's type is another.
  win::HRESULT WriteOptionValue(const std::string& name, const std::string& text, const char* type);
  win::HRESULT SetStringValue(const std::string& name, const std::string& value);
  win::HRESULT SetBoolValue(const std::string& name, bool value);
  win::HRESULT SetIntValue(const std::string& name, std::int32_t value);
  // Replaces the texts of an existing option, or adds it (and its group) with the texts
  // indented as the file lays them out. E_INVALIDARG for an empty value.
  win::HRESULT AddOrUpdateOption(const std::string& name,
                                 const OptionValue& value,
                                 const std::string& display_name,
                                 const std::string& group);

  // Writes the document to the path in use, or to the documents or temporary folder when the
  // file there cannot be replaced. The new contents replace the old file only once written.
  bool Save();

  bool IsAutoSaving() const { return auto_save_; }
  void SetAutoSaving(bool auto_save) { auto_save_ = auto_save; }
  bool IsBound() const { return bound_; }
  bool WasCreated() const { return created_; }
  const std::string& GetPathInUse() const { return path_in_use_; }
  win::DWORD GetLastError() const { return last_error_; }

  // An iterator standing on the first option entry (or at the end).
  OptionsIterator Begin() const;
  // The root element; false when the document has none.
  bool GetRoot(XMLDOMNode* root) const;

 private:
  OptionsDocument();

  void FindOrCreateFile(const std::string& name);
  bool CreateFileFromTemplate(const std::string& path);
  bool Load(const std::string& path);
  // The place a save goes to: the path in use, else the documents or temporary folder.
  bool ChooseSavePlace();
  bool WriteFile();
  win::HRESULT AddOption(const std::string& name,
                         const std::string& text,
                         const char* type,
                         const std::string& display_name,
                         const std::string& group);

  std::unique_ptr<XMLDOMDocument> document_;
  win::DWORD last_error_ = 0;
  bool bound_ = false;
  bool created_ = false;
  bool auto_save_ = false;
  bool file_unreadable_ = false;
  std::string given_name_;
  std::string path_in_use_;
};

#endif  // SERVERS_OPTIONS_OPTIONS_DOCUMENT_H_
