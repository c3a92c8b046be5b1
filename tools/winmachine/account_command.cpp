// winmachine user|group|join: the machine's accounts, so tests and fixtures can make them.
//   user DIR add NAME [--comment TEXT] [--full-name TEXT] [--admin]
//   user DIR delete NAME
//   user DIR list [--domain]
//   group DIR add GROUP [MEMBER...]      makes the group when missing, then adds the members
//   group DIR delete GROUP [MEMBER...]   removes the members, or the group when none are named
//   group DIR list [GROUP]               the groups (local, then the domain's), or the members
//   join DIR DOMAIN --dc NAME
// An account or group of the joined domain is named DOMAIN\name; a member may be any account
// the machine knows ("Ann", "WINPC\Ann", "DOMAIN\carol", "Everyone").
#include <cstdio>
#include <optional>

#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "platform/win/system_info.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

struct Target {
  std::string name;
  bool domain = false;
};

// NAME of this machine, or DOMAIN\NAME of the joined domain.
Target TargetOf(const std::string& argument) {
  std::string text = ToAnsi(argument);
  auto slash = text.find('\\');
  if (slash == std::string::npos)
    return {text, false};
  std::string domain = text.substr(0, slash);
  char computer[win::MAX_COMPUTERNAME_LENGTH + 1] = {};
  win::DWORD size = sizeof(computer);
  win::GetComputerName(computer, &size);
  if (win::NamesEqual(domain, computer))
    return {text.substr(slash + 1), false};
  auto joined = win::JoinedDomain();
  if (!joined || !win::NamesEqual(domain, joined->name))
    throw UsageError("the machine is not joined to a domain \"" + ToUtf8(domain) + "\"");
  return {text.substr(slash + 1), true};
}

const char* Reason(win::DWORD status) {
  switch (status) {
    case win::NERR_UserExists:
      return "the account exists";
    case win::NERR_UserNotFound:
      return "no such user";
    case win::NERR_GroupExists:
    case win::ERROR_ALIAS_EXISTS:
      return "the group exists";
    case win::NERR_GroupNotFound:
    case win::ERROR_NO_SUCH_ALIAS:
      return "no such group";
    case win::ERROR_MEMBER_IN_ALIAS:
    case win::NERR_UserInGroup:
      return "already a member";
    case win::ERROR_MEMBER_NOT_IN_ALIAS:
    case win::NERR_UserNotInGroup:
      return "not a member";
    case win::ERROR_NO_SUCH_MEMBER:
      return "no such account";
    case win::ERROR_INVALID_ACCOUNT_NAME:
      return "not a valid account name";
    case win::ERROR_SPECIAL_ACCOUNT:
      return "a built-in account cannot be removed";
    case win::ERROR_NOT_SUPPORTED:
      return "the machine has no accounts (Windows 9x)";
    default:
      return "cannot change the accounts";
  }
}

int Check(const char* command, win::DWORD status, const std::string& what) {
  if (status == win::ERROR_SUCCESS)
    return 0;
  std::fprintf(stderr, "winmachine %s: %s: %s (error %u)\n", command, ToUtf8(what).c_str(),
               Reason(status), static_cast<unsigned>(status));
  return 1;
}

void Print(const std::vector<std::string>& names, const std::string& prefix = "") {
  for (const auto& name : names)
    std::printf("%s%s\n", ToUtf8(prefix).c_str(), ToUtf8(name).c_str());
}

void NeedAction(const Arguments& args, std::size_t minimum) {
  if (args.size() < 2)
    throw UsageError("expected the machine folder and add, delete or list");
  if (args[1] != "list" && args.size() < minimum)
    throw UsageError("expected a name after " + args[1]);
}

}  // namespace

int RunUser(const Arguments& args) {
  NeedAction(args, 3);
  UseMachine(args[0]);
  const std::string& action = args[1];
  if (action == "list") {
    bool domain = args.size() == 3 && args[2] == "--domain";
    if (args.size() > 3 || (args.size() == 3 && !domain))
      throw UsageError("list takes only --domain");
    Print(win::UserNames(domain));
    return 0;
  }
  Target target = TargetOf(args[2]);
  if (action == "delete") {
    if (args.size() != 3)
      throw UsageError("delete takes only the user's name");
    return Check("user", win::DeleteUser(target.name, target.domain), target.name);
  }
  if (action != "add")
    throw UsageError("unknown action \"" + action + "\" (add, delete or list)");
  win::UserRecord user;
  user.name = target.name;
  user.flags = win::UF_SCRIPT | win::UF_NORMAL_ACCOUNT;
  bool administrator = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--admin") {
      administrator = true;
      continue;
    }
    if (i + 1 >= args.size())
      throw UsageError("option " + args[i] + " needs a value");
    if (args[i] == "--comment")
      user.comment = ToAnsi(args[++i]);
    else if (args[i] == "--full-name")
      user.full_name = ToAnsi(args[++i]);
    else
      throw UsageError("unknown option " + args[i]);
  }
  if (int failed = Check("user", win::AddUser(user, target.domain), user.name))
    return failed;
  if (administrator) {
    std::string member = target.domain ? win::JoinedDomain()->name + "\\" + user.name : user.name;
    return Check("user", win::AddGroupMember("Administrators", member, false), user.name);
  }
  return 0;
}

int RunGroup(const Arguments& args) {
  NeedAction(args, 3);
  UseMachine(args[0]);
  const std::string& action = args[1];
  if (action == "list") {
    if (args.size() > 3)
      throw UsageError("list takes at most a group's name");
    if (args.size() == 2) {
      Print(win::GroupNames(false));
      if (auto joined = win::JoinedDomain()) {
        Print({"Domain Admins", "Domain Users"}, joined->name + "\\");
        Print(win::GroupNames(true), joined->name + "\\");
      }
      return 0;
    }
    Target target = TargetOf(args[2]);
    auto members = win::GroupMembers(target.name, target.domain);
    if (!members)
      return Check("group", win::ERROR_NO_SUCH_ALIAS, target.name);
    for (const auto& member : *members)
      std::printf(
          "%s\n",
          ToUtf8(member.domain.empty() ? member.name : member.domain + "\\" + member.name).c_str());
    return 0;
  }
  Target target = TargetOf(args[2]);
  std::vector<std::string> members;
  for (std::size_t i = 3; i < args.size(); ++i)
    members.push_back(ToAnsi(args[i]));
  if (action == "delete") {
    if (members.empty())
      return Check("group", win::DeleteGroup(target.name, target.domain), target.name);
    for (const auto& member : members) {
      if (int failed =
              Check("group", win::DeleteGroupMember(target.name, member, target.domain), member))
        return failed;
    }
    return 0;
  }
  if (action != "add")
    throw UsageError("unknown action \"" + action + "\" (add, delete or list)");
  if (!win::GroupMembers(target.name, target.domain)) {
    if (int failed = Check("group", win::AddGroup(target.name, "", target.domain), target.name))
      return failed;
  }
  for (const auto& member : members) {
    if (int failed =
            Check("group", win::AddGroupMember(target.name, member, target.domain), member))
      return failed;
  }
  return 0;
}

int RunJoin(const Arguments& args) {
  if (args.size() != 4 || args[2] != "--dc")
    throw UsageError("expected the machine folder, the domain and --dc NAME");
  UseMachine(args[0]);
  std::string domain = ToAnsi(args[1]);
  win::DWORD status = win::JoinDomain(domain, ToAnsi(args[3]));
  if (status == win::ERROR_INVALID_PARAMETER)
    throw UsageError("cannot join \"" + args[1] +
                     "\": a domain needs a name of 1 to 64 characters other than the computer's, "
                     "and the machine an NT-family system");
  if (int failed = Check("join", status, domain))
    return failed;
  std::printf("Joined %s (controller %s)\n", args[1].c_str(),
              ToUtf8(win::JoinedDomain()->controller).c_str());
  return 0;
}

}  // namespace winmachine
