// The password rule for the accounts a destination creates for migrated users:
// none, one given password (kept as its cipher bytes), or a random one built
// from character classes, extra characters and a length; and whether the user
// must change it at the first logon.
#ifndef ENGINE_REQUEST_MULTI_USER_PASSWORD_PARAMETER_INFO_H_
#define ENGINE_REQUEST_MULTI_USER_PASSWORD_PARAMETER_INFO_H_

#include <cstdint>
#include <string>

#include "engine/request/parameter_info.h"
#include "shared/crypto/encrypted_data.h"

class MultiUserPasswordParameterInfo : public ParameterInfo {
 public:
  enum Rule : std::int32_t { kNoPassword = 0, kGivenPassword = 1, kRandomPassword = 2 };
  enum Class : std::uint32_t { kUppercase = 1, kLowercase = 2, kDigits = 4, kPunctuation = 8 };
  // A random password's length lies in this range; a request asking for another
  // is refused.
  static constexpr std::int32_t kShortestLength = 1;
  static constexpr std::int32_t kLongestLength = 127;

  MultiUserPasswordParameterInfo();
  // Takes the password, classes, length and characters; the rule and the
  // user-must-change flag are those of a new object.
  MultiUserPasswordParameterInfo(const MultiUserPasswordParameterInfo& other);
  // Takes the password, classes, length and characters; the rule and the flag
  // stay.
  MultiUserPasswordParameterInfo& operator=(const MultiUserPasswordParameterInfo& other);

  // Reading: the optional "UserMustChange", then a "Password" (rule 1), else a
  // "Random" element (rule 2: each class attribute absent or true adds its
  // class, the optional "Length" attribute, the optional child "Characters"),
  // else rule 0. A length outside 1 to 127 is refused: XMLArchiveException code
  // 9 with error 87. Writing: "UserMustChange", then the password (rule 1) or
  // the "Random" element (rule 2).
  void Serialize(XMLArchive& archive) override;

  Rule GetRule() const { return rule_; }
  void SetRule(Rule rule) { rule_ = rule; }
  const EncryptedString& GetPassword() const { return password_; }
  void SetPassword(const EncryptedString& password) { password_ = password; }
  std::uint32_t GetClasses() const { return classes_; }
  void SetClasses(std::uint32_t classes) { classes_ = classes; }
  std::int32_t GetLength() const { return length_; }
  void SetLength(std::int32_t length) { length_ = length; }
  const std::string& GetCharacters() const { return characters_; }
  void SetCharacters(const std::string& characters) { characters_ = characters; }
  bool GetUserMustChange() const { return user_must_change_; }
  void SetUserMustChange(bool on) { user_must_change_ = on; }

 private:
  void Read(XMLArchive& archive);
  void ReadRandom(XMLArchive& archive);
  void Write(XMLArchive& archive);

  EncryptedString password_;
  std::uint32_t classes_ = kUppercase | kLowercase | kDigits;
  std::int32_t length_ = 8;
  std::string characters_;
  bool user_must_change_ = true;
  Rule rule_ = kNoPassword;
};

#endif  // ENGINE_REQUEST_MULTI_USER_PASSWORD_PARAMETER_INFO_H_
