// "GetOption", "SetOption" and "SetOptionsFile": a client reads and changes the engine's options
// and chooses the options file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dispatch/request_names.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/options_manager.h"
#include "engine/request/parameter_info.h"
#include "platform/win/error.h"
#include "shared/xml/xml_object.h"
#include "shared/xml/xml_text_forms.h"

namespace {

using namespace request_names;

// Lets a client read one option or all cached ones, set one or several, and choose the options
// file. Options travel as a name, a type and the text of a value, and OptionEntry is the form
// shared by the reading and the setting requests. The parameter objects turn XML into entries and
// back, while the handlers convert between that text and the typed calls of OptionsManager. In the
// handlers that use the manager's instance, a missing one is no error: the request is still
// answered.
constexpr char kOption[] = "Option";
// The three type names are compared exactly, so "boolean" in small letters counts as an unknown
// type.
constexpr char kBooleanType[] = "BOOLEAN";
constexpr char kIntegerType[] = "INTEGER";
constexpr char kStringType[] = "STRING";

// Decides whether a single option to be set has its value read from the archive.
bool IsKnownType(const std::string& type) {
  return type == kBooleanType || type == kIntegerType || type == kStringType;
}

// One option as it travels: its value is the text of the value of its type, absent for a type
// that is none of the three.
struct OptionEntry {
  std::string name;
  // The type name as sent by the client, or the one that fits the cached value; empty for a cached
  // value of another kind.
  std::string type;
  std::optional<std::string> value;
};

void WriteEntry(XMLArchive& archive, const OptionEntry& entry) {
  archive << XMLArchive::Tag(kName) << entry.name;
  // Without a type a value could not be interpreted, so the entry ends after its name.
  if (entry.type.empty())
    return;
  archive << XMLArchive::Tag(kType) << entry.type;
  if (entry.value)
    archive << XMLArchive::Tag(kValue) << *entry.value;
}

// The type asked for, not the one the option is stored with, selects the typed getter. An unknown
// type gives no text, and WriteEntry then sends the name and the type back without a value.
std::optional<std::string> ReadOptionText(OptionsManager& options,
                                          const std::string& name,
                                          const std::string& type) {
  if (type == kBooleanType)
    return xml_text_forms::Boolean(options.GetBoolOption(name));
  if (type == kIntegerType)
    return xml_text_forms::Decimal(static_cast<std::int64_t>(options.GetIntOption(name)));
  if (type == kStringType)
    return options.GetStringOption(name);
  return std::nullopt;
}

// Here the cached value's own type decides, unlike in ReadOptionText: a cached integer 5 becomes
// its name, "INTEGER" and "5".
OptionEntry CachedEntry(const ValueProperty& value) {
  switch (value.GetType()) {
    case ValueProperty::kInteger:
      return {value.GetName(), kIntegerType,
              xml_text_forms::Decimal(static_cast<std::int64_t>(value.GetInteger()))};
    case ValueProperty::kBoolean:
      return {value.GetName(), kBooleanType, xml_text_forms::Boolean(value.GetBoolean())};
    case ValueProperty::kText:
      return {value.GetName(), kStringType, value.GetText()};
    default:
      // Any other kind is still listed, but by name only, because WriteEntry stops at the empty
      // type.
      return {value.GetName(), std::string(), std::nullopt};
  }
}

// Reads an optional "Name" with its "Type"; writes either that one option or one "Option"
// element per cached option.
class GetOptionParameterInfo : public ParameterInfo {
 public:
  GetOptionParameterInfo() : ParameterInfo(0) {}

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading()) {
      // The current element is checked first because the name is optional. If it is absent, name_
      // stays empty, which Execute takes as a request for the whole list.
      if (archive.CurrentName() == kName)
        archive >> XMLArchive::Tag(kName) >> name_ >> XMLArchive::Tag(kType) >> type_;
      return;
    }
    // A single entry takes precedence and is written without an enclosing element; the list wraps
    // each entry in one, so that the names and values of different options stay apart.
    if (single_) {
      WriteEntry(archive, *single_);
      return;
    }
    for (const OptionEntry& entry : listed_) {
      XMLArchive::ElementScope scope(archive, kOption);
      WriteEntry(archive, entry);
    }
  }

  const std::string& GetName() const { return name_; }
  const std::string& GetType() const { return type_; }
  void SetSingle(OptionEntry entry) { single_ = std::move(entry); }
  void SetListed(std::vector<OptionEntry> entries) { listed_ = std::move(entries); }

 private:
  std::string name_;
  std::string type_;
  std::optional<OptionEntry> single_;
  std::vector<OptionEntry> listed_;
};

// Uses one parameter object for the question and the answer: Execute reads the name and type from
// it and stores the result in its other fields.
class HandleGetOptionProcess : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetOptionProcess(3, package);
  }

  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), parameters_) &&
           StatusKeepingHandler::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // With no manager neither result is set, and the answer holds no option.
    if (OptionsManager* options = OptionsManager::GetInstance()) {
      const std::string& name = parameters_.GetName();
      if (!name.empty()) {
        const std::string& type = parameters_.GetType();
        // The name and type are references into parameters_, but the entry copies them and
        // SetSingle replaces only the result, so they stay valid throughout.
        parameters_.SetSingle({name, type, ReadOptionText(*options, name, type)});
      } else {
        std::vector<OptionEntry> entries;
        for (const ValueProperty& value : options->GetCachedOptions())
          entries.push_back(CachedEntry(value));
        parameters_.SetListed(std::move(entries));
      }
    }
    GetProcessPackage()->Respond(parameters_);
    return true;
  }

 private:
  GetOptionParameterInfo parameters_;
};

// Reads the options to set: consecutive "Option" elements, or one "Name", "Type", "Value".
class SetOptionParameterInfo : public ParameterInfo {
 public:
  SetOptionParameterInfo() : ParameterInfo(0) {}

  void Serialize(XMLArchive& archive) override {
    if (!archive.IsLoading())
      return;
    // The first element settles the form of the request. In the list form, reading ends at the
    // first element that is not an option, so options after it are not picked up.
    if (archive.CurrentName() == kOption) {
      while (archive.CurrentName() == kOption) {
        // Made anew for each element, so a value missing from one option cannot be filled from the
        // option before it.
        XMLObject option;
        {
          // The inner block closes the element before the loop looks at the current name again;
          // otherwise that test would be made inside the option just read.
          XMLArchive::ElementScope scope(archive, kOption);
          option.Serialize(archive);
        }
        // The list form stores a value whatever the type is; Execute passes over the unknown
        // types.
        options_.push_back({option.Get(kName), option.Get(kType), option.Get(kValue)});
      }
      return;
    }
    // A request with neither form yields no options, and the handler then just sends its empty
    // answer.
    if (archive.CurrentName() != kName)
      return;
    OptionEntry entry;
    archive >> XMLArchive::Tag(kName) >> entry.name >> XMLArchive::Tag(kType) >> entry.type;
    // An unknown type leaves the value element unread and the entry without a value. The entry is
    // still added, but it sets nothing.
    if (IsKnownType(entry.type)) {
      std::string value;
      archive >> XMLArchive::Tag(kValue) >> value;
      entry.value = value;
    }
    options_.push_back(std::move(entry));
  }

  const std::vector<OptionEntry>& GetOptions() const { return options_; }

 private:
  std::vector<OptionEntry> options_;
};

// Applies the entries in the order they were read, so if a name comes twice the later one is set
// last.
class HandleSetOptionProcess : public StatusResettingHandler {
 public:
  using StatusResettingHandler::StatusResettingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetOptionProcess(3, package);
  }

  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), parameters_) &&
           StatusResettingHandler::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    if (OptionsManager* options = OptionsManager::GetInstance()) {
      // A write the options file refuses leaves the option as it was; it is not reported.
      bool written = false;
      for (const OptionEntry& entry : parameters_.GetOptions()) {
        // Gives the typed setters a plain text; an entry lacks a value only when its type is
        // unknown, and then no setter is called.
        const std::string value = entry.value.value_or(std::string());
        if (entry.type == kBooleanType)
          written |= options->SetBoolOption(entry.name, xml_text_forms::ReadBoolean(value), false);
        else if (entry.type == kIntegerType)
          written |= options->SetIntOption(entry.name, xml_text_forms::ReadDecimal32(value), false);
        else if (entry.type == kStringType)
          written |= options->SetStringOption(entry.name, value, false);
      }
      // The operator |= always evaluates its right side, so each setter runs even after an earlier
      // success. The options are then saved once for the whole request, and not at all if no
      // setter returned true.
      if (written)
        options->Save();
    }
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return true;
  }

 private:
  SetOptionParameterInfo parameters_;
};

// Runs on the process runner and leaves the status alone.
class HandleSetOptionsFileProcess : public RegisterableProcess {
 public:
  using RegisterableProcess::RegisterableProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetOptionsFileProcess(4, package);
  }

  bool Initialize() override {
    if (!GetProcessPackage()->ReadParameters(parameters_) && parameters_.GetPath().empty()) {
      GetProcessPackage()->Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    return ExecTalvoraProcess::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // A static call, so unlike the two handlers above this one does not need a manager instance to
    // exist.
    OptionsManager::SetOptionsFile(parameters_.GetPath());
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return true;
  }

  void Finish() override { ExecTalvoraProcess::Finish(); }

 private:
  PathParameterInfo parameters_;
};

// Evaluated from left to right, stopping at the first registration that returns false.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetOptionProcess>({kGetOption}) &&
    RegisterRequestHandler<HandleSetOptionProcess>({kSetOption}) &&
    RegisterRequestHandler<HandleSetOptionsFileProcess>({kSetOptionsFile});

}  // namespace
