/*
 * Turns the script's events into engine commands. The sink map ties each dispatch id to a handler
 * and to the types of its call; the handler reads its arguments by position through
 * EventArguments, usually runs a command on the sink's executor, and returns an event result.
 * Outcome numbers are 0 for success and 1 for failure, text events return the command's result
 * text, and some handlers only write to the logs or the script state and answer 0. A missing or
 * unfitting argument reads as empty text, 0 or null, so handlers seldom test for one.
 */
#include "engine/executor/event_sink_map.h"

#include <optional>
#include <string>

#include "engine/accounts/path_commands.h"
#include "engine/executor/apply_command.h"
#include "engine/executor/delete_commands.h"
#include "engine/executor/detect_command.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/query_commands.h"
#include "engine/executor/register_command.h"
#include "engine/executor/retrieve_value_command.h"
#include "engine/executor/set_commands.h"
#include "engine/executor/shell_access_command.h"
#include "engine/executor/store_command.h"
#include "engine/settings/doc_ext_command.h"
#include "engine/settings/settings_tree_option_command.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "shared/paths/file_path.h"
#include "shared/time/operating_system_info.h"
#include "shared/ui/quor_message_box.h"

namespace {

using kyvscript::ISymbol;

// Short names that keep each row of the map on one line: a text, a 32-bit number and an object.
constexpr win::VARTYPE B = win::VT_BSTR;
constexpr win::VARTYPE I = win::VT_I4;
constexpr win::VARTYPE D = win::VT_DISPATCH;

// The argument is not read; the answer is 0 whatever the script passes.
EventResult HandleLanguages(ExecutorEventHandler&, const EventArguments&) {
  return EventResult::Number(0);
}

// Nothing in a counting pass; else the text in the engine's box, then in the debug log.
EventResult HandleMessage(ExecutorEventHandler&, const EventArguments& arguments) {
  if (ExecutorCommand::IsCounting())
    return EventResult::Number(0);
  const std::string text = arguments.Text(0);
  if (!text.empty()) {
    QuorMessageBox box(text, win::MB_OK);
    ExecutorLogs::WriteDebug(text, 0);
  }
  return EventResult::Number(0);
}

// The platform number of the executor's machine (flags set) or of this machine.
EventResult HandleGetPlatform(ExecutorEventHandler& sink, const EventArguments& arguments) {
  // A set flag without an executor falls back to this machine as well.
  const int type = arguments.Flag(0) && sink.GetExecutor()
                       ? sink.GetExecutor()->GetOperatingSystemInfo().GetOSType()
                       : OperatingSystemInfo().GetOSType();
  // The range test relies on the order of the enumerators. A type outside it is answered as
  // kUnsupportedPlatform, so the script never sees a number beyond the listed ones.
  const bool listed =
      type >= OperatingSystemInfo::kWindows95 && type <= OperatingSystemInfo::kWindowsXP;
  return EventResult::Number(listed ? type : OperatingSystemInfo::kUnsupportedPlatform);
}

// While validating, the tree log takes the text as well.
EventResult HandlePrint(ExecutorEventHandler& sink, const EventArguments& arguments) {
  const std::string text = arguments.Text(0);
  if (text.empty())
    return EventResult::Number(0);
  // A level that is missing or not a number reads as 0.
  const int level = arguments.Number(1);
  if (sink.GetExecutor() && sink.GetExecutor()->GetScriptState().IsValidating())
    ExecutorLogs::WriteTree(text, level);
  ExecutorLogs::WriteDebug(text, level);
  return EventResult::Number(0);
}

// The text goes to the event log with a fixed second value of 1; the number the event also carries
// is not read.
EventResult HandlePrintException(ExecutorEventHandler&, const EventArguments& arguments) {
  ExecutorLogs::WriteEvent(arguments.Text(0), 1);
  return EventResult::Number(0);
}

EventResult HandleSyntaxError(ExecutorEventHandler& sink, const EventArguments& arguments) {
  if (sink.GetExecutor()) {
    // The event gives number, number, text, while the call takes the text in the middle, hence the
    // order 0, 2, 1.
    sink.GetExecutor()->GetScriptState().RecordSyntaxError(arguments.Number(0), arguments.Text(2),
                                                           arguments.Number(1));
  }
  return EventResult::Number(0);
}

// Without an executor there is no script state to record in, so the error is dropped; the answer
// is 0 either way.
EventResult HandleRunTimeError(ExecutorEventHandler& sink, const EventArguments& arguments) {
  if (sink.GetExecutor()) {
    sink.GetExecutor()->GetScriptState().RecordRunTimeError(arguments.Number(0), arguments.Text(1));
  }
  return EventResult::Number(0);
}

EventResult HandleOption(ExecutorEventHandler& sink, const EventArguments& arguments) {
  // The command is a local that is gone when the handler returns, so whatever must outlast the
  // event has to be recorded during Execute. The same holds for the other command handlers.
  SettingsTreeOptionCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                    arguments.Text(2), arguments.Text(3));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

// The event supplies only the first two texts; the command's last two arguments are fixed for
// scripts.
EventResult HandleDocExt(ExecutorEventHandler& sink, const EventArguments& arguments) {
  DocExtCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1), std::string(),
                        false);
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleSetKey(ExecutorEventHandler& sink, const EventArguments& arguments) {
  SetKeyCommand command(sink.GetExecutor(), arguments.Text(0));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleSetValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  // The number is read as signed and cast to DWORD, which keeps its bits: -1 arrives as
  // 0xFFFFFFFF.
  SetValueCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                          arguments.Text(2), static_cast<win::DWORD>(arguments.Number(3)));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleDeleteKey(ExecutorEventHandler& sink, const EventArguments& arguments) {
  DeleteKeyCommand command(sink.GetExecutor(), arguments.Text(0));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleDeleteValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  DeleteValueCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleMapPath(ExecutorEventHandler& sink, const EventArguments& arguments) {
  MappedPathCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1));
  return EventResult::Number(command.Execute() ? 0 : 1);
}

EventResult HandleGetMappedPath(ExecutorEventHandler& sink, const EventArguments& arguments) {
  GetMappedPathCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1));
  // The outcome is dropped because this event returns text; the script sees only what GetResult
  // holds afterwards.
  command.Execute();
  return EventResult::Text(command.GetResult());
}

// The text events of the path commands: the command's result text.
template <class PathCommand, bool kSource>
EventResult HandlePathText(ExecutorEventHandler& sink, const EventArguments&) {
  // The side is a template argument rather than a parameter, so each combination is a plain
  // function with the handler signature. Rows 42 and 43 run the same command class, once with true
  // and once with false.
  PathCommand command(sink.GetExecutor(), kSource);
  command.Execute();
  return EventResult::Text(command.GetResult());
}

// A command's outcome as the script takes it: 0 for success, 1 for failure.
EventResult Outcome(ExecutorCommand&& command) {
  // Taking an rvalue reference lets handlers pass a temporary of any command class. Execute is
  // virtual, so the derived command runs, and the temporary lives until the result has been built.
  return EventResult::Number(command.Execute() ? 0 : 1);
}

// The store events: the command of the event's row on its text arguments, 0 when it stored.
template <class Command>
EventResult HandleStore(ExecutorEventHandler& sink, const EventArguments& arguments) {
  // Serves commands built from the executor and one text, as in rows 1, 7 and 8; a command with
  // further constructor arguments needs a handler of its own.
  return Outcome(Command(sink.GetExecutor(), arguments.Text(0)));
}

// The same for commands that take two texts, as in rows 4, 50 and 51.
template <class Command>
EventResult HandleStore2(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(Command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1)));
}

// Cannot use HandleStore, because this command also takes a flag, which is fixed to false for
// scripts.
EventResult HandleStoreDirectory(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(StoreDirectoryCommand(sink.GetExecutor(), arguments.Text(0), false));
}

EventResult HandleStoreMappedValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(StoreMappedValueCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                         arguments.Text(2)));
}

// A new name the event gives, none when it is empty.
std::optional<std::string> OptionalText(const EventArguments& arguments, int index) {
  // Keeps "no new name" distinct from a name for the command. A missing argument reads as empty
  // and so gives none too.
  std::string text = arguments.Text(index);
  if (text.empty())
    return std::nullopt;
  return text;
}

// The script gets 0 when the executable was found and 1 when it was not.
EventResult HandleDetect(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(DetectCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1)));
}

// Answers with the command's text, not with its outcome, so a failed Execute shows only in what
// GetResult returns.
EventResult HandleRetrieveValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  RetrieveValueCommand command(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                               arguments.Flag(2));
  command.Execute();
  return EventResult::Text(command.GetResult());
}

EventResult HandleApplyKey(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyKeyCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1)));
}

EventResult HandleApplyValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyValueCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                   arguments.Text(2), OptionalText(arguments, 3)));
}

// Key, name, new key, delimiters, short-path flag, new name.
EventResult HandleApplyMappedValue(ExecutorEventHandler& sink, const EventArguments& arguments) {
  // The event puts the new name last, at index 5, but the command takes it before the delimiters
  // and the flag, so the indexes run 0, 1, 2, 5, 3, 4.
  return Outcome(ApplyMappedValueCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                         arguments.Text(2), OptionalText(arguments, 5),
                                         arguments.Text(3), arguments.Flag(4)));
}

EventResult HandleApplySubKeys(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplySubkeysCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1)));
}

// The third argument is passed on as a number, not as a flag, so values other than 0 and 1 reach
// the command unchanged.
EventResult HandleApplyFile(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyFileCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                  arguments.Number(2)));
}

EventResult HandleApplyDirectory(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyDirectoryCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                       arguments.Number(2)));
}

// Here the flag comes before the last text, at indexes 2 and 3; in HandleApplyMappedValue the text
// at index 3 comes before the flag at index 4.
EventResult HandleApplyMappedKey(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyMappedKeyCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                       arguments.Flag(2), arguments.Text(3)));
}

EventResult HandleApplyMappedSubKeys(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ApplyMappedSubkeysCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                           arguments.Flag(2), arguments.Text(3)));
}

// Works without the executor and without arguments, so it answers even when the sink has no
// executor.
EventResult HandleLanguage(ExecutorEventHandler&, const EventArguments&) {
  LanguageCommand command;
  command.Execute();
  return EventResult::Text(command.GetResult());
}

EventResult HandleExecute(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ShellAccessCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                    arguments.Flag(2)));
}

EventResult HandleRegister(ExecutorEventHandler&, const EventArguments& arguments) {
  return Outcome(RegisterCommand(FilePath(arguments.Text(0))));
}

// As with the other existence events, a true Execute is answered as 0, so a script has to compare
// with 0 and not take the number as a truth value.
EventResult HandleKeyExists(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(KeyExistsCommand(sink.GetExecutor(), arguments.Text(0), arguments.Flag(1)));
}

EventResult HandleValueExists(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(ValueExistsCommand(sink.GetExecutor(), arguments.Text(0), arguments.Text(1),
                                    arguments.Flag(2)));
}

EventResult HandleFileExists(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(FileExistsCommand(sink.GetExecutor(), arguments.Text(0), arguments.Flag(1)));
}

EventResult HandleDirectoryExists(ExecutorEventHandler& sink, const EventArguments& arguments) {
  return Outcome(DirectoryExistsCommand(sink.GetExecutor(), arguments.Text(0), arguments.Flag(1)));
}

// The symbol argument's full name keys the enumeration; an argument that is no symbol begins
// nothing.
EventResult HandleBeginEnum(ExecutorEventHandler& sink, const EventArguments& arguments) {
  kyvscript::ISymbol* symbol = QuerySymbol(arguments.Dispatch(0));
  if (!symbol)
    return EventResult::Number(1);
  // The key is a copy of the name, taken before the reference from QuerySymbol is given back; the
  // symbol must not be used after Release.
  const std::string key = SymbolKey(symbol);
  symbol->Release();
  return Outcome(BeginEnumCommand(sink.GetExecutor(), key, arguments.Text(1), arguments.Flag(2)));
}

// Counts the types and copies them in order: Call(I, {B, I}) gives a number result and two
// arguments, a text and a number. The loop does not check the array's size, so it must have room
// for the longest list, the six types of row 12.
constexpr EventCallDescription Call(win::VARTYPE result,
                                    std::initializer_list<win::VARTYPE> arguments) {
  EventCallDescription description{result, static_cast<int>(arguments.size()), {}};
  int i = 0;
  for (win::VARTYPE type : arguments)
    description.arguments[i++] = type;
  return description;
}

// The rows share one event interface, so only the id, the handler and the call differ between
// them.
EventSinkEntry Row(win::DISPID id, EventHandlerFunction handler, EventCallDescription call) {
  return {id, &kyvscript::IScriptEvents::kIid, handler, call};
}

// Each row's types must agree with the positions its handler reads: row 23 declares a text and a
// number, and HandleKeyExists reads Text(0) and Flag(1). The 51 rows are followed by an empty
// entry that marks the end, because GetEventSinkMap returns a bare pointer without a length. A new
// event goes before that entry and raises the array size both here and there.
std::array<EventSinkEntry, 52> BuildSinkMap() {
  return {
      Row(1, HandleStore<StoreKeyCommand>, Call(I, {B})),
      Row(2, HandleDetect, Call(I, {B, B})),
      Row(3, HandleOption, Call(I, {B, B, B, B})),
      Row(4, HandleStore2<StoreValueCommand>, Call(I, {B, B})),
      Row(5, HandleStoreMappedValue, Call(I, {B, B, B})),
      Row(6, HandleStoreDirectory, Call(I, {B})),
      Row(7, HandleStore<StoreFileCommand>, Call(I, {B})),
      Row(8, HandleStore<StoreSubkeysCommand>, Call(I, {B})),
      Row(9, HandleRetrieveValue, Call(B, {B, B, I})),
      Row(10, HandleApplyKey, Call(I, {B, B})),
      Row(11, HandleApplyValue, Call(I, {B, B, B, B})),
      Row(12, HandleApplyMappedValue, Call(I, {B, B, B, B, I, B})),
      Row(13, HandleApplySubKeys, Call(I, {B, B})),
      Row(14, HandleApplyFile, Call(I, {B, B, I})),
      Row(15, HandleApplyDirectory, Call(I, {B, B, I})),
      Row(16, HandleMapPath, Call(I, {B, B})),
      Row(17, HandleGetMappedPath, Call(B, {B, B})),
      Row(18, HandleLanguages, Call(I, {B})),
      Row(19, HandleLanguage, Call(B, {})),
      Row(20, HandleMessage, Call(I, {B})),
      Row(21, HandleSetKey, Call(I, {B})),
      Row(22, HandleSetValue, Call(I, {B, B, B, I})),
      Row(23, HandleKeyExists, Call(I, {B, I})),
      Row(24, HandleValueExists, Call(I, {B, B, I})),
      Row(25, HandleFileExists, Call(I, {B, I})),
      Row(26, HandleDirectoryExists, Call(I, {B, I})),
      Row(27, HandleGetPlatform, Call(I, {I})),
      Row(28, HandleBeginEnum, Call(I, {D, B, I})),
      Row(29, HandleEnumerationEvent<EnumKeyCommand>, Call(I, {D})),
      Row(30, HandleEnumerationEvent<EnumValuesCommand>, Call(I, {D})),
      Row(31, HandleEnumerationEvent<EnumFilesCommand>, Call(I, {D})),
      Row(32, HandleEnumerationEvent<EnumDirectoryCommand>, Call(I, {D})),
      Row(33, HandleExecute, Call(I, {B, B, I})),
      Row(34, HandleDeleteKey, Call(I, {B})),
      Row(35, HandleDeleteValue, Call(I, {B, B})),
      Row(36, HandleDocExt, Call(I, {B, B})),
      Row(37, HandleRegister, Call(I, {B})),
      Row(38, HandlePrint, Call(I, {B, I})),
      Row(39, HandlePrintException, Call(I, {B, I})),
      Row(40, HandleSyntaxError, Call(I, {I, I, B})),
      Row(41, HandleRunTimeError, Call(I, {I, B})),
      Row(42, HandlePathText<ApplicationPathCommand, true>, Call(B, {})),
      Row(43, HandlePathText<ApplicationPathCommand, false>, Call(B, {})),
      Row(44, HandlePathText<SystemPathCommand, true>, Call(B, {})),
      Row(45, HandlePathText<SystemPathCommand, false>, Call(B, {})),
      Row(46, HandlePathText<WindowsPathCommand, true>, Call(B, {})),
      Row(47, HandlePathText<WindowsPathCommand, false>, Call(B, {})),
      Row(48, HandleApplyMappedKey, Call(I, {B, B, I, B})),
      Row(49, HandleApplyMappedSubKeys, Call(I, {B, B, I, B})),
      Row(50, HandleStore2<StoreMappedKeyCommand>, Call(I, {B, B})),
      Row(51, HandleStore2<StoreMappedSubkeysCommand>, Call(I, {B, B})),
      EventSinkEntry{},
  };
}

}  // namespace

// Turns the script's left-to-right index into a place in the reversed array: with three arguments,
// index 0 reads rgvarg[2], index 2 reads rgvarg[0], and index 3 gives null. The negative test has
// to come before the cast to unsigned.
const win::VARIANT* EventArguments::At(int index) const {
  if (index < 0 || static_cast<win::UINT>(index) >= params_->cArgs)
    return nullptr;
  // The arguments come last first.
  const win::VARIANT* argument = &params_->rgvarg[params_->cArgs - 1 - index];
  // A variant passed by reference is followed one level, so the readers see the value itself.
  // Other by-reference types are returned as they are and match none of the readers' types.
  if (argument->vt == (win::VT_BYREF | win::VT_VARIANT))
    return argument->pvarVal;
  return argument;
}

// Nothing is converted to text: a number passed here gives an empty string, not its digits. A
// string that cannot be converted to ANSI is empty as well.
std::string EventArguments::Text(int index) const {
  const win::VARIANT* argument = At(index);
  if (!argument || argument->vt != win::VT_BSTR)
    return std::string();
  return win::BstrToAnsi(argument->bstrVal).value_or(std::string());
}

std::int32_t EventArguments::Number(int index) const {
  const win::VARIANT* argument = At(index);
  if (!argument)
    return 0;
  // Both types hold a 32-bit integer in the same place of the variant's union, so lVal serves for
  // either.
  if (argument->vt == win::VT_I4 || argument->vt == win::VT_INT)
    return argument->lVal;
  if (argument->vt == win::VT_I2)
    return argument->iVal;
  // COM's true is -1; it is turned into 1 so that scripts' booleans and numbers read alike.
  if (argument->vt == win::VT_BOOL)
    return argument->boolVal ? 1 : 0;
  return 0;
}

// The pointer is borrowed from the event's argument without adding a reference, so callers must
// not release it.
win::IDispatch* EventArguments::Dispatch(int index) const {
  const win::VARIANT* argument = At(index);
  if (!argument || (argument->vt != win::VT_DISPATCH && argument->vt != win::VT_UNKNOWN))
    return nullptr;
  return static_cast<win::IDispatch*>(argument->pdispVal);
}

const EventSinkEntry* GetEventSinkMap() {
  // Built on the first call and kept until the process ends, so the returned pointer stays valid.
  // The size must match that of BuildSinkMap.
  static const std::array<EventSinkEntry, 52> map = BuildSinkMap();
  return map.data();
}

// A returned symbol carries a reference that the caller has to release, as HandleBeginEnum does.
// Null means there was no argument, or the object is not a symbol, and then there is nothing to
// release.
ISymbol* QuerySymbol(win::IDispatch* argument) {
  ISymbol* symbol = nullptr;
  if (!argument ||
      argument->QueryInterface(ISymbol::kIid, reinterpret_cast<void**>(&symbol)) != win::S_OK)
    return nullptr;
  return symbol;
}

// Symbols whose name cannot be read or converted all get the same placeholder, and therefore share
// one key. The name string belongs to the local wrapper and is freed on return.
std::string SymbolKey(ISymbol* symbol) {
  win::UniqueBstr name;
  if (symbol->GetFullName(name.ReleaseAndGetAddressOf()) != win::S_OK || !name.Get())
    return "<unnamed symbol?>";
  return win::BstrToAnsi(name.Get()).value_or("<unnamed symbol?>");
}

void SetSymbolText(ISymbol* symbol, const std::string& text) {
  // The wrapper owns the converted string and frees it on return, so it has to stay alive across
  // the call below.
  win::UniqueBstr value(win::AnsiToBstr(text));
  symbol->SetStringValue(value.Get());
}
