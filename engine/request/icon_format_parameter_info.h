// The icon part of tree and list requests: what is sent for each item's icon, at which colour
// depth, from which image list and for which kind of items.
#ifndef ENGINE_REQUEST_ICON_FORMAT_PARAMETER_INFO_H_
#define ENGINE_REQUEST_ICON_FORMAT_PARAMETER_INFO_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KYVImageList;
class XMLArchive;

class IconFormatParameterInfo {
 public:
  enum Format : std::int32_t { kNone = 0, kIndex = 1, kPath = 2, kImage = 3, kAll = 4 };
  enum Colors : std::int32_t { k16Colors = 0, kTrueColors = 1 };
  // An icon written after the item's own one: image index and element name.
  using ExtraIcon = std::pair<std::int32_t, std::string>;

  IconFormatParameterInfo() = default;
  IconFormatParameterInfo(const IconFormatParameterInfo&) = default;
  IconFormatParameterInfo& operator=(const IconFormatParameterInfo&) = default;
  virtual ~IconFormatParameterInfo() = default;

  // Reading only: the optional element "Icon" with the attributes "Format" (default "Path")
  // and "Colors" (default "true"), looked up without regard to case. An unknown text raises
  // XMLArchiveException code 9 with error 87. Writing writes nothing.
  virtual void Serialize(XMLArchive& archive);

  // Set by the handler, never read from a request; not owned.
  KYVImageList* GetImageList() const { return image_list_; }
  void SetImageList(KYVImageList* image_list) { image_list_ = image_list; }
  std::int32_t GetColors() const { return colors_; }
  void SetColors(std::int32_t colors) { colors_ = colors; }
  std::int32_t GetFormat() const { return format_; }
  void SetFormat(std::int32_t format) { format_ = format; }
  // The kind of items the icons belong to (1 to 11); marks which consumer received an icon.
  std::int32_t GetIconKind() const { return icon_kind_; }
  void SetIconKind(std::int32_t icon_kind) { icon_kind_ = icon_kind; }
  const std::vector<ExtraIcon>& GetExtraIcons() const { return extra_icons_; }
  void AddExtraIcon(std::int32_t index, std::string element_name) {
    extra_icons_.emplace_back(index, std::move(element_name));
  }

 private:
  KYVImageList* image_list_ = nullptr;
  std::int32_t colors_ = kTrueColors;
  std::int32_t format_ = kNone;
  std::int32_t icon_kind_ = 0;
  std::vector<ExtraIcon> extra_icons_;
};

#endif  // ENGINE_REQUEST_ICON_FORMAT_PARAMETER_INFO_H_
