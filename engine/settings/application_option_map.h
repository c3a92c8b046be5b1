// The application options of a template: for an application named by its path, which of its
// parts a migration takes (bit 0x1 its program, 0x2 its settings, 0x4 its documents). Kept by
// path without regard to case; the settings-tree manager holds the map of the loaded templates.
#ifndef ENGINE_SETTINGS_APPLICATION_OPTION_MAP_H_
#define ENGINE_SETTINGS_APPLICATION_OPTION_MAP_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "shared/memory/reference_counter.h"

namespace mfc {
class CArchive;
}  // namespace mfc

class ApplicationOptionObject {
 public:
  explicit ApplicationOptionObject(std::string text = std::string(), std::uint32_t flags = 0)
      : text_(std::move(text)), flags_(flags) {}

  const std::string& GetText() const { return text_; }
  std::uint32_t GetFlags() const { return flags_; }
  void AddFlags(std::uint32_t flags) { flags_ |= flags; }
  // A path, and flags within 0 to 7.
  bool IsValid() const { return !text_.empty() && flags_ <= 7; }

  // "AOO0", the text, the flags. Reading another tag throws CArchiveException badSchema before
  // anything else is read.
  void Serialize(mfc::CArchive& archive);

 private:
  std::string text_;
  std::uint32_t flags_;
};

class ApplicationOptionMap : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  using Entries = std::map<std::string, ApplicationOptionObject>;

  // Keyed by the lower-cased text: an entry of a known key ORs its flags into the held one,
  // which keeps its own text.
  void Add(const ApplicationOptionObject& option);
  void Merge(const ApplicationOptionMap& other);
  // The entry of the text, or null.
  const ApplicationOptionObject* Find(const std::string& text) const;
  std::size_t GetCount() const { return entries_.size(); }
  const Entries& GetEntries() const { return entries_; }

  // "AOM0", the count and the entries in key order. Reading another tag throws
  // CArchiveException badSchema; otherwise the map is emptied and each entry read is added.
  virtual void Serialize(mfc::CArchive& archive);

 private:
  Entries entries_;
};

using ApplicationOptionMapPtr = ShareableReferenceCounterPtr<ApplicationOptionMap>;

#endif  // ENGINE_SETTINGS_APPLICATION_OPTION_MAP_H_
