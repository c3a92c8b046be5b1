// The groups a source account belongs to, kept with its profile mapping so that an account
// created on the destination joins the same groups (and leaves them again on undo). Travels as
// the "GrpL" record of "GrpE" records.
#ifndef ENGINE_ACCOUNTS_GROUP_INFORMATION_LIST_H_
#define ENGINE_ACCOUNTS_GROUP_INFORMATION_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

namespace mfc {
class CArchive;
}

class GroupInformationEntry {
 public:
  GroupInformationEntry() = default;
  GroupInformationEntry(std::string name, std::string domain, std::int32_t type);
  virtual ~GroupInformationEntry() = default;
  GroupInformationEntry(const GroupInformationEntry&) = default;
  GroupInformationEntry& operator=(const GroupInformationEntry&) = default;

  virtual void Serialize(mfc::CArchive& archive);

  const std::string& GetName() const { return name_; }
  const std::string& GetDomain() const { return domain_; }
  // The type the security-identifier server gives the group.
  std::int32_t GetType() const { return type_; }
  // Set when this migration put the destination account into the group.
  bool IsAdded() const { return added_; }
  void SetAdded(bool added) { added_ = added; }

  bool operator==(const GroupInformationEntry&) const = default;

 private:
  std::string name_;
  std::string domain_;
  std::int32_t type_ = 0;
  bool added_ = false;
};

class GroupInformationList {
 public:
  using Entries = std::vector<GroupInformationEntry>;

  // The most entries a "GrpL" record may hold: a damaged count is refused, not followed.
  static constexpr std::int32_t kMostEntries = 4096;

  virtual ~GroupInformationList() = default;

  // Reading empties the list first.
  virtual void Serialize(mfc::CArchive& archive);

  void Add(const GroupInformationEntry& entry) { entries_.push_back(entry); }
  bool IsEmpty() const { return entries_.empty(); }
  Entries& GetEntries() { return entries_; }
  const Entries& GetEntries() const { return entries_; }

  bool operator==(const GroupInformationList&) const = default;

 private:
  Entries entries_;
};

#endif  // ENGINE_ACCOUNTS_GROUP_INFORMATION_LIST_H_
