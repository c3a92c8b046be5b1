// The layer's own pictures: the standard icons and the icon sets of the system's files, drawn
// with a few shapes so that every icon a tree or a box shows is recognisable.
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <map>
#include <string>

#include "platform/ui/gui.h"
#include "platform/ui/icon_image.h"
#include "platform/win/file_name.h"

namespace ui {
namespace {

enum class Glyph {
  kDocument,
  kProgram,
  kFolder,
  kOpenFolder,
  kFloppy,
  kHardDisk,
  kNetworkDrive,
  kCdDrive,
  kNetwork,
  kComputer,
  kDesktop,
  kDocuments,
  kPictures,
  kMusic,
  kVideo,
  kError,
  kQuestion,
  kWarning,
  kInformation,
};

// Wraps round the six colours, so 0 and 6 look alike and id 8 takes the third (8 % 6 = 2). The
// cast makes the index unsigned, which keeps it inside the table. QColor ignores the alpha of a
// QRgb, so the tints are opaque although their top byte is zero.
QColor Tint(int number) {
  static constexpr std::array<QRgb, 6> tints = {0x3A6EA5, 0x2E8B57, 0x8B4513,
                                                0x6A5ACD, 0xB8860B, 0x708090};
  return QColor(tints[static_cast<std::size_t>(number) % tints.size()]);
}

// The drawing helpers take s, the side of the icon in pixels, and give all coordinates as
// fractions of it, so one drawing serves every size; at 32 pixels the outline here is 1 pixel
// wide. An open folder is the same back with a lighter, slanted front painted over it, so the back
// must come first.
void DrawFolder(QPainter& p, qreal s, bool open) {
  p.setBrush(QColor(0xE8, 0xC0, 0x4A));
  p.setPen(QPen(QColor(0x8A, 0x6A, 0x10), s / 32));
  QPainterPath back;
  back.moveTo(s * .08, s * .22);
  back.lineTo(s * .40, s * .22);
  back.lineTo(s * .48, s * .30);
  back.lineTo(s * .92, s * .30);
  back.lineTo(s * .92, s * .85);
  back.lineTo(s * .08, s * .85);
  back.closeSubpath();
  p.drawPath(back);
  if (open) {
    p.setBrush(QColor(0xF6, 0xDA, 0x7A));
    p.drawPolygon(QPolygonF({QPointF(s * .20, s * .42), QPointF(s * .98, s * .42),
                             QPointF(s * .86, s * .85), QPointF(s * .08, s * .85)}));
  }
}

// Covers the lower right, from .45 to .95 of the side, and must be drawn after the picture it
// marks. The letter's height is set in pixels, not points, so that it follows the icon size: at 32
// pixels, 32 * .36 is cut to 11. The painter's pen, brush and font stay changed afterwards.
void DrawBadge(QPainter& p, qreal s, QColor color, const QString& mark) {
  p.setBrush(color);
  p.setPen(QPen(color.darker(150), s / 32));
  p.drawEllipse(QRectF(s * .45, s * .45, s * .5, s * .5));
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(static_cast<int>(s * .36));
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(s * .45, s * .45, s * .5, s * .5), Qt::AlignCenter, mark);
}

// The colour is only that of the small lamp at the right; the case itself is grey for each kind of
// drive.
void DrawDrive(QPainter& p, qreal s, QColor color) {
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.setPen(QPen(Qt::darkGray, s / 32));
  p.drawRoundedRect(QRectF(s * .06, s * .38, s * .88, s * .36), s * .06, s * .06);
  p.setBrush(color);
  p.drawEllipse(QRectF(s * .74, s * .52, s * .1, s * .1));
}

// Picks its own colours and takes no tint. The question sign shares the blue of the information
// sign, and a glyph that is none of the other three signs is drawn as information.
void DrawSign(QPainter& p, qreal s, Glyph glyph) {
  QColor color = glyph == Glyph::kError     ? QColor(0xD0, 0x20, 0x20)
                 : glyph == Glyph::kWarning ? QColor(0xF0, 0xC0, 0x10)
                                            : QColor(0x20, 0x50, 0xC0);
  QString mark = glyph == Glyph::kError      ? "X"
                 : glyph == Glyph::kQuestion ? "?"
                 : glyph == Glyph::kWarning  ? "!"
                                             : "i";
  p.setBrush(color);
  p.setPen(QPen(color.darker(150), s / 32));
  QRectF box(s * .06, s * .06, s * .88, s * .88);
  if (glyph == Glyph::kWarning)
    p.drawPolygon(QPolygonF(
        {QPointF(s * .5, s * .04), QPointF(s * .96, s * .92), QPointF(s * .04, s * .92)}));
  else
    p.drawEllipse(box);
  // White would be hard to read on the yellow of the warning sign.
  p.setPen(glyph == Glyph::kWarning ? Qt::black : Qt::white);
  QFont font = p.font();
  font.setPixelSize(static_cast<int>(s * .6));
  font.setBold(true);
  p.setFont(font);
  // A triangle is widest at the bottom, so its mark has to sit lower. Moving the top of the box
  // down by .12 of the side shifts the centred text by half of that, about 2 pixels at size 32.
  p.drawText(box.adjusted(0, glyph == Glyph::kWarning ? s * .12 : 0, 0, 0), Qt::AlignCenter, mark);
}

// Gives a square image with a transparent background. The tint matters only to glyphs whose case
// uses it; the signs, for example, are called with an empty colour.
QImage Draw(Glyph glyph, QColor tint, int size) {
  // The marks are drawn as text, whose fonts only a GUI application has: a program without a
  // window yet, such as the engine serving a destination, gets one here.
  EnsureGui();
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so without this the area round the shape would show
  // garbage.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  switch (glyph) {
    case Glyph::kDocument:
      p.setBrush(Qt::white);
      p.setPen(QPen(Qt::darkGray, s / 32));
      p.drawPolygon(
          QPolygonF({QPointF(s * .2, s * .06), QPointF(s * .62, s * .06), QPointF(s * .8, s * .24),
                     QPointF(s * .8, s * .94), QPointF(s * .2, s * .94)}));
      p.setPen(QPen(tint, s / 16));
      for (qreal y : {.4, .55, .7})
        p.drawLine(QPointF(s * .3, s * y), QPointF(s * .7, s * y));
      break;
    // All three start from the same white box with a grey edge, and the second rectangle tells
    // them apart.
    case Glyph::kProgram:
    case Glyph::kComputer:
    case Glyph::kDesktop:
      p.setBrush(Qt::white);
      p.setPen(QPen(Qt::darkGray, s / 32));
      p.drawRect(QRectF(s * .08, s * .14, s * .84, s * .64));
      p.setBrush(glyph == Glyph::kDesktop ? QColor(0x3A, 0x6E, 0xA5) : tint);
      // For a program this is a strip .14 high, like a title bar above a white page. For the other
      // two it covers the whole box, like a lit screen, and the computer gets a foot below it.
      p.drawRect(QRectF(s * .08, s * .14, s * .84, glyph == Glyph::kProgram ? s * .14 : s * .64));
      if (glyph == Glyph::kComputer)
        p.drawRect(QRectF(s * .3, s * .8, s * .4, s * .1));
      break;
    case Glyph::kFolder:
    case Glyph::kOpenFolder:
      DrawFolder(p, s, glyph == Glyph::kOpenFolder);
      break;
    case Glyph::kDocuments:
    case Glyph::kPictures:
    case Glyph::kMusic:
    case Glyph::kVideo:
      DrawFolder(p, s, false);
      DrawBadge(p, s, tint,
                glyph == Glyph::kDocuments  ? "D"
                : glyph == Glyph::kPictures ? "P"
                : glyph == Glyph::kMusic    ? "M"
                                            : "V");
      break;
    case Glyph::kFloppy:
      p.setBrush(QColor(0x30, 0x30, 0x60));
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(s * .14, s * .14, s * .72, s * .72));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(s * .28, s * .14, s * .44, s * .26));
      break;
    case Glyph::kHardDisk:
    case Glyph::kNetworkDrive:
    case Glyph::kCdDrive:
      // Only the hard disk has a fixed green lamp; the network and CD drives use the tint. The
      // network drive also gets a cable running down from its case.
      DrawDrive(p, s, glyph == Glyph::kHardDisk ? Qt::green : tint);
      if (glyph == Glyph::kNetworkDrive) {
        p.setPen(QPen(Qt::darkGreen, s / 16));
        p.drawLine(QPointF(s * .5, s * .74), QPointF(s * .5, s * .94));
      }
      break;
    case Glyph::kNetwork:
      p.setBrush(QColor(0x40, 0x90, 0xE0));
      p.setPen(QPen(Qt::darkBlue, s / 32));
      p.drawEllipse(QRectF(s * .1, s * .1, s * .8, s * .8));
      p.setBrush(QColor(0x40, 0xB0, 0x40));
      p.drawEllipse(QRectF(s * .3, s * .25, s * .3, s * .25));
      break;
    // The four signs arrive here. A new Glyph without a case of its own would also land here and
    // come out as an information sign.
    default:
      DrawSign(p, s, glyph);
  }
  return image;
}

// The glyph of an icon of the shell's library, by resource id; ids without one of their own
// are documents of varying tint.
Glyph ShellGlyph(int id) {
  static const std::map<int, Glyph> glyphs = {
      {1, Glyph::kDocument},      {2, Glyph::kProgram},     {3, Glyph::kFolder},
      {4, Glyph::kOpenFolder},    {5, Glyph::kFolder},      {6, Glyph::kFloppy},
      {7, Glyph::kFloppy},        {8, Glyph::kHardDisk},    {9, Glyph::kNetworkDrive},
      {10, Glyph::kNetworkDrive}, {11, Glyph::kCdDrive},    {12, Glyph::kHardDisk},
      {13, Glyph::kProgram},      {14, Glyph::kNetwork},    {16, Glyph::kComputer},
      {21, Glyph::kDocuments},    {35, Glyph::kDesktop},    {37, Glyph::kFolder},
      {40, Glyph::kMusic},        {127, Glyph::kDocuments}, {128, Glyph::kPictures},
      {129, Glyph::kMusic},       {130, Glyph::kVideo},     {152, Glyph::kDocument},
  };
  auto found = glyphs.find(id);
  return found == glyphs.end() ? Glyph::kDocument : found->second;
}

// The icons of one system file. An id's position in the list is its icon number, and the glyph
// function maps the id, not the position, to a picture. It is a plain function pointer, so a
// lambda given for it cannot capture anything.
struct IconSet {
  const char* file;
  std::vector<int> ids;  // resource ids in the order of the icon numbers
  Glyph (*glyph)(int id);
};

// Both ends are included and the extra ids follow in the order given. Range(1, 140, {152}) has 141
// entries, with id 152 at icon number 140.
std::vector<int> Range(int first, int last, std::initializer_list<int> more = {}) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id)
    ids.push_back(id);
  ids.insert(ids.end(), more);
  return ids;
}

const std::vector<IconSet>& IconSets() {
  // Built on first use and never freed, so the pointers that FindSet gives out stay valid until
  // the process ends.
  static const auto* sets = new std::vector<IconSet>{
      {"shell32.dll", Range(1, 140, {152}), ShellGlyph},
      {"mydocs.dll",
       {101, 102},
       [](int id) { return id == 101 ? Glyph::kDocuments : Glyph::kPictures; }},
      {"explorer.exe", {100}, [](int) { return Glyph::kComputer; }},
      {"notepad.exe", {2}, [](int) { return Glyph::kProgram; }},
  };
  return *sets;
}

const IconSet* FindSet(std::string_view file_name) {
  for (const IconSet& set : IconSets()) {
    if (win::NamesEqual(set.file, file_name))
      return &set;
  }
  return nullptr;
}

}  // namespace

// -1 says that there is no icon set for the file. Otherwise the count is one more than the highest
// icon number SystemIcon accepts, such as 2 for mydocs.dll.
int SystemIconCount(std::string_view file_name) {
  const IconSet* set = FindSet(file_name);
  return set ? static_cast<int>(set->ids.size()) : -1;
}

// A number from 0 up is a position in the set; a negative one is a resource id with its sign
// turned. For shell32.dll both 3 and -4 lead to id 4, the open folder. An unknown file, position
// or id gives a null image.
QImage SystemIcon(std::string_view file_name, int number, int size) {
  const IconSet* set = FindSet(file_name);
  if (!set)
    return {};
  int id = 0;
  if (number >= 0) {
    if (static_cast<std::size_t>(number) >= set->ids.size())
      return {};
    id = set->ids[static_cast<std::size_t>(number)];
  } else {
    id = -number;
    if (std::find(set->ids.begin(), set->ids.end(), id) == set->ids.end())
      return {};
  }
  // Glyph and tint both come from the id, so an icon looks the same whichever way it was asked
  // for.
  return Draw(set->glyph(id), Tint(id), size);
}

// The signs pass an empty colour because DrawSign chooses its own. An id not listed gives a null
// image.
QImage StandardIcon(win::WORD id, int size) {
  switch (id) {
    case 32512:
      return Draw(Glyph::kProgram, Tint(0), size);
    case 32513:
      return Draw(Glyph::kError, {}, size);
    case 32514:
      return Draw(Glyph::kQuestion, {}, size);
    case 32515:
      return Draw(Glyph::kWarning, {}, size);
    case 32516:
      return Draw(Glyph::kInformation, {}, size);
    default:
      return {};
  }
}

}  // namespace ui
