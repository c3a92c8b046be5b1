// winmachine reg DIR query|add|delete|export|import, with reg.exe's meaning and value syntax.
#include <cstdio>
#include <string>

#include "platform/machine/machine_registry.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "tools/winmachine/commands.h"
#include "tools/winmachine/reg_file.h"
#include "tools/winmachine/reg_syntax.h"

namespace winmachine {
namespace {

// The options of one reg operation, as reg.exe spells them (/v NAME, /ve, /t TYPE ...).
struct RegOptions {
  std::vector<std::string> positional;
  std::string value_name;
  bool has_value_name = false;
  bool empty_value_name = false;  // /ve
  bool all_values = false;        // /va
  std::string type = "REG_SZ";
  std::string data;
  std::string separator = "\\0";
  bool recursive = false;
  bool force = false;
};

std::string Lower(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// `allowed` lists the option names (" v ve s "); with `separator`, /s takes the REG_MULTI_SZ
// separator, else it asks for every subkey.
RegOptions ParseOptions(const Arguments& args,
                        std::size_t first,
                        const std::string& allowed,
                        bool separator = false) {
  RegOptions options;
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string option = Lower(args[i]);
    std::string padded(1, ' ');
    padded += option.substr(1);
    padded += ' ';
    bool is_option = option.size() >= 2 && (option[0] == '/' || option[0] == '-') &&
                     allowed.find(padded) != std::string::npos;
    if (!is_option) {
      options.positional.push_back(ToAnsi(args[i]));
      continue;
    }
    option = option.substr(1);
    auto next = [&]() -> std::string {
      if (i + 1 >= args.size())
        throw UsageError("option " + args[i] + " needs a value");
      return ToAnsi(args[++i]);
    };
    if (option == "v") {
      options.value_name = next();
      options.has_value_name = true;
    } else if (option == "ve") {
      options.empty_value_name = true;
    } else if (option == "va") {
      options.all_values = true;
    } else if (option == "t") {
      options.type = next();
    } else if (option == "d") {
      options.data = next();
    } else if (option == "s") {
      if (separator)
        options.separator = next();
      else
        options.recursive = true;
    } else if (option == "f" || option == "y") {
      options.force = true;
    }
  }
  if (options.has_value_name + options.empty_value_name + options.all_values > 1)
    throw UsageError("give only one of /v, /ve and /va");
  return options;
}

std::string Problem(win::LONG status) {
  std::string text = ErrorText(status);
  if (status == static_cast<win::LONG>(win::ERROR_BADDB) ||
      status == static_cast<win::LONG>(win::ERROR_REGISTRY_IO_FAILED)) {
    text += ' ';
    text += machine::Registry::Current().problem();
  }
  return text;
}

int Failed(win::LONG status) {
  std::fprintf(stderr, "%s\n", Problem(status).c_str());
  bool broken = status == static_cast<win::LONG>(win::ERROR_BADDB);
  return broken ? 2 : 1;
}

std::string ValueLine(const NamedValue& value) {
  std::string line = "    ";
  line += value.name.empty() ? std::string("(Default)") : ToUtf8(value.name);
  line += "    ";
  line += TypeName(value.type);
  line += "    ";
  line += FormatData(value.type, value.data);
  line += '\n';
  return line;
}

win::LONG PrintKey(win::HKEY key, const KeyName& name, bool recursive) {
  std::vector<NamedValue> values;
  std::vector<std::string> subkeys;
  win::LONG status = ReadValues(key, &values);
  if (status == win::ERROR_SUCCESS)
    status = ReadSubkeys(key, &subkeys);
  if (status != win::ERROR_SUCCESS)
    return status;
  std::string out = ToUtf8(name.Text()) + "\n";
  for (const auto& value : values)
    out += ValueLine(value);
  if (!recursive) {
    if (!subkeys.empty())
      out += "\n";
    for (const auto& sub : subkeys)
      out += ToUtf8(name.Child(sub).Text()) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  if (!recursive)
    return win::ERROR_SUCCESS;
  for (const auto& sub : subkeys) {
    win::HKEY child = nullptr;
    status = win::RegOpenKeyEx(key, sub.c_str(), 0, win::KEY_READ, &child);
    if (status != win::ERROR_SUCCESS)
      return status;
    std::fputs("\n", stdout);
    status = PrintKey(child, name.Child(sub), true);
    win::RegCloseKey(child);
    if (status != win::ERROR_SUCCESS)
      return status;
  }
  return win::ERROR_SUCCESS;
}

int Query(const Arguments& args) {
  RegOptions options = ParseOptions(args, 2, " v ve s ");
  if (options.positional.size() != 1)
    throw UsageError("usage: reg DIR query KEY [/v NAME | /ve] [/s]");
  KeyName name = ParseKeyName(options.positional[0]);
  win::HKEY key = nullptr;
  win::LONG status = win::RegOpenKeyEx(name.root, name.path.c_str(), 0, win::KEY_READ, &key);
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  if (options.has_value_name || options.empty_value_name) {
    NamedValue value;
    value.name = options.value_name;
    win::DWORD size = 0;
    status = win::RegQueryValueEx(key, value.name.c_str(), nullptr, &value.type, nullptr, &size);
    value.data.resize(size);
    if (status == win::ERROR_SUCCESS)
      status = win::RegQueryValueEx(key, value.name.c_str(), nullptr, &value.type,
                                    value.data.data(), &size);
    win::RegCloseKey(key);
    if (status != win::ERROR_SUCCESS)
      return Failed(status);
    std::printf("\n%s\n%s\n", ToUtf8(name.Text()).c_str(), ValueLine(value).c_str());
    return 0;
  }
  std::fputs("\n", stdout);
  status = PrintKey(key, name, options.recursive);
  win::RegCloseKey(key);
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  std::fputs("\n", stdout);
  return 0;
}

bool ValueExists(const KeyName& name, const std::string& value_name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(name.root, name.path.c_str(), 0, win::KEY_QUERY_VALUE, &key) !=
      win::ERROR_SUCCESS)
    return false;
  bool exists = win::RegQueryValueEx(key, value_name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                win::ERROR_SUCCESS;
  win::RegCloseKey(key);
  return exists;
}

int Add(const Arguments& args) {
  RegOptions options = ParseOptions(args, 2, " v ve t s d f ", true);
  if (options.positional.size() != 1)
    throw UsageError(
        "usage: reg DIR add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]");
  KeyName name = ParseKeyName(options.positional[0]);
  bool with_value = options.has_value_name || options.empty_value_name;
  win::DWORD type = ParseTypeName(options.type);
  std::vector<win::BYTE> data = ParseData(type, options.data, options.separator);
  if (name.path.empty() && !with_value)
    throw UsageError("give a key below the root");
  if (with_value && !options.force && ValueExists(name, options.value_name))
    throw UsageError("the value " +
                     (options.value_name.empty() ? "(Default)" : "\"" + options.value_name + "\"") +
                     " exists; add /f to overwrite it");
  win::HKEY key = nullptr;
  win::LONG status = win::RegCreateKeyEx(name.root, name.path.c_str(), 0, nullptr, 0,
                                         win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  if (with_value)
    status = win::RegSetValueEx(key, options.value_name.c_str(), 0, type, data.data(),
                                static_cast<win::DWORD>(data.size()));
  win::RegCloseKey(key);
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  std::puts("The operation completed successfully.");
  return 0;
}

int Delete(const Arguments& args) {
  RegOptions options = ParseOptions(args, 2, " v ve va f ");
  if (options.positional.size() != 1)
    throw UsageError("usage: reg DIR delete KEY [/v NAME | /ve | /va] [/f]");
  KeyName name = ParseKeyName(options.positional[0]);
  win::LONG status = win::ERROR_SUCCESS;
  if (!options.has_value_name && !options.empty_value_name && !options.all_values) {
    if (IsHiveTop(name))
      throw UsageError(name.Text() + " is a root key or the top of a hive and cannot be deleted");
    auto slash = name.path.rfind('\\');
    std::string parent_path = slash == std::string::npos ? "" : name.path.substr(0, slash);
    std::string leaf = slash == std::string::npos ? name.path : name.path.substr(slash + 1);
    win::HKEY parent = nullptr;
    status = win::RegOpenKeyEx(name.root, parent_path.c_str(), 0, win::KEY_ALL_ACCESS, &parent);
    if (status == win::ERROR_SUCCESS) {
      status = DeleteTree(parent, leaf);
      win::RegCloseKey(parent);
    }
  } else {
    win::HKEY key = nullptr;
    status = win::RegOpenKeyEx(name.root, name.path.c_str(), 0, win::KEY_ALL_ACCESS, &key);
    if (status == win::ERROR_SUCCESS) {
      if (options.all_values) {
        std::vector<NamedValue> values;
        status = ReadValues(key, &values);
        for (const auto& value : values) {
          if (status == win::ERROR_SUCCESS)
            status = win::RegDeleteValue(key, value.name.c_str());
        }
      } else {
        status = win::RegDeleteValue(key, options.value_name.c_str());
      }
      win::RegCloseKey(key);
    }
  }
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  std::puts("The operation completed successfully.");
  return 0;
}

int Export(const Arguments& args) {
  RegOptions options = ParseOptions(args, 2, " y ");
  if (options.positional.size() != 2)
    throw UsageError("usage: reg DIR export KEY FILE [/y]");
  KeyName name = ParseKeyName(options.positional[0]);
  std::string file = ToUtf8(options.positional[1]);
  win::LONG status = ExportRegFile(name, file, options.force);
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  std::puts("The operation completed successfully.");
  return 0;
}

int Import(const Arguments& args) {
  RegOptions options = ParseOptions(args, 2, " ");
  if (options.positional.size() != 1)
    throw UsageError("usage: reg DIR import FILE");
  win::LONG status = ImportRegFile(ToUtf8(options.positional[0]));
  if (status != win::ERROR_SUCCESS)
    return Failed(status);
  std::puts("The operation completed successfully.");
  return 0;
}

}  // namespace

int RunReg(const Arguments& args) {
  if (args.size() < 2)
    throw UsageError("usage: reg DIR query|add|delete|export|import ...");
  UseMachine(args[0]);
  const std::string operation = Lower(args[1]);
  if (operation == "query")
    return Query(args);
  if (operation == "add")
    return Add(args);
  if (operation == "delete")
    return Delete(args);
  if (operation == "export")
    return Export(args);
  if (operation == "import")
    return Import(args);
  throw UsageError("unknown reg operation \"" + args[1] + "\"");
}

}  // namespace winmachine
