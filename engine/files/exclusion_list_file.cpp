/*
 * Reads exclusion text files and turns their lines into exclusions. The base Run loads the whole
 * text, cuts and trims the lines and passes each to the virtual ProcessLine. The catalog variants
 * collect texts in exclusions_, which their Run hands to the catalog's source list after the last
 * line; without a source list they mark catalog entries directly. The variant for unregistered
 * programs passes its lines to RegisterCommand and uses no catalog.
 */
#include "engine/files/exclusion_list_file.h"

#include <cctype>

#include "engine/accounts/path_commands.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/register_command.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "platform/mfc/stdio_file.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/install_path.h"
#include "shared/paths/registry_path.h"

namespace {

std::string Trim(const std::string& text) {
  // The cast is needed because std::isspace is undefined for negative values, which a plain char
  // above 127 can have.
  const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin]))
    ++begin;
  while (end > begin && is_space(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

// The whole file in text mode (CR LF read as LF); nothing when it cannot be opened.
bool ReadText(const FilePath& path, std::string& text) {
  mfc::CStdioFile file;
  if (!file.Open(path.GetString(),
                 mfc::CFile::modeRead | mfc::CFile::shareDenyNone | mfc::CFile::typeText))
    return false;
  char chunk[4096];
  try {
    // Read returns 0 at the end of the file, which ends the loop; a shorter chunk does not.
    for (win::UINT got; (got = file.Read(chunk, sizeof chunk)) != 0;)
      text.append(chunk, got);
  } catch (const mfc::CFileException&) {
    // What was read before the failure is used.
  }
  return true;
}

// The next line as a 264-byte line buffer takes it: up to and including its LF, or 263 bytes.
std::string NextLine(const std::string& text, std::size_t& position) {
  const std::size_t most = ExclusionListFile::kLineBufferSize - 1;
  std::size_t end = text.find('\n', position);
  end = end == std::string::npos ? text.size() : end + 1;
  // A line of 299 characters and its LF is 300 bytes: the first call returns 263 of them, the next
  // the other 37. As position is below the text's size on entry, each call moves it forward and
  // the loop in Run ends.
  if (end - position > most)
    end = position + most;
  std::string line = text.substr(position, end - position);
  position = end;
  return line;
}

}  // namespace

ExclusionListFile::ExclusionListFile(ExecutorThread* executor, const FilePath& path)
    : executor_(executor), path_(path) {}

ExclusionListFile::~ExclusionListFile() = default;

bool ExclusionListFile::Run(Status& status) {
  FilePath path = path_;
  // An empty path is also put under the install folder.
  if (path.IsEmpty() || path.GetKind() == FilePath::kRelative)
    path = FilePath(FilePath(InstallPath::GetInstance().GetPath()), path.GetString());
  std::string text;
  if (!ReadText(path, text))
    return false;
  // Blank lines are not dropped here: ProcessLine gets them as empty strings.
  for (std::size_t position = 0; position < text.size() && !status.IsCancelled();)
    ProcessLine(Trim(NextLine(text, position)), status);
  return true;
}

template <class CatalogT, class ListT>
CatalogExclusionListFile<CatalogT, ListT>::CatalogExclusionListFile(
    ExecutorThread* executor,
    const FilePath& path,
    const ShareableReferenceCounterPtr<CatalogT>& catalog)
    : ExclusionListFile(executor, path), catalog_(catalog) {
  // list_ is a plain pointer into the catalog, and catalog_ is held beside it. A set list_
  // therefore implies a set catalog_, which the registry variant relies on.
  list_ = catalog_ ? catalog_->GetSourceList() : nullptr;
  if (list_)
    exclusions_ = list_->GetExclusions();
}

template <class CatalogT, class ListT>
CatalogExclusionListFile<CatalogT, ListT>::~CatalogExclusionListFile() = default;

template <class CatalogT, class ListT>
bool CatalogExclusionListFile<CatalogT, ListT>::Run(Status& status) {
  const bool read = ExclusionListFile::Run(status);
  // A cancelled run still counts as read, so the texts gathered up to then are handed over; a file
  // that did not open leaves the list as it was.
  if (read && list_)
    list_->SetExclusions(exclusions_);
  return read;
}

template <class CatalogT, class ListT>
void CatalogExclusionListFile<CatalogT, ListT>::ExcludeInCatalog(const Path& path) {
  if (!catalog_)
    return;
  // Kind 0 is tried first and kind 1 only when that finds nothing, so a container wins over an
  // item of the same path.
  KYVConstIteratorPtr entry = catalog_->Find(path, 0, true, false);
  if (!entry || !entry->IsValid())
    entry = catalog_->Find(path, 1, true, false);
  if (entry && entry->IsValid())
    entry->GetChangeIterator()->SetFlagsOfTree(KYV::kExcluded, true, nullptr);
}

// The template's members are defined in this source file, so other code can link only against the
// instantiations named here.
template class CatalogExclusionListFile<FileCatalog, FileList>;
template class CatalogExclusionListFile<ValueCatalog, ValueList>;

// Without an executor the catalog is null; the lines are then still expanded but change nothing.
FileExclusionListFile::FileExclusionListFile(ExecutorThread* executor, const FilePath& path)
    : CatalogExclusionListFile(
          executor,
          path,
          executor ? executor->GetFileCatalog() : ShareableReferenceCounterPtr<FileCatalog>()) {}

void FileExclusionListFile::ProcessLine(const std::string& line, Status&) {
  const FilePath path = ExpandLine(line);
  // Keeps a line such as "c:" from excluding a whole drive.
  if (path.IsEmpty() || !path.HasRemainder())
    return;
  if (list_)
    exclusions_->Add(path.GetString());
  else
    ExcludeInCatalog(path);
}

FilePath FileExclusionListFile::ExpandLine(const std::string& line) {
  std::string text = Trim(line);
  std::size_t open = text.find('%');
  while (open != std::string::npos) {
    const std::size_t close = text.find('%', open + 1);
    // A lone percent sign starts no macro; the rest of the text stays as it is.
    if (close == std::string::npos)
      break;
    const std::string value =
        GetMacroValue(StringUtility::ToLower(text.substr(open + 1, close - open - 1)));
    // An unknown macro stays in the text and the search goes on behind it. For %windir%\temp with
    // the value c:\windows, characters 0 to 7 are replaced and next becomes 10, just behind the
    // value, so percent signs inside a value are not expanded again.
    std::size_t next = close + 1;
    if (!value.empty()) {
      text.replace(open, close - open + 1, value);
      next = open + value.size();
    }
    open = text.find('%', next);
  }
  return FilePath(StringUtility::ToLower(text));
}

std::string FileExclusionListFile::GetMacroValue(const std::string& lower_name) {
  // The name arrives lower-cased, so %WinDir% matches as well. A command that fails gives an empty
  // text, which leaves the macro unreplaced.
  if (lower_name == "windir") {
    WindowsPathCommand command(GetExecutor(), true);
    return command.Execute() ? command.GetResult() : std::string();
  }
  if (lower_name == "sysdir") {
    SystemPathCommand command(GetExecutor(), true);
    return command.Execute() ? command.GetResult() : std::string();
  }
  return std::string();
}

RegistryExclusionListfile::RegistryExclusionListfile(ExecutorThread* executor, const FilePath& path)
    : CatalogExclusionListFile(
          executor,
          path,
          executor ? executor->GetValueCatalog() : ShareableReferenceCounterPtr<ValueCatalog>()) {}

void RegistryExclusionListfile::ProcessLine(const std::string& line, Status&) {
  const RegistryPath path(line);
  const std::string lower = StringUtility::ToLower(path.GetString());
  if (!list_) {
    ExcludeInCatalog(ValuePath(lower));
    return;
  }
  // A path of one component has no parent to split off: its root becomes the entry's name,
  // directly under the empty path.
  const bool single = !path.HasRemainder();
  const ValuePath parent = single ? ValuePath() : ValuePath(path.GetParent());
  const std::string name = single ? path.GetRoot() : path.GetLastComponent();
  // Change works on the catalog itself, so the entry is marked now, while the text added below is
  // for the source list.
  KYVChangeIteratorPtr entry = catalog_->Change(parent, ValueKYV(name, KYV::kPresent));
  if (entry && entry->IsValid())
    entry->SetFlagsOfTree(KYV::kExcluded, true, nullptr);
  exclusions_->Add(lower);
}

NonRegisterFilesExclusionList::NonRegisterFilesExclusionList(ExecutorThread* executor,
                                                             const FilePath& path)
    : ExclusionListFile(executor, path) {}

void NonRegisterFilesExclusionList::ProcessLine(const std::string& line, Status& status) {
  status.SetStatusText(line);
  RegisterCommand::AddNonRegisterFile(line);
}
