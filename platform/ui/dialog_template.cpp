/*
 * Decodes the packed bytes of a DLGTEMPLATE into a DialogTemplate. The format has texts of varying
 * length and so no fixed offsets: WordReader keeps one position, and ParseDialogTemplate has to
 * read the fields strictly in their stored order. A read past the end fails, and that failure
 * makes the whole parse return nothing rather than a partial dialog.
 */
#include "platform/ui/dialog_template.h"

#include <cstring>

#include "platform/win/codepage.h"

namespace ui {
namespace {

// Reads the little-endian words of a template, refusing to go past its end.
class WordReader {
 public:
  // Null data counts as zero bytes, so the first read fails instead of touching the pointer.
  WordReader(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}

  bool Word(win::WORD* value) {
    if (at_ + 2 > size_)
      return false;
    *value = static_cast<win::WORD>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  // The low word comes first: the bytes 40 00 C8 80 give 0x80C80040.
  bool Dword(win::DWORD* value) {
    win::WORD low = 0, high = 0;
    if (!Word(&low) || !Word(&high))
      return false;
    *value = low | (static_cast<win::DWORD>(high) << 16);
    return true;
  }
  bool Short(short* value) {
    win::WORD word = 0;
    if (!Word(&word))
      return false;
    *value = static_cast<short>(word);
    return true;
  }
  // A zero-terminated UTF-16 text.
  bool Text(std::string* text) {
    std::u16string wide;
    for (win::WORD c = 0;;) {
      if (!Word(&c))
        return false;
      if (c == 0)
        break;
      wide.push_back(static_cast<char16_t>(c));
    }
    *text = win::WideToAnsi(wide).value_or(std::string());
    return true;
  }
  // A text or, after 0xFFFF, an ordinal (given as "#n").
  bool TextOrOrdinal(std::string* text, win::WORD* ordinal) {
    // The first word decides the form, so a text has to be read again from `start`. The words FFFF
    // 0080 give ordinal 128 and "#128"; a single 0000 is an empty text with ordinal 0.
    win::WORD first = 0;
    std::size_t start = at_;
    if (!Word(&first))
      return false;
    if (first == 0xFFFF) {
      if (!Word(ordinal))
        return false;
      *text = "#" + std::to_string(*ordinal);
      return true;
    }
    *ordinal = 0;
    at_ = start;
    return Text(text);
  }
  // Rounds up to a multiple of four counted from the template's start: 37 becomes 40, and 40
  // stays. The result may lie past the end, where the next read is refused.
  void AlignDword() { at_ = (at_ + 3) & ~static_cast<std::size_t>(3); }
  bool Skip(std::size_t count) {
    if (at_ + count > size_)
      return false;
    at_ += count;
    return true;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string PredefinedClass(win::WORD atom) {
  switch (atom) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x83:
      return "ListBox";
    case 0x84:
      return "ScrollBar";
    case 0x85:
      return "ComboBox";
    default:
      return {};
  }
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, std::size_t size) {
  constexpr win::DWORD kSetFont = 0x40;
  WordReader in(data, size);
  DialogTemplate dialog;
  win::WORD count = 0, ordinal = 0;
  std::string menu, window_class;
  // The || chain runs left to right and stops at the first failure, which keeps the reads in
  // order. The menu and window class are read only to get past them.
  if (!in.Dword(&dialog.style) || !in.Dword(&dialog.ex_style) || !in.Word(&count) ||
      !in.Short(&dialog.x) || !in.Short(&dialog.y) || !in.Short(&dialog.cx) ||
      !in.Short(&dialog.cy) || !in.TextOrOrdinal(&menu, &ordinal) ||
      !in.TextOrOrdinal(&window_class, &ordinal) || !in.Text(&dialog.caption))
    return std::nullopt;
  // An extended template starts with the version 1 and 0xFFFF; this layer has none.
  if ((dialog.style & 0xFFFF) == 1 && (dialog.style >> 16) == 0xFFFF)
    return std::nullopt;
  if (dialog.style & kSetFont) {
    win::WORD points = 0;
    if (!in.Word(&points) || !in.Text(&dialog.font_face))
      return std::nullopt;
    dialog.font_points = points;
  }
  for (win::WORD i = 0; i < count; ++i) {
    DialogItem item;
    win::WORD extra = 0, atom = 0;
    in.AlignDword();
    if (!in.Dword(&item.style) || !in.Dword(&item.ex_style) || !in.Short(&item.x) ||
        !in.Short(&item.y) || !in.Short(&item.cx) || !in.Short(&item.cy) || !in.Word(&item.id) ||
        !in.TextOrOrdinal(&item.class_name, &atom) || !in.TextOrOrdinal(&item.text, &ordinal) ||
        !in.Word(&extra) || !in.Skip(extra))
      return std::nullopt;
    // A class given as an atom arrives as "#128" and is replaced by its name, here "Button". An
    // atom that PredefinedClass does not know rejects the template.
    if (atom && (item.class_name = PredefinedClass(atom)).empty())
      return std::nullopt;
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

}  // namespace ui
