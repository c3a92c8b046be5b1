/*
 * Records one settings option by its path, together with an undone and a selected flag. Executing
 * it changes nothing, and undoing it sets the undone flag. The binary archive carries the path and
 * the undone flag, whereas the XML form carries the path and the selected flag, so neither form
 * alone restores both.
 */
#include "engine/settings/option_command.h"

#include "platform/mfc/archive.h"
#include "shared/xml/xml_archive.h"

// The last argument is the schema number that MFC stores with the class; objects stored under a
// different number are refused when read.
IMPLEMENT_SERIAL(OptionCommand, ExecutorCommand, 6)

OptionCommand::OptionCommand() = default;

OptionCommand::OptionCommand(ExecutorThread* executor, const std::string& path)
    : ExecutorCommand(executor, !path.empty()), path_(path) {}

bool OptionCommand::Execute() {
  return true;
}

void OptionCommand::Undo() {
  MarkUndone();
}

void OptionCommand::MarkUndone() {
  // Serialize stores this flag, so setting it while counting would record an undo that has not
  // happened.
  if (!IsCounting())
    undone_ = true;
}

bool OptionCommand::IsCountedOnly() const {
  return true;
}

void OptionCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsStoring()) {
    archive.Flush();
    archive << path_.GetString() << static_cast<win::LONG>(undone_ ? 1 : 0);
    archive.Flush();
    return;
  }
  std::string path;
  win::LONG undone = 0;
  archive >> path >> undone;
  path_ = SettingsPath(path);
  undone_ = undone != 0;
}

void OptionCommand::WriteXML(XMLArchive& archive) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag("Name") << GetItemName();
    archive << XMLArchive::Tag("Selected") << selected_;
    archive << XMLArchive::Tag("Path") << path_.GetString();
    return;
  }
  std::string name;
  std::string path;
  // The name is read just to move past its element; GetItemName derives it from the path.
  archive >> XMLArchive::Tag("Name") >> name;
  archive >> XMLArchive::Tag("Selected") >> selected_;
  archive >> XMLArchive::Tag("Path") >> path;
  path_ = SettingsPath(path);
}

std::unique_ptr<OptionCommand> OptionCommand::Clone() const {
  return std::make_unique<OptionCommand>(*this);
}

std::string OptionCommand::GetItemName() const {
  return path_.HasRemainder() ? path_.GetLastComponent() : path_.GetString();
}

std::string OptionCommand::GetParentPath() const {
  // For "Mail\Rules\Spam" the item name is "Spam" and the parent path "Mail\Rules"; for "Mail"
  // alone the parent path is empty.
  return path_.HasRemainder() ? path_.GetParent().GetString() : std::string();
}

bool OptionCommand::IsSamePath(const OptionCommand& other) const {
  return path_.GetString() == other.path_.GetString();
}
