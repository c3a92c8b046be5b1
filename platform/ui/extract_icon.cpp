/*
 * Extracts icons from a file as icon handles in a large and a small size. SourceOf chooses a
 * source by the file's name or extension: the system's icons, an ".ico" file or a module's
 * resources. ExtractIconEx then asks that source for its count or for pictures at 32 and 16
 * pixels, where a null picture means there is no such icon. The source lives for one call, and a
 * module stays loaded just as long.
 */
#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/res/resource_table.h"
#include "platform/ui/icon_image.h"
#include "platform/ui/icons.h"
#include "platform/win/file_name.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"

namespace ui {
namespace {

// The icons a file holds, as pictures at one size: by icon number (n >= 0, the (n+1)-th) or
// resource id (-n).
class IconSource {
 public:
  virtual ~IconSource() = default;
  virtual int Count() = 0;
  virtual QImage Picture(int number, int size) = 0;
};

class SystemIcons : public IconSource {
 public:
  explicit SystemIcons(std::string name) : name_(std::move(name)) {}
  int Count() override { return SystemIconCount(name_); }
  QImage Picture(int number, int size) override { return SystemIcon(name_, number, size); }

 private:
  std::string name_;
};

// An ".ico" file is one icon, in as many sizes as it holds.
class IconFile : public IconSource {
 public:
  explicit IconFile(QByteArray bytes) : bytes_(std::move(bytes)) {}
  // Found by decoding, so a file without a readable picture counts as 0 icons.
  int Count() override { return Best(32).isNull() ? 0 : 1; }
  QImage Picture(int number, int size) override { return number == 0 ? Best(size) : QImage(); }

 private:
  // Takes the picture whose width is nearest to the wanted size and scales it if it differs. On a
  // tie the earlier one stays: for size 32, a file with 16 and then 48 gives the 16 one, enlarged.
  QImage Best(int size) {
    QBuffer buffer(&bytes_);
    QImageReader reader(&buffer, "ico");
    QImage best;
    // The first picture is read even when the reader can't jump to it; later ones need the jump to
    // succeed.
    for (int i = 0; reader.jumpToImage(i) || i == 0; ++i) {
      QImage image = reader.read();
      if (image.isNull())
        break;
      if (best.isNull() || std::abs(image.width() - size) < std::abs(best.width() - size))
        best = image;
      if (reader.imageCount() <= i + 1)
        break;
    }
    if (!best.isNull() && best.width() != size)
      best = best.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A null image stays null through the conversion, and Count and ExtractIconEx rely on that.
    return best.convertToFormat(QImage::Format_ARGB32);
  }

  QByteArray bytes_;
};

// A resource library of this suite: its icon resources in the order of their ids.
class LibraryIcons : public IconSource {
 public:
  // Takes over the module and frees it in the destructor. The list points at entries of the
  // module's own table, so the module must stay loaded as long as the list is used. Without the
  // export or a table the list stays empty.
  explicit LibraryIcons(win::HMODULE module) : module_(module) {
    auto table_function = reinterpret_cast<win::ResourceTableFunction>(
        win::GetProcAddress(module, win::kResourceTableExport));
    const win::ResourceTable* table = table_function ? table_function() : nullptr;
    for (std::size_t i = 0; table && i < table->count; ++i) {
      const win::ResourceEntry& entry = table->entries[i];
      if (entry.type_id == 3 && entry.name_id != 0)
        icons_.push_back(&entry);
    }
    // Icon numbers follow this order: with ids 5, 2 and 9, number 0 is id 2 and number 2 is id 9,
    // while number -9 finds id 9 directly.
    std::sort(icons_.begin(), icons_.end(),
              [](const auto* a, const auto* b) { return a->name_id < b->name_id; });
  }
  ~LibraryIcons() override { win::FreeLibrary(module_); }
  int Count() override { return static_cast<int>(icons_.size()); }
  QImage Picture(int number, int size) override {
    auto found = number >= 0
                     ? (static_cast<std::size_t>(number) < icons_.size() ? icons_.begin() + number
                                                                         : icons_.end())
                     : std::find_if(icons_.begin(), icons_.end(),
                                    [&](const auto* entry) { return entry->name_id == -number; });
    // Both a number past the end and an unknown id arrive here as end().
    if (found == icons_.end())
      return {};
    QImage image = QImage::fromData((*found)->data, static_cast<int>((*found)->size));
    if (!image.isNull() && image.width() != size)
      image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
  }

 private:
  win::HMODULE module_;
  std::vector<const win::ResourceEntry*> icons_;
};

std::unique_ptr<IconSource> SourceOf(const char* file) {
  std::string path = file;
  // Without a separator npos + 1 wraps to 0, and the whole path is the name.
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  // A negative count means the name is not one of the system's. Only the bare name is compared, so
  // the folder plays no part, and this test comes before the file is looked for.
  if (SystemIconCount(name) >= 0)
    return std::make_unique<SystemIcons>(name);
  std::string extension = name.substr(std::min(name.size(), name.find_last_of('.') + 1));
  if (win::NamesEqual(extension, "ico")) {
    auto resolved = win::ResolveExistingPath(file);
    if (!resolved || resolved->is_directory)
      return nullptr;
    std::ifstream in(resolved->host, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::make_unique<IconFile>(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  // Modules: only libraries and programs of this suite load; anything else has no icons.
  for (const char* module_extension : {"dll", "exe", "ocx", "cpl"}) {
    if (!win::NamesEqual(extension, module_extension))
      continue;
    win::HMODULE module = win::LoadLibraryEx(file, nullptr, win::LOAD_LIBRARY_AS_DATAFILE);
    return module ? std::make_unique<LibraryIcons>(module) : nullptr;
  }
  return nullptr;
}

}  // namespace
}  // namespace ui

namespace win {

UINT ExtractIconEx(const char* file, int index, HICON* large, HICON* small, UINT count) {
  if (!file)
    return 0;
  std::unique_ptr<ui::IconSource> source = ui::SourceOf(file);
  if (!source)
    return 0;
  // Only without both arrays does -1 ask for the count; with an array it means resource id 1.
  if (index == -1 && !large && !small)
    return static_cast<UINT>(source->Count());
  // A resource id names one icon; an icon number starts a run.
  UINT wanted = index < 0 ? std::min<UINT>(count, 1) : count;
  UINT extracted = 0;
  for (UINT i = 0; i < wanted; ++i) {
    // Index 2 with a count of 3 asks for icons 2, 3 and 4. If the file holds four icons, number 4
    // is null and the result is 2.
    int number = index < 0 ? index : index + static_cast<int>(i);
    QImage big = large ? source->Picture(number, 32) : QImage();
    QImage little = small ? source->Picture(number, 16) : QImage();
    // Checked before either handle is made, so a missing size ends the run without filling just
    // one of the arrays at this place.
    if ((large && big.isNull()) || (small && little.isNull()))
      break;
    if (large)
      large[i] = ui::MakeIcon(big);
    if (small)
      small[i] = ui::MakeIcon(little);
    // Counts icons, not handles: a large and a small one together add 1.
    ++extracted;
  }
  return extracted;
}

}  // namespace win
