#include "wizard/ui/product_text.h"

#include "shared/files/file_version_info.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kProductName = 8000;
constexpr win::UINT kVersionWord = 8005;
constexpr char kDefaultVersion[] = "v1.0";
constexpr char kBuiltInNotice[] = "Copyright (C) Talvora Systems. All rights reserved.";
constexpr char kLibraryName[] = "VRNLProResource.dll";

}  // namespace

std::string ResourceLibraryPath() {
  FilePath library = FilePath::GetModuleFileName(nullptr).GetParent();
  library.Append(kLibraryName);
  return library.GetString();
}

ProductText MakeProductText(const std::string& library_path) {
  FileVersionInfo info(library_path);
  bool read = info.Load();
  std::string version = read ? info.GetVersionText(true) : kDefaultVersion;
  std::string notice = read ? info.GetStringValue("LegalCopyright") : kBuiltInNotice;
  ProductText product;
  product.text = LoadResourceString(kProductName) + " " + version + "\r\n" + notice;
  if (read && info.GetFixedVersion(true) != 0)
    product.version_line =
        LoadResourceString(kVersionWord) + " " + version.substr(version.find_first_not_of('v'));
  return product;
}
