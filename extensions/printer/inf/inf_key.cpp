/*
 * Reads the lines of an INF section through the setup library and turns them into pairs of key and
 * value. An iterator holds a context made of its own copy of the section, with the file open, and
 * the position of the current line in it. Iterator copies share that context; moving on first
 * separates it from the others, then advances the position and reads the new line into the current
 * pair.
 */
#include "extensions/printer/inf/inf_key.h"

#include <optional>
#include <utility>

namespace {

std::optional<std::string> ReadText(const win::INFCONTEXT& context,
                                    bool whole_line,
                                    win::DWORD field) {
  win::DWORD size = 0;
  auto read = [&](char* buffer, win::DWORD capacity) {
    return whole_line
               ? win::SetupGetLineText(&context, nullptr, nullptr, nullptr, buffer, capacity, &size)
               : win::SetupGetStringField(&context, field, buffer, capacity, &size);
  };
  // The first call has no buffer and only reports the size, terminator included: "INKJET" gives 7.
  // A size of 0 stops here, as size - 1 below would wrap around.
  if (!read(nullptr, 0) || size == 0)
    return std::nullopt;
  std::string text(size, '\0');
  if (!read(text.data(), size))
    return std::nullopt;
  text.resize(size - 1);
  return text;
}

}  // namespace

INFKey::INFKey(std::string key, std::string value)
    : valid_(!key.empty()), key_(std::move(key)), value_(std::move(value)) {}

struct INFKeyIterator::LineContext {
  explicit LineContext(const INFSection& section, const win::INFCONTEXT& at = {})
      : section(section), context(at) {
    // The copy of the section opened the file again: point the context into that one.
    context.Inf = context.CurrentInf = this->section.handle();
  }
  LineContext(const LineContext& other) : LineContext(other.section, other.context) {}

  INFSection section;
  win::INFCONTEXT context;
};

INFKeyIterator::INFKeyIterator(const INFSection& section)
    : line_(std::make_shared<LineContext>(section)) {
  if (!line_->section.IsValid())
    return;
  valid_ = win::SetupFindFirstLine(line_->section.handle(), line_->section.name().c_str(), nullptr,
                                   &line_->context);
  if (valid_)
    ReadLine();
}

INFKeyIterator::INFKeyIterator(const INFSection& section,
                               const win::INFCONTEXT& context,
                               const std::string& key)
    : line_(std::make_shared<LineContext>(section, context)) {
  // Only the text is read from the file; the key stays as the caller spelled it, whatever its case
  // in the INF.
  auto text = line_->section.IsValid() ? ReadText(line_->context, true, 0) : std::nullopt;
  valid_ = text.has_value();
  if (valid_)
    current_ = INFKey(key, *text);
}

INFKeyIterator& INFKeyIterator::Next() {
  if (!valid_)
    return *this;
  // Another iterator still stands on this line, so this one moves on a clone, which opens the file
  // again. Without it both would advance.
  if (line_.use_count() > 1)
    line_ = std::make_shared<LineContext>(*line_);
  valid_ = win::SetupFindNextLine(&line_->context, &line_->context);
  if (valid_)
    ReadLine();
  return *this;
}

INFKeyIterator INFKeyIterator::operator++(int) {
  // Sharing the context here sends Next() down its cloning path, so it++ reopens the file where
  // ++it on a sole owner does not.
  INFKeyIterator before = *this;
  Next();
  return before;
}

void INFKeyIterator::ReadLine() {
  auto key = ReadText(line_->context, false, 0);
  auto text = ReadText(line_->context, true, 0);
  if (!key || !text)
    return;
  INFKey read = key->empty() ? INFKey(*text, "") : INFKey(*key, *text);
  // A line whose key reads empty leaves the current line as it was.
  if (read.IsValid())
    current_ = std::move(read);
}
