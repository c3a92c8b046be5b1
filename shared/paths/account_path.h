// An account written as its domain, the separator and its name, or as a bare name.
#ifndef SHARED_PATHS_ACCOUNT_PATH_H_
#define SHARED_PATHS_ACCOUNT_PATH_H_

#include "shared/paths/path.h"

class AccountPath : public Path {
 public:
  AccountPath() = default;
  AccountPath(std::string text) : Path(std::move(text)) {}
  AccountPath(const char* text) : Path(text) {}
  AccountPath(const std::string& domain, const std::string& account);

  // The logged-on user and the computer, each with the domain (or workgroup) the machine's
  // registry names for it; a bare name when it names none.
  static AccountPath CurrentUser();
  static AccountPath CurrentComputer();

  std::string GetDomainName() const;
  std::string GetAccountName() const;
  void SetDomainName(const std::string& domain);
  void SetAccountName(const std::string& account);
  bool IsValid() const;

  // Domain, separator and account compared upper-cased; a bare name equals the same name after a
  // lone separator.
  bool operator==(const AccountPath& other) const;
};

#endif  // SHARED_PATHS_ACCOUNT_PATH_H_
