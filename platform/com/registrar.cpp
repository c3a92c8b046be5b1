#include "platform/com/registrar.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/com/registry_key.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace win {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Value {
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

struct Entry {
  enum Kind { kKey, kNoRemove, kForceRemove, kDelete, kValue } kind = kKey;
  std::string name;
  std::optional<Value> value;
  std::vector<Entry> children;
};

struct Root {
  HKEY key;
  std::vector<Entry> children;
};

// Replaces %NAME% and %%; nothing for an unknown variable or a lone %.
std::optional<std::string> Substitute(std::string_view text, const RegistrarVariables& variables) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result.push_back(text[i]);
      continue;
    }
    std::size_t end = text.find('%', i + 1);
    if (end == std::string_view::npos)
      return std::nullopt;
    std::string name(text.substr(i + 1, end - i - 1));
    if (name.empty()) {
      result.push_back('%');
    } else {
      auto found = variables.find(name);
      if (found == variables.end())
        return std::nullopt;
      result += found->second;
    }
    i = end;
  }
  return result;
}

std::optional<std::vector<Token>> Tokenize(std::string_view script,
                                           const RegistrarVariables& variables) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < script.size()) {
    unsigned char c = static_cast<unsigned char>(script[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    Token token;
    std::string raw;
    if (c == '\'') {
      token.quoted = true;
      for (++i;; ++i) {
        if (i >= script.size())
          return std::nullopt;
        if (script[i] == '\'') {
          if (i + 1 < script.size() && script[i + 1] == '\'') {
            raw.push_back('\'');
            ++i;
            continue;
          }
          ++i;
          break;
        }
        raw.push_back(script[i]);
      }
    } else {
      while (i < script.size() && !std::isspace(static_cast<unsigned char>(script[i])))
        raw.push_back(script[i++]);
    }
    auto text = Substitute(raw, variables);
    if (!text)
      return std::nullopt;
    token.text = std::move(*text);
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::optional<HKEY> RootKey(std::string_view name) {
  struct Known {
    const char* short_name;
    const char* long_name;
    HKEY key;
  } known[] = {{"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
               {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
               {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
               {"HKU", "HKEY_USERS", HKEY_USERS},
               {"HKCC", "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
  for (const Known& k : known) {
    if (EqualsNoCase(name, k.short_name) || EqualsNoCase(name, k.long_name))
      return k.key;
  }
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<std::vector<Root>> Parse() {
    std::vector<Root> roots;
    while (position_ < tokens_.size()) {
      auto key = RootKey(tokens_[position_].text);
      if (!key || tokens_[position_].quoted)
        return std::nullopt;
      ++position_;
      Root root{*key, {}};
      if (!Block(&root.children))
        return std::nullopt;
      roots.push_back(std::move(root));
    }
    return roots;
  }

 private:
  bool IsWord(std::string_view word) const {
    return position_ < tokens_.size() && !tokens_[position_].quoted &&
           EqualsNoCase(tokens_[position_].text, word);
  }

  bool Block(std::vector<Entry>* entries) {
    if (!IsWord("{"))
      return false;
    ++position_;
    while (!IsWord("}")) {
      if (position_ >= tokens_.size())
        return false;
      Entry entry;
      if (!Line(&entry))
        return false;
      entries->push_back(std::move(entry));
    }
    ++position_;
    return true;
  }

  bool Line(Entry* entry) {
    if (IsWord("val")) {
      entry->kind = Entry::kValue;
      ++position_;
    } else if (IsWord("NoRemove")) {
      entry->kind = Entry::kNoRemove;
      ++position_;
    } else if (IsWord("ForceRemove")) {
      entry->kind = Entry::kForceRemove;
      ++position_;
    } else if (IsWord("Delete")) {
      entry->kind = Entry::kDelete;
      ++position_;
    }
    if (position_ >= tokens_.size() || IsWord("{") || IsWord("}") || IsWord("="))
      return false;
    entry->name = tokens_[position_++].text;
    if (IsWord("=")) {
      ++position_;
      Value value;
      if (!ValueOf(&value))
        return false;
      entry->value = std::move(value);
    } else if (entry->kind == Entry::kValue) {
      return false;
    }
    if (entry->kind != Entry::kValue && IsWord("{"))
      return Block(&entry->children);
    return true;
  }

  bool ValueOf(Value* value) {
    if (position_ + 1 >= tokens_.size() || tokens_[position_].quoted)
      return false;
    std::string type = tokens_[position_].text;
    const Token& data = tokens_[position_ + 1];
    if (!data.quoted && (data.text == "{" || data.text == "}"))
      return false;
    position_ += 2;
    if (EqualsNoCase(type, "s") || EqualsNoCase(type, "e")) {
      value->type = EqualsNoCase(type, "s") ? REG_SZ : REG_EXPAND_SZ;
      value->data.assign(data.text.begin(), data.text.end());
      value->data.push_back(0);
      return true;
    }
    if (EqualsNoCase(type, "d")) {
      const std::string& text = data.text;
      bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
      std::string digits = hex ? text.substr(2) : text;
      if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return false;
      unsigned long long number = 0;
      for (char c : digits) {
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))
                        ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                        : -1;
        if (digit < 0)
          return false;
        number = number * (hex ? 16 : 10) + static_cast<unsigned>(digit);
      }
      if (number > 0xFFFFFFFFull)
        return false;
      value->type = REG_DWORD;
      for (int i = 0; i < 4; ++i)
        value->data.push_back(static_cast<BYTE>(number >> (8 * i)));
      return true;
    }
    if (EqualsNoCase(type, "b")) {
      const std::string& text = data.text;
      if (text.size() % 2)
        return false;
      value->type = REG_BINARY;
      for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
          return false;
        value->data.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
      }
      return true;
    }
    return false;
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
};

LONG SetValue(HKEY key, const std::string& name, const Value& value) {
  return RegSetValueEx(key, name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
}

LONG Register(HKEY parent, const Entry& entry) {
  if (entry.kind == Entry::kValue)
    return SetValue(parent, entry.name, *entry.value);
  if (entry.kind == Entry::kDelete || entry.kind == Entry::kForceRemove) {
    LONG status = DeleteKeyTree(parent, entry.name);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return status;
    if (entry.kind == Entry::kDelete)
      return ERROR_SUCCESS;
  }
  RegistryKey key;
  if (LONG status = key.Create(parent, entry.name))
    return status;
  if (entry.value) {
    if (LONG status = SetValue(key.Get(), "", *entry.value))
      return status;
  }
  for (const Entry& child : entry.children) {
    if (LONG status = Register(key.Get(), child))
      return status;
  }
  return ERROR_SUCCESS;
}

LONG Unregister(HKEY parent, const Entry& entry) {
  if (entry.kind == Entry::kValue) {
    LONG status = RegDeleteValue(parent, entry.name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  if (entry.kind == Entry::kForceRemove || entry.kind == Entry::kDelete) {
    LONG status = DeleteKeyTree(parent, entry.name);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  RegistryKey key;
  LONG status = key.Open(parent, entry.name, KEY_ALL_ACCESS);
  if (status == ERROR_FILE_NOT_FOUND)
    return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS)
    return status;
  for (const Entry& child : entry.children) {
    if (LONG child_status = Unregister(key.Get(), child))
      return child_status;
  }
  if (entry.kind == Entry::kNoRemove || HasSubKeys(key.Get()))
    return ERROR_SUCCESS;
  key = RegistryKey();
  status = DeleteKeyTree(parent, entry.name);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::optional<std::vector<Root>> ParseScript(std::string_view script,
                                             const RegistrarVariables& variables) {
  auto tokens = Tokenize(script, variables);
  if (!tokens)
    return std::nullopt;
  return Parser(std::move(*tokens)).Parse();
}

}  // namespace

HRESULT RegisterScript(std::string_view script, const RegistrarVariables& variables) {
  auto roots = ParseScript(script, variables);
  if (!roots)
    return DISP_E_EXCEPTION;
  for (const Root& root : *roots) {
    for (const Entry& entry : root.children) {
      if (LONG status = Register(root.key, entry))
        return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
  }
  return S_OK;
}

HRESULT UnregisterScript(std::string_view script, const RegistrarVariables& variables) {
  auto roots = ParseScript(script, variables);
  if (!roots)
    return DISP_E_EXCEPTION;
  for (const Root& root : *roots) {
    for (const Entry& entry : root.children) {
      if (LONG status = Unregister(root.key, entry))
        return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
  }
  return S_OK;
}

}  // namespace win
