/*
 * Keeps the table of profile mappings, ordered by id, together with the password settings for new
 * accounts, and carries both through an archive. Mappings enter through Add, which settles their
 * ids, or through AddOrMerge, which first lets FindMatch fold them into an entry already there.
 * Serialize passes what it reads through the same two methods, so stored mappings follow the same
 * id rules as new ones. Searches return an Iterator that is at the end, and so not valid, when
 * nothing is found. Build, PrepareProfile, SwitchContext and the account-profile hooks are plain
 * defaults for derived maps to override.
 */
#include "engine/accounts/account_profile_map.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "engine/request/options_manager.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/crypto/encrypted_data_archive.h"
#include "shared/crypto/random_generator.h"

namespace {

constexpr char kTag[4] = {'A', 'P', 'M', 'p'};
constexpr win::BYTE kVersion = 6;

// The characters a password is drawn from, in the order of the classes.
std::string PasswordCharacters(std::uint32_t classes, const std::string& extra) {
  // The default classes, 0x01 | 0x02 | 0x04, give 26 + 26 + 10 = 62 characters.
  std::string set;
  if (classes & AccountProfileMap::kUpperCase) {
    for (char c = 'A'; c <= 'Z'; ++c)
      set += c;
  }
  if (classes & AccountProfileMap::kLowerCase) {
    for (char c = 'a'; c <= 'z'; ++c)
      set += c;
  }
  if (classes & AccountProfileMap::kDigits) {
    for (char c = '0'; c <= '9'; ++c)
      set += c;
  }
  if (classes & AccountProfileMap::kPunctuation) {
    for (int c = 32; c <= 127; ++c) {
      if (std::ispunct(c))
        set += static_cast<char>(c);
    }
  }
  // Extra characters are appended without a check for duplicates, so one that is already in the
  // set is drawn correspondingly more often.
  if (classes & AccountProfileMap::kExtraCharacters)
    set += extra;
  return set;
}

// A number below `bound`, every one equally likely: draws that fall in the incomplete last
// stretch of the 32-bit range are drawn again.
std::uint32_t UniformBelow(const RandomGenerator& random, std::uint32_t bound) {
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  // For a bound of 62 the remainder of 2^32 is 4, so limit is 4294967292 and the top four numbers
  // are drawn again; without that, the first four characters would come up slightly more often.
  // For 64 the remainder is 0 and limit is 2^32 itself, which is why it needs 64 bits. The bound
  // must not be 0, which GeneratePassword ensures by returning early on an empty set.
  const std::uint64_t limit = kRange - kRange % bound;
  for (;;) {
    unsigned char bytes[4];
    random.Fill(bytes, sizeof bytes, false);
    const std::uint32_t number = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                 (static_cast<std::uint32_t>(bytes[3]) << 24);
    if (number < limit)
      return static_cast<std::uint32_t>(number % bound);
  }
}

}  // namespace

AccountProfileMap::AccountProfileMap(Log* log) : log_(log) {}

AccountProfileMap::~AccountProfileMap() = default;

// The extra characters and the fixed password are left as they are.
void AccountProfileMap::ResetPasswordSettings() {
  password_length_ = 8;
  password_classes_ = kUpperCase | kLowerCase | kDigits;
  password_mode_ = kEmptyPassword;
  must_change_password_ = false;
}

bool AccountProfileMap::Build(const StatusPtr&) {
  ResetPasswordSettings();
  return true;
}

AccountProfile AccountProfileMap::GetAccountProfile(const AccountProfileMapping&) {
  return AccountProfile();
}

void AccountProfileMap::FillMapping(const AccountProfile&, AccountProfileMapping& mapping) {
  mapping = AccountProfileMapping();
}

bool AccountProfileMap::PrepareProfile(const StatusPtr&, ExecutorThread*, const Iterator&) {
  return false;
}

bool AccountProfileMap::SwitchContext(ExecutorThread*, const Iterator*) {
  return true;
}

AccountProfileMap::Iterator AccountProfileMap::Add(const AccountProfileMapping& mapping) {
  AccountProfileMapping added = mapping;
  // An id that is free is kept as given. Otherwise the next unused number is taken: with next_id_
  // at 1024 and ids 1024 and 1025 already stored, the mapping gets 1026 and next_id_ becomes 1027.
  // The id is therefore free by the time of the emplace, which always inserts.
  if (added.GetId() == AccountProfileMapping::kNoId || mappings_.count(added.GetId())) {
    // Ids read back from a file may already hold the next number.
    while (mappings_.count(next_id_))
      ++next_id_;
    added.SetId(next_id_++);
  }
  auto position = mappings_.emplace(added.GetId(), added).first;
  position->second.Dump(log_, "Added");
  return Iterator(Self(), position);
}

AccountProfileMap::Iterator AccountProfileMap::AddOrMerge(const AccountProfileMapping& mapping) {
  Iterator match = FindMatch(mapping);
  // A valid match has already absorbed the incoming mapping inside FindMatch, so nothing is left
  // to do but return it.
  return match.IsValid() ? match : Add(mapping);
}

AccountProfileMap::Iterator AccountProfileMap::FindMatch(const AccountProfileMapping& mapping) {
  // A source SID, when there is one, is the sole criterion; the account name is not tried as a
  // fallback. Without one, accounts are compared and special mappings are passed over.
  const bool by_sid = !mapping.GetSourceSID().empty();
  for (auto position = mappings_.begin(); position != mappings_.end(); ++position) {
    AccountProfileMapping& candidate = position->second;
    if (by_sid ? candidate.GetSourceSID() != mapping.GetSourceSID()
               : candidate.IsSpecial() ||
                     !(candidate.GetSourceAccount() == mapping.GetSourceAccount()))
      continue;
    // This changes the stored mapping, so FindMatch is not a pure lookup. Merge may refuse, and
    // then the candidate does not count as a match.
    if (candidate.Merge(mapping)) {
      candidate.Dump(log_, "Merged");
      return Iterator(Self(), position);
    }
    // After a refused merge, a search by SID gives up at the first mapping with that SID, while a
    // search by account goes on to the next one with the same account.
    if (by_sid)
      break;
  }
  return Iterator(Self(), mappings_.end());
}

AccountProfileMap::Iterator AccountProfileMap::FindById(std::int32_t id) {
  return Iterator(Self(),
                  id == AccountProfileMapping::kNoId ? mappings_.end() : mappings_.find(id));
}

AccountProfileMap::Iterator AccountProfileMap::FindBySid(const std::string& sid, bool source_side) {
  for (auto position = mappings_.begin(); position != mappings_.end(); ++position) {
    const AccountProfileMapping& mapping = position->second;
    // The comparison is exact, so an empty sid finds the first mapping that has no SID on the
    // chosen side.
    if ((source_side ? mapping.GetSourceSID() : mapping.GetDestinationSID()) == sid)
      return Iterator(Self(), position);
  }
  return Iterator(Self(), mappings_.end());
}

AccountProfileMap::Iterator AccountProfileMap::FindByAccount(const AccountPath& account,
                                                             const Iterator& start) {
  // The start position itself is tested, so a caller looking for further matches must advance the
  // iterator first. A start that is not valid gives a result that is not valid.
  auto position = start.IsValid() ? start.GetPosition() : mappings_.end();
  for (; position != mappings_.end(); ++position) {
    if (!position->second.IsSpecial() && position->second.GetSourceAccount() == account)
      break;
  }
  return Iterator(Self(), position);
}

AccountProfileMap::Iterator AccountProfileMap::Begin() {
  return Iterator(Self(), mappings_.begin());
}

void AccountProfileMap::Clear() {
  // Only the mappings and the id counter are reset; password settings, current user and computer
  // remain.
  mappings_.clear();
  next_id_ = AccountProfileMapping::kFirstId;
}

void AccountProfileMap::Erase(const Iterator& position) {
  // Erasing from a std::map leaves iterators to other mappings usable, but the one passed in must
  // not be used again.
  if (position.IsValid())
    mappings_.erase(position.GetPosition());
}

EncryptedString AccountProfileMap::GeneratePassword() const {
  const std::string set = PasswordCharacters(password_classes_, extra_characters_);
  OptionsManager* options = OptionsManager::GetInstance();
  // Each of these cases gives an empty EncryptedString instead of an error, so callers must be
  // ready for one. The options are needed because they supply the cipher and key.
  if (set.empty() || password_length_ <= 0 || !options)
    return EncryptedString();
  const RandomGenerator random;  // the system's random source
  std::string password;
  // A setting of 200 gives 127 characters. Each one is drawn independently from the whole set, so
  // a password need not contain every chosen class.
  const std::int32_t length = std::min(password_length_, kMostPasswordLength);
  for (std::int32_t i = 0; i < length; ++i)
    password += set[UniformBelow(random, static_cast<std::uint32_t>(set.size()))];
  EncryptedString encrypted(password, options->GetCipher(), options->GetKey());
  std::fill(password.begin(), password.end(), '\0');
  return encrypted;
}

// Mappings, current user and computer are not copied.
void AccountProfileMap::CopyPasswordSettings(const AccountProfileMap& other) {
  password_length_ = other.password_length_;
  password_classes_ = other.password_classes_;
  password_mode_ = other.password_mode_;
  must_change_password_ = other.must_change_password_;
  extra_characters_ = other.extra_characters_;
  fixed_password_ = other.fixed_password_;
}

void AccountProfileMap::Serialize(mfc::CArchive& archive,
                                  const PathMap* path_map_creator,
                                  const ShortcutMap* shortcut_map_creator) {
  if (archive.IsStoring()) {
    archive.Write(kTag, sizeof kTag);
    // The reading half below takes the fields in exactly this order and with these widths; a
    // change here must be made there too, along with a new kVersion, since readers accept only an
    // equal version.
    archive << kVersion << static_cast<win::LONG>(mappings_.size()) << current_user_.GetString()
            << computer_.GetString() << static_cast<win::DWORD>(password_classes_)
            << static_cast<win::LONG>(password_length_) << static_cast<win::BYTE>(password_mode_)
            << static_cast<win::BYTE>(must_change_password_ ? 1 : 0) << extra_characters_;
    // This byte tells the reader whether a password follows, as one that is not valid is not
    // written.
    archive << static_cast<win::BYTE>(fixed_password_.IsValid() ? 1 : 0);
    if (fixed_password_.IsValid())
      archive << fixed_password_;
    for (auto& [id, mapping] : mappings_)
      mapping.Serialize(archive, path_map_creator, shortcut_map_creator);
    return;
  }

  char tag[sizeof kTag] = {};
  win::BYTE version = 0;
  // A short read counts as a wrong tag. The throw does not return, so nothing after it runs on a
  // foreign record.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  archive >> version;
  if (version != kVersion)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::LONG count = 0;
  std::string current_user;
  std::string computer;
  win::DWORD classes = 0;
  win::LONG length = 0;
  win::BYTE mode = 0;
  win::BYTE must_change = 0;
  win::BYTE fixed_present = 0;
  archive >> count >> current_user >> computer >> classes >> length >> mode >> must_change >>
      extra_characters_ >> fixed_present;
  // Checked before the loop, so a damaged count can neither be negative nor drive more than 65536
  // reads.
  if (count < 0 || count > kMostMappings)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  current_user_ = AccountPath(current_user);
  computer_ = AccountPath(computer);
  password_classes_ = classes;
  password_length_ = length;
  password_mode_ = static_cast<PasswordMode>(mode);
  must_change_password_ = must_change != 0;
  fixed_password_ = EncryptedString();
  if (fixed_present)
    archive >> fixed_password_;
  // Taken once before the loop, because the map stops being empty after the first Add. Testing it
  // inside would send the second and later mappings of a fresh read through AddOrMerge, where
  // entries of the same record could merge with each other.
  const bool was_empty = mappings_.empty();
  for (win::LONG i = 0; i < count; ++i) {
    AccountProfileMapping mapping;
    mapping.Serialize(archive, path_map_creator, shortcut_map_creator);
    if (was_empty)
      Add(mapping);
    else
      AddOrMerge(mapping);
  }
}
