// AccountProfileObject: the value of one node of the account profile tree: a user profile of
// the source machine, or a group the profiles are shown under. Travels as the "APOb" archive
// record and as the XML of the wizard's user tree.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_OBJECT_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_OBJECT_H_

#include <cstdint>
#include <string>

class IconFormatParameterInfo;
class XMLArchive;
namespace mfc {
class CArchive;
}

class AccountProfileObject {
 public:
  enum Kind : std::int32_t {
    TreeRoot = 0,
    Profile = 1,
    Container = 2,
    Group = 3,
    OrphanProfile = 4,
    AllProfiles = 5,
    OrphanGroup = 6,
  };
  enum State : std::int32_t { Selected = 0, Unselected = 1, PartlySelected = 2, Unavailable = 3 };
  enum SpecialAccount : std::int32_t { NotSpecial = 0, Administrator = 1, DefaultUser = 2 };
  enum GroupName {
    kAllProfilesName,
    kDomainProfilesName,
    kLocalProfilesName,
    kSpecialProfilesName
  };

  // Flag bit that a merge never copies.
  static constexpr std::uint8_t kUnmergedFlag = 0x02;

  // Named "Administrator" or "Default User" for those special accounts, else unnamed.
  explicit AccountProfileObject(SpecialAccount special = NotSpecial,
                                Kind kind = TreeRoot,
                                State state = Unselected);
  AccountProfileObject(std::string name,
                       std::string domain,
                       std::string sid,
                       Kind kind,
                       State state);
  AccountProfileObject(const AccountProfileObject&) = default;
  AccountProfileObject& operator=(const AccountProfileObject&) = default;
  virtual ~AccountProfileObject() = default;

  // The XML of the wizard's user tree: "Name", "Selected", the icon, "Domain", "SID",
  // "Orphan". Reading keeps the kind and special mark; an element other than "SubTree" after
  // the object is refused.
  virtual void Serialize(XMLArchive& archive, const IconFormatParameterInfo* icons);
  // "APOb" version 1; versions 0 and 1 are read.
  void Write(mfc::CArchive& archive) const;
  void Read(mfc::CArchive& archive);

  static const std::string& GetGroupName(GroupName group);
  static const char* GetSpecialName(SpecialAccount special);

  bool IsValid() const;
  bool IsContainer() const;
  bool IsOrphan() const { return kind_ == OrphanProfile; }
  bool IsOrphanGroup() const { return kind_ == OrphanGroup; }
  // One of the fixed group names, without regard to case.
  bool IsGroupName() const;
  // The name, followed by " (?)" for an orphan profile.
  std::string GetDisplayName() const;

  // Takes the other's domain and SID where this object has none, and its flags but 0x02.
  void MergeFrom(const AccountProfileObject& other);
  bool HasFlags(std::uint8_t mask) const { return (flags_ & mask) != 0; }
  void SetFlags(std::uint8_t mask, bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | mask : flags_ & ~mask);
  }

  // Names compared upper-cased: negative, 0 or positive.
  int Compare(const AccountProfileObject& other) const;
  bool IsEqual(const AccountProfileObject& other) const { return Compare(other) == 0; }
  bool IsLess(const AccountProfileObject& other) const { return Compare(other) < 0; }
  bool IsGreater(const AccountProfileObject& other) const { return Compare(other) > 0; }

  Kind GetKind() const { return kind_; }
  void SetKind(Kind kind) { kind_ = kind; }
  State GetState() const { return state_; }
  void SetState(State state) { state_ = state; }
  SpecialAccount GetSpecial() const { return special_; }
  std::int32_t GetIcon() const { return icon_; }
  void SetIcon(std::int32_t icon) { icon_ = icon; }
  std::uint8_t GetFlags() const { return flags_; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetDomain() const { return domain_; }
  void SetDomain(const std::string& domain) { domain_ = domain; }
  const std::string& GetSID() const { return sid_; }
  void SetSID(const std::string& sid) { sid_ = sid; }

 private:
  Kind kind_ = TreeRoot;
  State state_ = Unselected;
  SpecialAccount special_ = NotSpecial;
  std::int32_t icon_ = -1;
  std::uint8_t flags_ = 0;
  std::string name_;
  std::string domain_;
  std::string sid_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_OBJECT_H_
