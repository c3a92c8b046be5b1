/*
 * Turns a command line into flags and values, then judges whether their combination makes sense.
 * Parse cuts the line into tokens and passes them on one by one; a switch that takes a value
 * leaves its kind in pending_, and the next bare token is stored according to it. The first error
 * clears valid_, after which the remaining tokens are skipped and the value getters return empty
 * or false. The last token triggers the check of the whole line. State builds up from call to
 * call, so Reset must come before another line is parsed.
 */
#include "engine/request/quor_command_line_info.h"

#include <initializer_list>

#include "engine/request/options_manager.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"

namespace {

constexpr char kDefaultKYVFile[] = "MyKYVStorage.kyv";
constexpr char kDefaultSelfExtractingFile[] = "MyKYVStorage.exe";
constexpr char kSeeManual[] = "See manual for explanation.";
constexpr char kUpgradeOptionsDisabled[] = "UPGRADEOPTIONSDISABLED";
// A bare password (after /W or with /C) has 5 to 8 characters.
constexpr std::size_t kShortestPassword = 5;
constexpr std::size_t kLongestPassword = 8;

// Compares exactly, so the caller must have upper-cased the text and the names must be listed in
// upper case.
bool IsOneOf(const std::string& upper, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (upper == name)
      return true;
  }
  return false;
}

// Callers test the seen flag first; only then does an empty value mean that the default name is
// wanted.
std::string OrDefault(const std::string& value, const char* fallback) {
  return value.empty() ? std::string(fallback) : value;
}

}  // namespace

QuorCommandLineInfo& QuorCommandLineInfo::GetInstance() {
  static QuorCommandLineInfo instance;
  return instance;
}

QuorCommandLineInfo::QuorCommandLineInfo() = default;

// Assigning a fresh parser clears every member at once, including the undo result and an earlier
// error that would make ParseParam ignore new tokens.
void QuorCommandLineInfo::Reset() {
  *this = QuorCommandLineInfo();
}

void QuorCommandLineInfo::Parse(const std::string& command_line) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < command_line.size()) {
    if (command_line[at] == ' ') {
      ++at;
      continue;
    }
    // A quote counts only at the start of a token: "a b" in quotes is one token, but /D"a b"
    // splits at the blank. An empty pair of quotes yields an empty token, which is how a switch
    // gets an empty value. Without a closing quote the token runs to the end of the line.
    if (command_line[at] == '"') {
      const std::size_t close = command_line.find('"', at + 1);
      const std::size_t end = close == std::string::npos ? command_line.size() : close;
      tokens.push_back(command_line.substr(at + 1, end - at - 1));
      at = close == std::string::npos ? end : close + 1;
      continue;
    }
    const std::size_t end = std::min(command_line.find(' ', at), command_line.size());
    tokens.push_back(command_line.substr(at, end - at));
    at = end;
  }
  // A line without tokens never reaches the final check and leaves the validity as it was.
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    std::string token = tokens[index];
    // The quotes are gone by now, so a quoted value that starts with "/" or "-" counts as a switch
    // too.
    const bool is_switch = !token.empty() && (token[0] == '/' || token[0] == '-');
    if (is_switch)
      token.erase(0, 1);
    ParseParam(token, is_switch, index + 1 == tokens.size());
  }
}

void QuorCommandLineInfo::ParseParam(const std::string& token, bool is_switch, bool is_last) {
  // Stopping here keeps the message of the first error from being overwritten by later tokens.
  if (!valid_)
    return;
  if (is_switch)
    ParseSwitch(token);
  else
    ParseValue(token);
  // The combination can be judged only once all tokens are in, because switches may come in
  // different orders. An embedding line is exempt.
  if (is_last && valid_ && !embedding_)
    FinalCheck();
}

void QuorCommandLineInfo::Refuse(const std::string& message) {
  error_text_ = message;
  valid_ = false;
}

void QuorCommandLineInfo::ParseSwitch(const std::string& token) {
  last_switch_ = token;
  ++switches_;
  if (pending_ != kNone) {
    // A switch that still waited for its value: no message of its own.
    valid_ = false;
    return;
  }
  const std::string name = StringUtility::ToUpper(token);
  // Switches that take a value and are refused after /W.
  struct ValueSwitch {
    std::initializer_list<const char*> names;
    Pending pending;
    // Null where the switch may follow /W. The test sees only a /W that came earlier; with "/A
    // file /W" it is FinalCheck that notices the file.
    const char* refused_with_wait;
  };
  const ValueSwitch value_switches[] = {
      {{"USER"}, kUser, nullptr},
      {{"PASSWORD", "S"}, kPassword, nullptr},
      {{"T", "TEMPLATE", "P", "PROFILE"}, kTemplate, "/T or /P can't be used with /W"},
      {{"D", "KYV"}, kCreate, "/D can't be used with /W"},
      {{"SE", "SELFEXTRACTING"}, kSelfExtracting, "/SE can't be used with /W"},
      {{"C", "CONNECT"}, kConnect, "/C can't be used with /W"},
      {{"A", "APPLY"}, kApply, "/A can't be used with /W"},
      {{"V", "VALIDATE"}, kValidate, "/V can't be used with /W"},
      {{"OEM"}, kOEM, nullptr},
      {{"DISABLE"}, kDisable, nullptr},
      {{"L", "LAUNCH"}, kLaunch, nullptr},
      {{"OPTIONSFILE", "O"}, kOptionsFile, nullptr},
      {{"UNDO"}, kUndo, nullptr},
  };
  for (const ValueSwitch& value_switch : value_switches) {
    if (!IsOneOf(name, value_switch.names))
      continue;
    if (wait_ && value_switch.refused_with_wait) {
      Refuse(value_switch.refused_with_wait);
      return;
    }
    // Set by the switch itself, so /T counts as seen even when its value turns out to be empty.
    if (value_switch.pending == kTemplate)
      template_seen_ = true;
    pending_ = value_switch.pending;
    return;
  }

  if (IsOneOf(name, {"W", "WAIT"})) {
    if (wait_)
      Refuse("/W used more than once");
    wait_ = true;
  } else if (IsOneOf(name, {"M", "MIGRATE"})) {
    if (wait_ || migrate_)
      Refuse("/W can't be used with /M");
    migrate_ = true;
  } else if (IsOneOf(name, {"H", "HELP", "?"})) {
    help_ = true;
  } else if (IsOneOf(name, {"X", "EXIT"})) {
    // exit_ is set by /UX as well, so this one test keeps /X, /UX and /R apart and also refuses a
    // repeated one.
    if (exit_ || reboot_)
      Refuse("problem with /X (already used, or used with /R or /UX)");
    exit_ = true;
  } else if (name == "UX") {
    if (exit_ || reboot_)
      Refuse("problem with /UX (already used, or used with /R or /X)");
    unconditional_exit_ = true;
    exit_ = true;
  } else if (IsOneOf(name, {"R", "REBOOT"})) {
    if (exit_ || reboot_)
      Refuse("problem with /R (already used, or used with /UX or /X)");
    reboot_ = true;
  } else if (IsOneOf(name, {"U", "UNINSTALL"})) {
    uninstall_ = true;
  } else if (IsOneOf(name, {"Q", "QUIET"})) {
    // Quiet implies migrate, which in turn rules out a line made only of /DISABLE or /OEM items in
    // FinalCheck.
    quiet_ = true;
    migrate_ = true;
  } else if (name == "EMBEDDING") {
    embedding_ = true;
    valid_ = true;
  } else if (name != kUpgradeOptionsDisabled) {
    Refuse("Unknown command line option");
  }
}

void QuorCommandLineInfo::ParseValue(const std::string& token) {
  ++values_;
  const Pending pending = pending_;
  // Cleared before the value is stored, so one switch takes exactly one value and the next bare
  // token is judged on its own.
  pending_ = kNone;
  switch (pending) {
    case kValidate:
    case kConnect:
    case kUser:
    case kPassword:
    case kTemplate: {
      // Indexed by the Pending value, so this order must match the first five enumerators, 0 to 4.
      // The first non-empty value wins; a later one is dropped without an error.
      std::string* texts[] = {&validate_, &connect_, &user_, &password_, &template_};
      if (texts[pending]->empty())
        *texts[pending] = token;
      return;
    }
    case kApply:
      // The seen flag decides here, not the text: a first value that is empty stays empty and
      // later selects the default file name. The create, self-extracting and undo files follow the
      // same first-wins rule.
      if (!apply_seen_)
        apply_file_ = token;
      apply_seen_ = true;
      return;
    case kCreate:
      if (!create_seen_)
        create_file_ = token;
      create_seen_ = true;
      return;
    case kSelfExtracting:
      if (!self_extracting_seen_)
        self_extracting_file_ = token;
      self_extracting_seen_ = true;
      return;
    case kUndo:
      if (!undo_seen_)
        undo_file_ = token;
      undo_seen_ = true;
      return;
    case kOEM:
      // Unlike the files above, a repeated /OEM replaces the earlier text; /LAUNCH and
      // /OPTIONSFILE also keep the last value, while /DISABLE collects all of its values.
      oem_text_ = token;
      oem_seen_ = true;
      return;
    case kDisable:
      disabled_items_.push_back(StringUtility::ToLower(token));
      return;
    case kLaunch:
      launch_item_ = token;
      return;
    case kOptionsFile:
      TakeOptionsFile(token);
      return;
    case kNone:
      break;
  }
  // True when exactly one of a /C value and /W is present. In "/C server secret" the first value
  // goes to connect_, and "secret", with 6 characters, becomes the password. Three characters
  // would make the line invalid without a message. Once a password is set, another bare token
  // falls through to the checks below.
  if (password_.empty() && (!connect_.empty() != wait_)) {
    password_ = token;
    if (token.size() < kShortestPassword || token.size() > kLongestPassword)
      valid_ = false;
    return;
  }
  if (StringUtility::CompareNoCase(token, kUpgradeOptionsDisabled) == 0)
    return;
  Refuse("Problem with: /" + last_switch_ +
         ", possibly a duplicate command line option, or bad parameter");
}

void QuorCommandLineInfo::TakeOptionsFile(const std::string& value) {
  FilePath path(value);
  switch (path.GetKind()) {
    case FilePath::kRelative: {
      // A relative path is taken from the folder of the running executable, not from the current
      // directory.
      path = FilePath(FilePath::GetModuleFileName(nullptr).GetParent(), value);
      path.Normalize();
      break;
    }
    case FilePath::kRooted:
    case FilePath::kDriveRelative:
      path.SetKind(FilePath::kDriveAbsolute);
      break;
    default:
      break;
  }
  options_file_ = path.GetString();
  // Handed over during parsing, before the line has passed its final check; Reset clears only the
  // parser's own copy.
  OptionsManager::SetOptionsFile(options_file_);
}

bool QuorCommandLineInfo::IsAlone(bool with_value) const {
  // "/UNDO file" counts one switch and one value. A switch still waiting for its value is not
  // alone, even if the counts fit.
  return switches_ == 1 && values_ == (with_value ? 1 : 0) && pending_ == kNone;
}

// The first branch that matches decides, so /H, /UNDO and /U are settled before any combination is
// looked at. A switch left without its value at the end of the line shows up here as a pending_
// other than kNone.
void QuorCommandLineInfo::FinalCheck() {
  const bool any_file = create_seen_ || self_extracting_seen_ || apply_seen_;
  if (help_) {
    if (!IsAlone(false))
      Refuse("/H should not be used with any other command line parameters");
  } else if (undo_seen_) {
    if (undo_file_.empty() || !IsAlone(true))
      Refuse("/UNDO should not be used with any other command line parameters");
  } else if (uninstall_) {
    if (!IsAlone(false))
      Refuse("/U should not be used with any other command line parameters");
  } else if (wait_) {
    const bool plain_wait = pending_ == kNone && validate_.empty() && !any_file &&
                            !template_seen_ && connect_.empty() && !reboot_ && !exit_;
    // An options file lifts the limits on /W: "/W /X" is refused, but "/O file /W /X" passes.
    if (!plain_wait && options_file_.empty())
      Refuse(kSeeManual);
  } else if (pending_ == kNone && !any_file && !connect_.empty() && template_seen_) {
    // A client migration.
  } else if (pending_ != kNone || !connect_.empty()) {
    if (options_file_.empty())
      Refuse(kSeeManual);
  } else {
    // At most one of the three file switches may be given. "/D out /T base" passes as a creation,
    // while "/D out" alone fails for lack of a template or OEM text, and adding /V fails it as
    // well.
    const bool apply = apply_seen_ && !create_seen_ && !self_extracting_seen_;
    const bool create = create_seen_ && !self_extracting_seen_ && !apply_seen_ &&
                        (template_seen_ || oem_seen_) && validate_.empty();
    const bool self_extracting = self_extracting_seen_ && !create_seen_ && !apply_seen_ &&
                                 (template_seen_ || oem_seen_) && validate_.empty();
    const bool items_only = (!disabled_items_.empty() || oem_seen_) && !migrate_ && !exit_ &&
                            !reboot_ && !any_file && !quiet_;
    if (!apply && !create && !self_extracting && !items_only)
      Refuse(kSeeManual);
  }
  // Testing valid_ first keeps an earlier refusal's message. "/A file /Q" is refused here, and "/A
  // file /Q /X" passes.
  if (valid_ && quiet_ && !reboot_ && !exit_)
    Refuse("/Q must be used with /X or /R");
}

std::string QuorCommandLineInfo::GetPassword() const {
  return valid_ ? password_ : std::string();
}

std::string QuorCommandLineInfo::GetUser() const {
  return valid_ ? user_ : std::string();
}

std::string QuorCommandLineInfo::GetOEMText() const {
  return valid_ ? oem_text_ : std::string();
}

std::string QuorCommandLineInfo::GetApplyFile() const {
  return valid_ && apply_seen_ ? OrDefault(apply_file_, kDefaultKYVFile) : std::string();
}

std::string QuorCommandLineInfo::GetCreateFile() const {
  return valid_ && create_seen_ ? OrDefault(create_file_, kDefaultKYVFile) : std::string();
}

std::string QuorCommandLineInfo::GetSelfExtractingFile() const {
  return valid_ && self_extracting_seen_
             ? OrDefault(self_extracting_file_, kDefaultSelfExtractingFile)
             : std::string();
}

std::string QuorCommandLineInfo::GetConnect() const {
  return valid_ ? connect_ : std::string();
}

std::string QuorCommandLineInfo::GetTemplate() const {
  if (!valid_ || template_.empty())
    return std::string();
  // A backslash marks a path that is used as given; any other name is joined to the install
  // folder.
  if (template_.find('\\') != std::string::npos)
    return template_;
  return FilePath(FilePath(InstallPath::GetInstance().GetPath()), template_).GetString();
}

std::string QuorCommandLineInfo::GetValidate() const {
  return valid_ ? validate_ : std::string();
}

bool QuorCommandLineInfo::GetWait() const {
  return valid_ && wait_;
}

std::string QuorCommandLineInfo::GetUndoFile() const {
  return valid_ ? undo_file_ : std::string();
}
