/*
 * Turns event log entries into response elements. The constructor opens the log, before any
 * request is read, and storing pulls the entries from the reader one by one, so the log is never
 * held here as a whole list.
 */
#include "engine/request/validation/events_parameter_info.h"

#include <algorithm>

#include "engine/kyvfile/kyv_image_list.h"
#include "shared/logs/event_log_reader.h"
#include "shared/logs/log_strings.h"
#include "shared/xml/xml_archive.h"

namespace {

// The information level; the log's levels above it are information too.
constexpr int kInformationLevel = 2;

}  // namespace

EventsParameterInfo::EventsParameterInfo(const std::string& path, std::uint64_t offset)
    : path_(path), reader_(std::make_unique<EventLogReader>()) {
  reader_->Open(path_, offset);
}

EventsParameterInfo::~EventsParameterInfo() = default;

void EventsParameterInfo::Serialize(XMLArchive& archive) {
  ListParameterInfo::Serialize(archive);
  if (archive.IsLoading())
    return;
  XMLArchive::KeepSameNamed keep(archive);
  // A time stamp is recognised by its context, which equals this loaded text.
  const std::string time_stamp = LoadLogText(kDateTimeStamp);
  int number = 0;
  while (reader_->Next()) {
    const EventLogEntry& entry = reader_->GetEntry();
    // Skipped before the number is raised and the element opened, so a stamp leaves neither a gap
    // nor an empty "Event".
    if (entry.context == time_stamp)
      continue;
    // Levels are forced into 0 to 2: 5 becomes 2 and -1 becomes 0, and both the icon and the word
    // use the result.
    const int level = std::clamp(entry.level, 0, kInformationLevel);
    XMLArchive::ElementScope event(archive, "Event");
    archive << XMLArchive::Tag("Name") << ++number;
    if (KYVImageList* images = GetImageList())
      WriteIconElement(archive, *this, images->MapIconIndex(level));
    archive << XMLArchive::Tag("Type") << LevelWord(level);
    archive << XMLArchive::Tag("Path") << entry.context;
    archive << XMLArchive::Tag("Message") << entry.text;
  }
}
