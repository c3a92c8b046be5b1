#include "platform/machine/hive_change.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "platform/machine/hive_text.h"

namespace machine {

std::string FormatChange(const HiveChange& change) {
  char time[32];
  std::snprintf(time, sizeof time, "%llx", static_cast<unsigned long long>(change.time));
  std::string line(1, static_cast<char>(change.kind));
  line += time;
  line += " [";
  line += FormatKeyPath(change.path);
  line += ']';
  switch (change.kind) {
    case HiveChange::Kind::kCreateKey:
      if (!change.class_name.empty()) {
        line += ' ';
        line += QuoteText(change.class_name);
      }
      break;
    case HiveChange::Kind::kSetValue:
      line += ' ';
      line += FormatValue(change.value, false);
      break;
    case HiveChange::Kind::kDeleteValue:
      line += ' ';
      line += change.value.name.empty() ? std::string("@") : QuoteText(change.value.name);
      break;
    case HiveChange::Kind::kDeleteKey:
      break;
  }
  line += '\n';
  return line;
}

HiveChange ParseChange(std::string_view line) {
  if (line.empty())
    throw std::invalid_argument("empty journal line");
  HiveChange change;
  char kind = line[0];
  if (kind != '+' && kind != '=' && kind != '-' && kind != 'x')
    throw std::invalid_argument("unknown journal entry");
  change.kind = static_cast<HiveChange::Kind>(kind);
  LineReader in{line, 1};
  std::size_t digits = 0;
  while (!in.AtEnd() && std::isxdigit(static_cast<unsigned char>(in.Peek())) && digits < 16) {
    char c = in.Peek();
    change.time =
        change.time * 16 + static_cast<FileTime>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    ++in.pos;
    ++digits;
  }
  if (digits == 0)
    throw std::invalid_argument("journal entry without a time");
  in.SkipSpaces();
  change.path = ParseBracketPath(in);
  if (change.path.size() > kMaxKeyDepth)
    throw std::invalid_argument("key more than " + std::to_string(kMaxKeyDepth) + " levels deep");
  in.SkipSpaces();
  switch (change.kind) {
    case HiveChange::Kind::kCreateKey:
      if (in.Peek() == '"')
        change.class_name = ParseQuoted(in);
      break;
    case HiveChange::Kind::kSetValue:
      change.value = ParseValueLine(in);
      break;
    case HiveChange::Kind::kDeleteValue:
      if (in.Peek() == '@')
        ++in.pos;
      else
        change.value.name = ParseQuoted(in);
      break;
    case HiveChange::Kind::kDeleteKey:
      break;
  }
  in.SkipSpaces();
  if (!in.AtEnd())
    throw std::invalid_argument("unexpected text at the end of a journal entry");
  return change;
}

void ApplyChange(RegKey& root, const HiveChange& change) {
  if (change.kind == HiveChange::Kind::kDeleteKey) {
    if (change.path.empty())
      return;
    KeyPath parent_path(change.path.begin(), change.path.end() - 1);
    RegKey* parent = root.Find(parent_path);
    if (parent && parent->RemoveSubkey(change.path.back()))
      parent->set_modified(change.time);
    return;
  }
  RegKey* key = &root;
  for (const auto& part : change.path) {
    bool created = false;
    RegKey* sub = &key->AddSubkey(part, change.time, &created);
    if (created) {
      key->set_modified(change.time);
      if (change.kind == HiveChange::Kind::kCreateKey && &part == &change.path.back())
        sub->set_class_name(change.class_name);
    }
    key = sub;
  }
  switch (change.kind) {
    case HiveChange::Kind::kSetValue:
      key->SetValue(change.value);
      key->set_modified(change.time);
      break;
    case HiveChange::Kind::kDeleteValue:
      if (key->RemoveValue(change.value.name))
        key->set_modified(change.time);
      break;
    default:
      break;
  }
}

}  // namespace machine
