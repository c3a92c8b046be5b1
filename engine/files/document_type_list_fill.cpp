// Reading a machine's file associations into a DocumentTypeList.
#include <algorithm>

#include "engine/files/document_type_list.h"
#include "engine/storage/database_registry_key.h"
#include "engine/storage/database_registry_key_iterator.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_value.h"
#include "shared/process/status.h"

namespace {

// Query values and enumerate subkeys.
constexpr win::REGSAM kEnumerateAccess = 9;
// Query, set, create subkey, enumerate, notify and delete rights.
constexpr win::REGSAM kExtensionAccess = 0x1001F;
constexpr win::REGSAM kQueryAccess = 1;
constexpr char kDefaultFolderTypeName[] = "Folder";
constexpr char kDefaultVerb[] = "open";
// Upper case, because the command line is upper-cased before this text is looked for; that makes
// the search independent of case.
constexpr char kProgramExtension[] = ".EXE";

// The text of the key's default value; false when the key does not open or has no such value.
bool ReadDefault(DatabaseRegistryKey& key, std::string* text) {
  // A key that is already open is used with the access it has; only a closed one is opened here,
  // for querying.
  if (!key.IsOpen() && !key.Open(kQueryAccess))
    return false;
  const DatabaseRegistryKey::ValueIterator value = key.FindValue(std::string());
  if (!value.IsValid())
    return false;
  *text = value->GetString();
  return true;
}

}  // namespace

void DocumentTypeList::Fill(Status* status, const DatabaseAccessClient* client) {
  // Holds the private status for the whole call, so the raw pointer taken from it stays valid
  // until the function returns.
  StatusPtr private_status;
  if (!status) {
    private_status = new Status(0, 100);
    status = private_status.get();
  }
  DatabaseRegistryKey root(win::HKEY_CLASSES_ROOT, kEnumerateAccess, client);
  // One step for each subkey of the root. The loop also increments for names that are not
  // extensions, so that the steps match this count.
  status->SetRange(0, static_cast<std::int32_t>(root.GetSubKeyCount()));
  for (auto sub_key = root.BeginSubKeys(); sub_key.IsValid() && !status->IsCancelled(); ++sub_key) {
    const std::string extension = sub_key->GetName();
    std::string class_name;
    // The tests run left to right, so a subkey is opened only when its name starts with a dot. Its
    // default value names the class key.
    if (!extension.empty() && extension.front() == '.' && sub_key->Open(kExtensionAccess) &&
        ReadDefault(*sub_key, &class_name)) {
      DatabaseRegistryKey class_key(root, class_name, client);
      std::string description;
      // A class without a description adds neither a type nor an application for the extension.
      if (ReadDefault(class_key, &description) && !description.empty()) {
        status->SetStatusText(extension + " \"" + description + "\"");
        AddDocumentType(description, extension);
        AddApplicationOfType(class_key, extension, client);
      }
    }
    status->IncrementStatus();
  }
  // The folder type goes in with an empty extension, after a cancelled loop as well.
  AddDocumentType(GetFolderTypeName(client), std::string());
  status->SetFinished(true);
}

void DocumentTypeList::AddApplicationOfType(const DatabaseRegistryKey& class_key,
                                            const std::string& extension,
                                            const DatabaseAccessClient* client) {
  DatabaseRegistryKey shell(class_key, "shell", client);
  if (!shell.Open(kQueryAccess))
    return;
  std::string verb;
  // The shell key's default value names the verb; without one, "open" leads to shell\open\command.
  if (!ReadDefault(shell, &verb) || verb.empty())
    verb = kDefaultVerb;
  DatabaseRegistryKey command(shell, verb + "\\command", client);
  std::string command_line;
  if (ReadDefault(command, &command_line) && !command_line.empty())
    AddApplicationFromCommand(command_line, extension);
}

void DocumentTypeList::AddApplicationFromCommand(const std::string& command_line,
                                                 const std::string& extension) {
  std::string program = StringUtility::ToUpper(command_line);
  const std::size_t found = program.find(kProgramExtension);
  if (found == std::string::npos)
    return;
  // sizeof counts the terminator, so 4 characters are kept from the match on: "C:\Apps\Edit.exe"
  // "%1" becomes "C:\APPS\EDIT.EXE, then loses its quotes and yields EDIT.EXE.
  program.erase(found + sizeof kProgramExtension - 1);
  program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
  // name.
  AddApplication(program.substr(program.find_last_of('\\') + 1), extension);
}

std::string DocumentTypeList::GetFolderTypeName(const DatabaseAccessClient* client) {
  // Looked up once, with the client of the first call; later calls get the same text whatever
  // client they pass.
  static const std::string name = [client] {
    DatabaseRegistryKey folder(std::string("HKEY_CLASSES_ROOT\\") + kDefaultFolderTypeName, client);
    std::string description;
    if (ReadDefault(folder, &description) && !description.empty())
      return description;
    return std::string(kDefaultFolderTypeName);
  }();
  return name;
}
