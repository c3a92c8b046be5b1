/*
 * Gives a SID its names, kind, groups and members. An identifier is a bare pointer to an entry of
 * SidCache, so what one identifier loads or sets shows in the others that share the entry, and
 * entries must stay in place while identifiers refer to them. The getters fill the entry on
 * demand: names and kind come from LookupNames, and LoadGroups and LoadMembers need the kind first
 * to decide whether to ask Windows. One lock guards the entries; methods holding it call others
 * that take it again, so it must admit its owning thread repeatedly.
 */
#include "servers/security_lib/security_identifier.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "platform/win/sid.h"
#include "servers/security_lib/account_server.h"
#include "servers/security_lib/well_known_identifiers.h"

namespace {

// Sizes for the first try: a lookup that needs more is repeated with the sizes Windows reports.
constexpr win::DWORD kNameCharacters = 257;
constexpr win::DWORD kDomainCharacters = 16;
constexpr std::size_t kMaxSetFromAuthority = 8;

const ExclusiveAccess& CacheLock() {
  return SidCache::Instance().Lock();
}

// The leading decimal digits of `token` when it starts with one and they fit `max`.
std::optional<unsigned long long> LeadingNumber(const std::string& token, unsigned long long max) {
  if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0])))
    return std::nullopt;
  unsigned long long value = 0;
  for (char c : token) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long run of digits is refused before `value` can overflow.
    // With `max` 255, "300" goes 3, 30, 300 and yields nothing.
    if (value > max)
      return std::nullopt;
  }
  return value;
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The text before the last "-"; nothing when there is none.
std::optional<std::string> Prefix(const std::string& text) {
  auto dash = text.rfind('-');
  if (dash == std::string::npos)
    return std::nullopt;
  return text.substr(0, dash);
}

}  // namespace

SecurityIdentifier::SecurityIdentifier(const void* sid) {
  SetSid(sid);
}

SecurityIdentifier::SecurityIdentifier(const std::string& text) : SecurityIdentifier(Parse(text)) {}

bool SecurityIdentifier::operator==(const SecurityIdentifier& other) const {
  // Comparing pointers is enough as long as the cache keeps one entry per SID.
  return entry_ == other.entry_;
}

bool SecurityIdentifier::operator!=(const SecurityIdentifier& other) const {
  return !(*this == other);
}

bool SecurityIdentifier::IsValid() const {
  return entry_ != nullptr;
}

const win::BYTE* SecurityIdentifier::GetSid() const {
  return entry_ ? entry_->sid.data() : nullptr;
}

bool SecurityIdentifier::IsMemberOf(const SecurityIdentifier& group, bool through_members) const {
  if (group.GetKind() == AccountKind::kUniversalGroup)
    return true;
  if (*this == group)
    return true;
  if (group.GetKind() != AccountKind::kGroup)
    return false;
  // The two searches are alternatives, not stages: with `through_members` the group's member list
  // decides alone. That list holds direct members, whereas an account's own list also includes
  // groups it belongs to through other groups, so the two ways can answer differently.
  if (through_members) {
    for (int i = 0;; ++i) {
      SecurityIdentifier member = group.GetMember(i);
      if (!member.IsValid())
        return false;
      if (member == *this)
        return true;
    }
  }
  if (GetKind() == AccountKind::kAccount) {
    for (int i = 0;; ++i) {
      SecurityIdentifier own = GetGroup(i);
      if (!own.IsValid())
        return false;
      if (own == group)
        return true;
    }
  }
  return false;
}

SecurityIdentifier SecurityIdentifier::GetGroup(int index) const {
  if (!entry_)
    return SecurityIdentifier();
  AutoExclusiveAccess hold(CacheLock());
  // The const_cast serves to fill the shared entry; this identifier's own pointer stays the same.
  // The index is checked after the load, when the size of the list is known.
  const_cast<SecurityIdentifier*>(this)->LoadGroups(false);
  if (index < 0 || static_cast<std::size_t>(index) >= entry_->groups.size())
    return SecurityIdentifier();
  return SecurityIdentifier(entry_->groups[static_cast<std::size_t>(index)]);
}

SecurityIdentifier SecurityIdentifier::GetMember(int index) const {
  if (!entry_)
    return SecurityIdentifier();
  AutoExclusiveAccess hold(CacheLock());
  const_cast<SecurityIdentifier*>(this)->LoadMembers(false);
  if (index < 0 || static_cast<std::size_t>(index) >= entry_->members.size())
    return SecurityIdentifier();
  return SecurityIdentifier(entry_->members[static_cast<std::size_t>(index)]);
}

void SecurityIdentifier::SetDomain(const std::string& domain) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  entry_->domain = domain;
}

std::string SecurityIdentifier::GetDomain() const {
  if (!entry_)
    return {};
  AutoExclusiveAccess hold(CacheLock());
  if (entry_->domain.empty() && entry_->kind != AccountKind::kUniversalGroup)
    const_cast<SecurityIdentifier*>(this)->LookupNames(false);
  return entry_->domain;
}

void SecurityIdentifier::SetName(const std::string& name) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  entry_->name = name;
}

std::string SecurityIdentifier::GetName() const {
  if (!entry_)
    return {};
  AutoExclusiveAccess hold(CacheLock());
  if (entry_->name.empty())
    const_cast<SecurityIdentifier*>(this)->LookupNames(false);
  return entry_->name;
}

win::DWORD SecurityIdentifier::GetLength() const {
  return entry_ ? static_cast<win::DWORD>(entry_->sid.size()) : 0;
}

void SecurityIdentifier::SetKindRaw(AccountKind kind) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  entry_->kind = kind;
}

AccountKind SecurityIdentifier::GetKind() const {
  if (!entry_)
    return AccountKind::kNotLookedUp;
  AutoExclusiveAccess hold(CacheLock());
  // An entry found unresolvable is no longer kNotLookedUp, so its kind is answered from here on
  // without another lookup.
  if (entry_->kind == AccountKind::kNotLookedUp)
    const_cast<SecurityIdentifier*>(this)->LookupNames(false);
  return entry_->kind;
}

void SecurityIdentifier::SetSid(const void* sid) {
  entry_ = sid ? SidCache::Instance().FindOrAdd(sid) : nullptr;
}

void SecurityIdentifier::Refresh() {
  ClearNames();
  ClearGroups();
  ClearMembers();
}

void SecurityIdentifier::ClearNames() {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  // SetKind has no case that yields a universal group, so a cleared one could not be restored by a
  // lookup. An unresolvable entry keeps its kind too, and GetKind goes on answering without asking
  // Windows.
  if (entry_->kind == AccountKind::kUniversalGroup || entry_->kind == AccountKind::kUnresolvable)
    return;
  entry_->name.clear();
  entry_->domain.clear();
  entry_->kind = AccountKind::kNotLookedUp;
}

void SecurityIdentifier::ClearGroups() {
  SetGroups({}, 0);
}

void SecurityIdentifier::ClearMembers() {
  SetMembers({}, 0);
}

bool SecurityIdentifier::LookupByName(const std::string& name, const std::string& domain) {
  std::string account = name;
  std::string account_domain = domain;
  // "BUILTIN\Users" splits into domain "BUILTIN" and account "Users", whatever `domain` says; the
  // first backslash counts.
  if (auto slash = name.find('\\'); slash != std::string::npos) {
    account_domain = name.substr(0, slash);
    account = name.substr(slash + 1);
  }
  AutoExclusiveAccess hold(CacheLock());
  // The lock is held from this search until the entry is filled, so a getter on another thread
  // cannot see a name without its domain.
  if (SidCacheEntry* known = SidCache::Instance().FindByName(account, account_domain)) {
    entry_ = known;
    return true;
  }
  std::string qualified = JoinAccountName(account_domain, account);
  std::vector<win::BYTE> sid(win::SECURITY_MAX_SID_SIZE);
  std::string found_domain(kDomainCharacters, '\0');
  win::DWORD sid_size = static_cast<win::DWORD>(sid.size());
  win::DWORD domain_size = kDomainCharacters;
  win::SID_NAME_USE use{};
  bool found = win::LookupAccountName(nullptr, qualified.c_str(), sid.data(), &sid_size,
                                      found_domain.data(), &domain_size, &use);
  if (!found && win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER) {
    // A domain whose name is longer than the first buffer: once more, with the sizes asked for.
    sid.resize(std::max<std::size_t>(sid_size, sid.size()));
    // Taking the larger size keeps a buffer from shrinking when the size reported for it is
    // smaller than what it has. If a domain needs 20 characters, this one grows from 16 to 20
    // while `sid` keeps its size.
    found_domain.assign(std::max<std::size_t>(domain_size, found_domain.size()), '\0');
    sid_size = static_cast<win::DWORD>(sid.size());
    domain_size = static_cast<win::DWORD>(found_domain.size());
    found = win::LookupAccountName(nullptr, qualified.c_str(), sid.data(), &sid_size,
                                   found_domain.data(), &domain_size, &use);
  }
  if (!found) {
    // A failed search also drops the SID held before, so the identifier does not go on naming
    // another account.
    entry_ = nullptr;
    return false;
  }
  SetSid(sid.data());
  if (!entry_)
    return false;
  entry_->name = account;
  // c_str() ends at the terminator, which drops the zeros that fill the rest of the buffer.
  entry_->domain = found_domain.c_str();
  SetKind(use);
  return true;
}

bool SecurityIdentifier::SetAccountDomainRid(win::DWORD rid) {
  win::BYTE* buffer = nullptr;
  if (win::NetUserModalsGet(nullptr, 2, &buffer) != win::NERR_Success)
    return false;
  auto* modals = reinterpret_cast<win::USER_MODALS_INFO_2*>(buffer);
  win::PSID domain = modals->usrmod2_domain_id;
  win::BYTE count = *win::GetSidSubAuthorityCount(domain);
  // A SID holds at most 15 sub-authorities, so the domain must leave room for one more. A domain
  // S-1-5-21-1-2-3 has count 4; with rid 500 the new SID has count 5 and the rid at index 4:
  // S-1-5-21-1-2-3-500. Without room, the identifier keeps its former SID.
  bool made = count < win::SID_MAX_SUB_AUTHORITIES;
  if (made) {
    alignas(win::DWORD) win::BYTE sid[win::SECURITY_MAX_SID_SIZE] = {};
    win::InitializeSid(sid, win::GetSidIdentifierAuthority(domain),
                       static_cast<win::BYTE>(count + 1));
    for (win::BYTE i = 0; i < count; ++i)
      *win::GetSidSubAuthority(sid, i) = *win::GetSidSubAuthority(domain, i);
    *win::GetSidSubAuthority(sid, count) = rid;
    SetSid(sid);
  }
  // Freed after the last use of `domain`, which points into this buffer.
  win::NetApiBufferFree(buffer);
  return made;
}

bool SecurityIdentifier::SetFromAuthority(const win::BYTE (&authority)[6],
                                          const std::vector<long long>& subs) {
  win::DWORD values[kMaxSetFromAuthority] = {};
  win::BYTE count = 0;
  for (long long sub : subs) {
    // The values are long long so that -1 can end the list while 4294967295, a legal
    // sub-authority, is still told apart from it. From the ninth on, values are ignored.
    if (sub == -1 || count == kMaxSetFromAuthority)
      break;
    values[count++] = static_cast<win::DWORD>(sub);
  }
  win::SID_IDENTIFIER_AUTHORITY identifier_authority;
  std::memcpy(identifier_authority.Value, authority, sizeof(authority));
  win::PSID sid = nullptr;
  // The function wants eight values whatever the count; those past `count` are zeros from the
  // initialiser and play no part.
  if (!win::AllocateAndInitializeSid(&identifier_authority, count, values[0], values[1], values[2],
                                     values[3], values[4], values[5], values[6], values[7], &sid))
    return false;
  SetSid(sid);
  win::FreeSid(sid);
  return true;
}

void SecurityIdentifier::LoadAll(bool force) {
  // Names come first because they settle the kind, and the kind decides the rest: an account then
  // reads its groups, a group its members, and the other of the two calls returns without loading.
  LookupNames(force);
  LoadGroups(force);
  LoadMembers(force);
}

void SecurityIdentifier::LookupNames(bool force) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  // The entry counts as read when name and kind are there and, except for a universal group, a
  // domain too. A name given by SetName does not stop the lookup while the kind is unknown.
  if (!force && !entry_->name.empty() && entry_->kind != AccountKind::kNotLookedUp &&
      (entry_->kind == AccountKind::kUniversalGroup || !entry_->domain.empty()))
    return;
  std::string name(kNameCharacters, '\0');
  std::string domain(kDomainCharacters, '\0');
  win::DWORD name_size = kNameCharacters;
  win::DWORD domain_size = kDomainCharacters;
  win::SID_NAME_USE use{};
  bool found = win::LookupAccountSid(nullptr, entry_->sid.data(), name.data(), &name_size,
                                     domain.data(), &domain_size, &use);
  if (!found && win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER) {
    // Long names or domains: once more, with the sizes asked for.
    name.assign(std::max<std::size_t>(name_size, name.size()), '\0');
    domain.assign(std::max<std::size_t>(domain_size, domain.size()), '\0');
    name_size = static_cast<win::DWORD>(name.size());
    domain_size = static_cast<win::DWORD>(domain.size());
    found = win::LookupAccountSid(nullptr, entry_->sid.data(), name.data(), &name_size,
                                  domain.data(), &domain_size, &use);
  }
  if (!found) {
    entry_->kind = AccountKind::kUnresolvable;
    return;
  }
  entry_->name = name.c_str();
  entry_->domain = domain.c_str();
  SetKind(use);
}

void SecurityIdentifier::LoadGroups(bool force) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  // GetKind may itself do the name lookup. A group_count of -1 is not 0, so an empty result is
  // remembered and not fetched again unless forced or cleared.
  if (GetKind() != AccountKind::kAccount || (!force && entry_->group_count != 0))
    return;
  std::string account = JoinAccountName(GetDomain(), GetName());
  win::BYTE* buffer = nullptr;
  win::DWORD read = 0, total = 0;
  std::vector<SidCacheEntry*> groups;
  if (win::NetUserGetLocalGroups(nullptr, account.c_str(), 0, win::LG_INCLUDE_INDIRECT, &buffer,
                                 win::MAX_PREFERRED_LENGTH, &read, &total) == win::NERR_Success) {
    auto* names = reinterpret_cast<win::LOCALGROUP_USERS_INFO_0*>(buffer);
    for (win::DWORD i = 0; i < read; ++i) {
      SecurityIdentifier group;
      // Windows returns names here, so each group needs a lookup of its own to reach its cache
      // entry; names that do not resolve are left out.
      if (group.LookupByName(names[i].lgrui0_name, "") && group.IsResolvable())
        groups.push_back(group.GetEntry());
    }
    win::NetApiBufferFree(buffer);
  }
  // Counted before the move, which may empty `groups`. A failed call also arrives here with no
  // groups and is remembered as -1.
  int count = groups.empty() ? -1 : static_cast<int>(groups.size());
  SetGroups(std::move(groups), count);
}

void SecurityIdentifier::LoadMembers(bool force) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  if (GetKind() != AccountKind::kGroup || (!force && entry_->member_count != 0))
    return;
  std::string group = GetName();
  win::BYTE* buffer = nullptr;
  win::DWORD read = 0, total = 0;
  std::vector<SidCacheEntry*> members;
  if (win::NetLocalGroupGetMembers(nullptr, group.c_str(), 0, &buffer, win::MAX_PREFERRED_LENGTH,
                                   &read, &total, nullptr) == win::NERR_Success) {
    auto* sids = reinterpret_cast<win::LOCALGROUP_MEMBERS_INFO_0*>(buffer);
    for (win::DWORD i = 0; i < read; ++i) {
      // Members arrive as SIDs, so no names are looked up here, and members that cannot be
      // resolved stay in the list.
      if (SidCacheEntry* member = SidCache::Instance().FindOrAdd(sids[i].lgrmi0_sid))
        members.push_back(member);
    }
    win::NetApiBufferFree(buffer);
  }
  int count = members.empty() ? -1 : static_cast<int>(members.size());
  SetMembers(std::move(members), count);
}

void SecurityIdentifier::SetGroups(std::vector<SidCacheEntry*> groups, int count) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  entry_->groups = std::move(groups);
  entry_->group_count = count;
}

const std::vector<SidCacheEntry*>& SecurityIdentifier::GetGroups(int* count) {
  static const std::vector<SidCacheEntry*> none;
  if (!entry_) {
    if (count)
      *count = 0;
    return none;
  }
  AutoExclusiveAccess hold(CacheLock());
  LoadGroups(false);
  if (count)
    *count = entry_->group_count;
  // The reference leads into the shared entry and outlasts the lock: a forced load, SetGroups or
  // Refresh through another identifier of this SID changes what the caller sees. The count may be
  // -1, so loop over the vector rather than up to the count.
  return entry_->groups;
}

void SecurityIdentifier::SetMembers(std::vector<SidCacheEntry*> members, int count) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  entry_->members = std::move(members);
  entry_->member_count = count;
}

const std::vector<SidCacheEntry*>& SecurityIdentifier::GetMembers(int* count) {
  static const std::vector<SidCacheEntry*> none;
  if (!entry_) {
    if (count)
      *count = 0;
    return none;
  }
  AutoExclusiveAccess hold(CacheLock());
  LoadMembers(false);
  if (count)
    *count = entry_->member_count;
  return entry_->members;
}

void SecurityIdentifier::SetEntry(SidCacheEntry* entry) {
  entry_ = entry;
}

SidCacheEntry* SecurityIdentifier::GetEntry() const {
  return entry_;
}

void SecurityIdentifier::SetKind(int use) {
  if (!entry_)
    return;
  AutoExclusiveAccess hold(CacheLock());
  // Without this, a lookup that reports a well-known group would make it an ordinary group and end
  // its special treatment in IsMemberOf.
  if (entry_->kind == AccountKind::kUniversalGroup)
    return;
  switch (use) {
    case win::SidTypeGroup:
    case win::SidTypeAlias:
    case win::SidTypeWellKnownGroup:
      entry_->kind = AccountKind::kGroup;
      break;
    case win::SidTypeDeletedAccount:
      entry_->kind = AccountKind::kUnresolvable;
      break;
    default:
      entry_->kind = AccountKind::kAccount;
  }
}

SecurityIdentifier SecurityIdentifier::Parse(const std::string& text) {
  std::vector<std::string> tokens;
  std::string upper = Upper(text);
  std::size_t start = 0;
  while (true) {
    auto dash = upper.find('-', start);
    tokens.push_back(upper.substr(start, dash == std::string::npos ? dash : dash - start));
    if (dash == std::string::npos)
      break;
    start = dash + 1;
  }
  if (tokens.size() < 3 || tokens[0] != "S" || !LeadingNumber(tokens[1], 255))
    return SecurityIdentifier();
  auto authority = LeadingNumber(tokens[2], 0xFFFFFFFFFFFFull);
  if (!authority)
    return SecurityIdentifier();
  std::vector<win::DWORD> subs;
  for (std::size_t i = 3; i < tokens.size(); ++i) {
    if (tokens[i].empty() || !std::isdigit(static_cast<unsigned char>(tokens[i][0])))
      break;
    auto sub = LeadingNumber(tokens[i], 0xFFFFFFFFull);
    // A sub-authority past the SID's maximum, or too large, would give another SID: refused.
    if (!sub || subs.size() == win::SID_MAX_SUB_AUTHORITIES)
      return SecurityIdentifier();
    subs.push_back(static_cast<win::DWORD>(*sub));
  }
  if (subs.empty())
    return SecurityIdentifier();
  win::SID_IDENTIFIER_AUTHORITY identifier_authority;
  // Value holds the authority with its highest byte first: the shift runs from 40 down to 0, so
  // authority 5 gives 0, 0, 0, 0, 0, 5.
  for (int i = 0; i < 6; ++i)
    identifier_authority.Value[i] = static_cast<win::BYTE>(*authority >> (8 * (5 - i)));
  win::BYTE sid[win::SECURITY_MAX_SID_SIZE] = {};
  win::InitializeSid(sid, &identifier_authority, static_cast<win::BYTE>(subs.size()));
  for (std::size_t i = 0; i < subs.size(); ++i)
    *win::GetSidSubAuthority(sid, static_cast<win::DWORD>(i)) = subs[i];
  return SecurityIdentifier(static_cast<const void*>(sid));
}

std::string SecurityIdentifier::ToString() const {
  if (!entry_)
    return {};
  auto* sid = const_cast<win::BYTE*>(entry_->sid.data());
  const win::BYTE* authority = win::GetSidIdentifierAuthority(sid)->Value;
  win::DWORD low = (static_cast<win::DWORD>(authority[2]) << 24) |
                   (static_cast<win::DWORD>(authority[3]) << 16) |
                   (static_cast<win::DWORD>(authority[4]) << 8) | authority[5];
  // The first byte of a SID is its revision. With revision 1, authority 5 and sub-authorities 32
  // and 544 the text becomes "S-1-5-32-544".
  std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(low);
  win::BYTE count = *win::GetSidSubAuthorityCount(sid);
  for (win::BYTE i = 0; i < count; ++i)
    text += "-" + std::to_string(*win::GetSidSubAuthority(sid, i));
  return text;
}

bool SecurityIdentifier::IsResolvable() const {
  // GetKind triggers the lookup, so the tests below see a settled kind. For an invalid identifier
  // it gives kNotLookedUp, which the null test then catches.
  AccountKind kind = GetKind();
  if (kind == AccountKind::kUniversalGroup)
    return true;
  if (kind == AccountKind::kUnresolvable || !entry_)
    return false;
  return !GetDomain().empty();
}

bool SecurityIdentifier::IsLocal() const {
  if (IsResolvable())
    return IsThisComputer(GetDomain());
  // Without a domain to compare, the SID's text before its last number is used.
  // S-1-5-21-1-2-3-1005 and an administrator S-1-5-21-1-2-3-500 share S-1-5-21-1-2-3 and so count
  // as accounts of one computer.
  auto own = Prefix(ToString());
  const SecurityIdentifier& administrator = AdministratorAccountSid();
  if (!own || !administrator.IsValid())
    return false;
  auto local = Prefix(administrator.ToString());
  return local && win::NamesEqual(*own, *local);
}

bool SecurityIdentifier::IsBuiltIn() const {
  std::string domain = Upper(GetDomain());
  return domain == "NT AUTHORITY" || domain == "BUILTIN";
}
