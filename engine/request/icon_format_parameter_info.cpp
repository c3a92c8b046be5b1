/*
 * Reads the optional Icon element of a request, turning the text of its attributes into numbers by
 * their position in a table, and refuses text that the table lacks.
 */
#include "engine/request/icon_format_parameter_info.h"

#include <array>
#include <string_view>

#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_archive.h"

namespace {

// The position is the value stored in format_, so the order must match the Format enum: "image"
// matches entry 3, which is kImage.
constexpr std::array<std::string_view, 5> kFormats = {"None", "Index", "Path", "Image", "All"};
constexpr std::array<std::string_view, 2> kColors = {"16", "true"};

// The attribute's text (or `fallback` when the element has none) looked up in `table`.
template <std::size_t N>
std::int32_t ReadChoice(XMLArchive& archive,
                        const std::string& name,
                        std::string_view fallback,
                        const std::array<std::string_view, N>& table) {
  std::string text(fallback);
  if (archive.HasAttribute(name))
    archive >> XMLArchive::Tag(name, XMLArchive::kAttribute) >> text;
  for (std::size_t i = 0; i < N; ++i) {
    if (StringUtility::CompareNoCase(text, table[i]) == 0)
      return static_cast<std::int32_t>(i);
  }
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                            win::ERROR_INVALID_PARAMETER);
}

}  // namespace

void IconFormatParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  if (archive.CurrentName() != "Icon") {
    format_ = kNone;
    return;
  }
  format_ = ReadChoice(archive, "Format", "Path", kFormats);
  colors_ = ReadChoice(archive, "Colors", "true", kColors);
  std::string ignored;
  // Both attributes must be read first: this read takes the element itself and moves the archive
  // past it, to whatever follows.
  archive >> XMLArchive::Tag("Icon") >> ignored;
}
