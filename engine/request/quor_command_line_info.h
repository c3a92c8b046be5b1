// QuorCommandLineInfo: the engine's one command-line parser. It keeps the switches of the last
// parsed line for the whole process, so that the processes the line starts (and the opening of
// the live machine's storage) read them later. It has no lock: the engine lock covers parsing.
#ifndef ENGINE_REQUEST_QUOR_COMMAND_LINE_INFO_H_
#define ENGINE_REQUEST_QUOR_COMMAND_LINE_INFO_H_

#include <string>
#include <vector>

class QuorCommandLineInfo {
 public:
  // The kinds of value a switch waits for.
  enum Pending {
    kValidate = 0,
    kConnect,
    kUser,
    kPassword,
    kTemplate,
    kApply,
    kCreate,
    kSelfExtracting,
    kUndo,
    kOEM,
    kDisable,
    kLaunch,
    kOptionsFile,
    kNone = 14,
  };

  static QuorCommandLineInfo& GetInstance();

  QuorCommandLineInfo(const QuorCommandLineInfo&) = delete;
  QuorCommandLineInfo& operator=(const QuorCommandLineInfo&) = delete;

  void Reset();
  // Splits the line into tokens (blanks separate them; a token that starts with a double quote
  // runs to the next one) and parses each; a token starting with "/" or "-" is a switch.
  void Parse(const std::string& command_line);
  void ParseParam(const std::string& token, bool is_switch, bool is_last);

  bool IsValid() const { return valid_; }
  // The message of the first error; empty when the line is valid or failed without one.
  const std::string& GetErrorText() const { return error_text_; }

  // Each value only while the parse is valid; empty or false otherwise.
  std::string GetPassword() const;
  std::string GetUser() const;
  std::string GetOEMText() const;
  // "MyKYVStorage.kyv" when /A was given an empty value.
  std::string GetApplyFile() const;
  // "MyKYVStorage.kyv" when /D was given an empty value.
  std::string GetCreateFile() const;
  // "MyKYVStorage.exe" when /SE was given an empty value.
  std::string GetSelfExtractingFile() const;
  std::string GetConnect() const;
  // A bare template name lies in the install folder.
  std::string GetTemplate() const;
  std::string GetValidate() const;
  bool GetWait() const;
  std::string GetUndoFile() const;

  bool IsCreateSeen() const { return valid_ && create_seen_; }
  bool IsSelfExtractingSeen() const { return valid_ && self_extracting_seen_; }
  bool IsApplySeen() const { return valid_ && apply_seen_; }
  bool IsUndoSeen() const { return valid_ && undo_seen_; }
  bool IsTemplateSeen() const { return valid_ && template_seen_; }

  // An undo of the line ran its passes: the line's result code is then 2 instead of 1.
  void SetUndoDone(bool done) { undo_done_ = done; }
  int GetResultCode() const { return undo_done_ ? 2 : 1; }

 private:
  QuorCommandLineInfo();
  // Reset starts from a fresh parser.
  QuorCommandLineInfo& operator=(QuorCommandLineInfo&&) = default;

  void ParseSwitch(const std::string& token);
  void ParseValue(const std::string& token);
  void FinalCheck();
  // Nothing but one switch (and, with `with_value`, its one value) was given.
  bool IsAlone(bool with_value) const;
  void Refuse(const std::string& message);
  void TakeOptionsFile(const std::string& value);

  Pending pending_ = kNone;
  bool wait_ = false;
  bool valid_ = true;
  bool help_ = false;
  bool migrate_ = false;
  bool uninstall_ = false;
  bool exit_ = false;
  bool reboot_ = false;
  bool create_seen_ = false;
  bool self_extracting_seen_ = false;
  bool apply_seen_ = false;
  bool quiet_ = false;
  bool unconditional_exit_ = false;
  bool embedding_ = false;
  bool oem_seen_ = false;
  bool template_seen_ = false;
  bool undo_seen_ = false;
  bool undo_done_ = false;
  std::string error_text_;
  std::string last_switch_;
  std::string user_;
  std::string password_;
  std::string template_;
  std::string connect_;
  std::string validate_;
  std::string oem_text_;
  std::string apply_file_;
  std::string create_file_;
  std::string self_extracting_file_;
  std::string launch_item_;
  std::string options_file_;
  std::string undo_file_;
  std::vector<std::string> disabled_items_;
  // What the final check counts as "anything else given".
  int switches_ = 0;
  int values_ = 0;
};

#endif  // ENGINE_REQUEST_QUOR_COMMAND_LINE_INFO_H_
