/*
 * Builds the product's name, version and legal notice, and draws them into a rectangle. The values
 * come from the version block of a library beside the program, or from fixed defaults when that
 * cannot be loaded. DrawProductText builds the text anew on each call, puts it at the rectangle's
 * bottom and adds the version line, if there is one, below the middle.
 */
#include "wizard/ui/product_text.h"

#include <cstring>

#include "platform/ui/window_dc.h"
#include "shared/files/file_version_info.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kProductName = 8000;
constexpr win::UINT kVersionWord = 8005;
constexpr char kDefaultVersion[] = "v1.0";
constexpr char kBuiltInNotice[] = "Copyright (C) Talvora Systems. All rights reserved.";
constexpr char kLibraryName[] = "VRNLProResource.dll";
constexpr win::UINT kVersionFace = 8006;
constexpr win::UINT kVersionColour = 8201;
constexpr int kVersionPoints = 110;  // tenths
constexpr int kVersionWeight = 600;

}  // namespace

std::string ResourceLibraryPath() {
  // A null module means the running program, so the folder is the program's.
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
  // The line needs a nonzero version number in the block. Leading "v" characters are dropped, so
  // "v2.5" gives "2.5" after the word.
  if (read && info.GetFixedVersion(true) != 0)
    product.version_line =
        LoadResourceString(kVersionWord) + " " + version.substr(version.find_first_not_of('v'));
  return product;
}

void DrawProductText(mfc::CDC* dc,
                     const win::RECT& inset,
                     win::COLORREF text_colour,
                     int version_right_gap,
                     int version_top_gap) {
  const ProductText product = MakeProductText();
  dc->SetBkMode(win::TRANSPARENT);
  const win::HGDIOBJ previous_font = dc->SelectStockObject(win::DEFAULT_GUI_FONT);
  dc->SetTextColor(text_colour);
  win::RECT measured = inset;
  // DT_CALCRECT only measures. If the wrapped text is 52 high and the inset's bottom is 200, the
  // text starts at 148.
  dc->DrawText(product.text, &measured, win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX);
  win::RECT text{inset.left, inset.bottom - (measured.bottom - measured.top), inset.right,
                 inset.bottom};
  dc->DrawText(product.text, &text, win::DT_WORDBREAK | win::DT_NOPREFIX);
  // Declared outside the block so that the font outlives its selection; the previous font is put
  // back before this one is destroyed.
  mfc::CFont font;
  if (!product.version_line.empty()) {
    win::LOGFONT face{};
    // CreatePointFontIndirect reads the height in tenths of a point, not in pixels.
    face.lfHeight = kVersionPoints;
    face.lfWeight = kVersionWeight;
    // The last byte is left alone and stays zero from the initialisation, so a long name is cut
    // but still terminated.
    std::strncpy(face.lfFaceName, LoadResourceString(kVersionFace).c_str(),
                 sizeof face.lfFaceName - 1);
    font.CreatePointFontIndirect(&face, dc);
    dc->SelectObject(&font);
    dc->SetTextColor(LoadColorResource(kVersionColour));
    const win::LONG height = dc->GetTextExtent(product.version_line).cy;
    // An inset from 0 to 200, a height of 16 and a gap of 10 put the top at 126.
    const win::LONG top = inset.top + (inset.bottom - inset.top) / 2 + height + version_top_gap;
    win::RECT line{inset.left, top, inset.right - version_right_gap, top + height};
    dc->DrawText(product.version_line, &line,
                 win::DT_RIGHT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  }
  dc->SelectObject(previous_font);
}
