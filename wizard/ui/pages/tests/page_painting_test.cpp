// How the pages of a deferred migration look: their static texts and pictures stand on the
// page's white background (no grey box of the dialog colour), no pixel of the colour the
// wizard's bitmaps mark transparent is left on the screen, and the texts fit their controls.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/responder.h"
#include "platform/win/display.h"
#include "platform/win/file_name.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/tests/pages_fixture.h"
#include "wizard/ui/talvora_static_control.h"

namespace {

namespace fs = std::filesystem;

class PagePaintingTest : public pages_testing::PagesTest {
 protected:
  // The page as it shows now.
  QImage Picture(const std::string& name) {
    ui::ProcessPendingEvents();
    const fs::path file =
        fs::path(VRNL_BINARY_DIR) / "screenshots" / "PagePaintingTest" / (name + ".png");
    EXPECT_TRUE(ui::SaveScreenshot(Active()->m_hWnd, file)) << file;
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }
};

QColor ColourOf(win::COLORREF colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The pixels of `colour` inside `rect` of the picture.
int Count(const QImage& picture, const win::RECT& rect, const QColor& colour) {
  int found = 0;
  const int top = std::max(0, static_cast<int>(rect.top));
  const int bottom = std::min(picture.height(), static_cast<int>(rect.bottom));
  const int left = std::max(0, static_cast<int>(rect.left));
  const int right = std::min(picture.width(), static_cast<int>(rect.right));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      found += QColor(picture.pixel(x, y)) == colour;
  return found;
}

TEST_F(PagePaintingTest, StaticsStandOnThePageBrushAndNoTransparentColourIsLeft) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  const QColor dialog_colour = ColourOf(win::GetSysColor(win::COLOR_BTNFACE));
  const QColor transparent = ColourOf(GetTransparentColor());
  for (const char* page :
       {"WelcomePage", "MigrationMethodPage", "FileNamePage", "MigrationTypePage"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Show(page));
    const QImage picture = Picture(page);
    ASSERT_FALSE(picture.isNull());
    win::RECT whole{0, 0, picture.width(), picture.height()};
    EXPECT_EQ(Count(picture, whole, transparent), 0);
    for (win::HWND child = win::GetWindow(Active()->m_hWnd, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
      char class_name[16] = {};
      win::GetClassName(child, class_name, sizeof class_name);
      if (!win::NamesEqual(class_name, "Static") || !win::IsWindowVisible(child))
        continue;
      win::RECT rect{};
      win::GetWindowRect(child, &rect);
      win::ScreenToClient(Active()->m_hWnd, reinterpret_cast<win::POINT*>(&rect.left));
      win::ScreenToClient(Active()->m_hWnd, reinterpret_cast<win::POINT*>(&rect.right));
      EXPECT_EQ(Count(picture, rect, dialog_colour), 0)
          << "static " << win::GetDlgCtrlID(child) << " of " << page;
    }
  }
}

// A header picture of the resource library.
QImage HeaderPicture(const char* bitmap) {
  return QImage(QString::fromStdString(std::string(VRNL_SOURCE_DIR) +
                                       "/resources/VRNLProResource/images/" + bitmap))
      .convertToFormat(QImage::Format_RGB32);
}

// The header texts are drawn on white through a white bitmap: their boxes must leave every
// pixel of the page's header picture that is not white uncovered.
TEST_F(PagePaintingTest, TheHeaderTextsLeaveTheHeaderPicturesUncovered) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  const QImage side = HeaderPicture("bitmap8101.png"), band = HeaderPicture("bitmap8102.png");
  ASSERT_FALSE(side.isNull() || band.isNull());
  for (const char* page : {"WelcomePage", "MigrationMethodPage", "FileNamePage",
                           "MigrationTypePage", "ProgressPage", "MigrationEventsPage"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Show(page));
    const QImage& picture = std::string(page) == "WelcomePage" ? side : band;
    for (int id : {3789, 3757}) {
      mfc::CWnd* text = Active()->GetDlgItem(id);
      ASSERT_TRUE(text);
      win::RECT rect{};
      text->GetWindowRect(&rect);
      win::ScreenToClient(Active()->m_hWnd, reinterpret_cast<win::POINT*>(&rect.left));
      win::ScreenToClient(Active()->m_hWnd, reinterpret_cast<win::POINT*>(&rect.right));
      EXPECT_EQ(Count(picture, rect, Qt::white),
                (std::min<int>(rect.right, picture.width()) - std::max<int>(rect.left, 0)) *
                    (std::min<int>(rect.bottom, picture.height()) - std::max<int>(rect.top, 0)) *
                    (rect.left < picture.width() && rect.top < picture.height()))
          << "control " << id;
    }
  }
}

std::vector<std::string>* qt_warnings = nullptr;

void CollectQtWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (qt_warnings)
    qt_warnings->push_back(message.toStdString());
}

// A page's background asks the status column to be repainted at once while the page is being
// painted; the window system must not paint the page again inside its own painting for it
// ("Recursive repaint detected").
TEST_F(PagePaintingTest, WalkingThePagesPaintsNoWindowInsideItsOwnPainting) {
  std::vector<std::string> warnings;
  qt_warnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(CollectQtWarning);
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  for (const char* page : {"WelcomePage", "MigrationMethodPage", "FileNamePage",
                           "MigrationTypePage", "ProgressPage", "MigrationEventsPage"}) {
    EXPECT_TRUE(Show(page)) << page;
    Picture(std::string(page) + "-walk");
  }
  qInstallMessageHandler(previous);
  qt_warnings = nullptr;
  for (const std::string& warning : warnings)
    EXPECT_EQ(warning.find("Recursive repaint"), std::string::npos) << warning;
}

// The rectangle of a window in the picture of `other` (its whole window, menu bar included).
win::RECT RectIn(win::HWND window, win::HWND other) {
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  win::RECT whole{};
  win::GetWindowRect(other, &whole);
  return win::RECT{rect.left - whole.left, rect.top - whole.top, rect.right - whole.left,
                   rect.bottom - whole.top};
}

bool Overlap(const win::RECT& a, const win::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(PagePaintingTest, TheStatusColumnIsReadableBesideEveryPageAndNeverOverIt) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  for (const char* page : {"MigrationMethodPage", "FileNamePage", "MigrationTypePage",
                           "ProgressPage", "MigrationEventsPage"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Show(page));
    ui::ProcessPendingEvents();
    const fs::path file = fs::path(VRNL_BINARY_DIR) / "screenshots" / "PagePaintingTest" /
                          (std::string(page) + "-sheet.png");
    ASSERT_TRUE(ui::SaveScreenshot(sheet_->m_hWnd, file));
    const QImage picture =
        QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    MigrationStatusInfo* status = sheet_->GetStatusInfo();
    ASSERT_TRUE(status && status->IsVisible());
    for (int row = 1; row < 8; ++row) {
      GrellStatic* control = status->GetRowControl(row);
      ASSERT_TRUE(control);
      const win::RECT rect = RectIn(control->m_hWnd, sheet_->m_hWnd);
      // The row's text shows in its colour, navy: its smoothed pixels lie between navy and
      // the white page, blue well above red.
      int inked = 0;
      for (int y = std::max(0, static_cast<int>(rect.top)); y < rect.bottom; ++y)
        for (int x = std::max(0, static_cast<int>(rect.left)); x < rect.right; ++x) {
          const QColor pixel(picture.pixel(x, y));
          inked += pixel.red() < 128 && pixel.blue() - pixel.red() > 40;
        }
      EXPECT_GT(inked, 0) << "row " << row;
      for (win::HWND child = win::GetWindow(Active()->m_hWnd, win::GW_CHILD); child;
           child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        const int id = win::GetDlgCtrlID(child);
        if (!win::IsWindowVisible(child))
          continue;
        EXPECT_FALSE(Overlap(rect, RectIn(child, sheet_->m_hWnd)))
            << "row " << row << " over control " << id;
      }
    }
  }
}

// The lines a static's text takes in its own font across its width fit the control's height,
// so that no text is cut at its box's edge: as the GUI layer measures it and as the installed
// font itself measures it.
TEST_F(PagePaintingTest, EveryStaticTextFitsItsControl) {
  struct Flow {
    const char* configuration;
    bool custom;
    std::vector<const char*> pages;
  };
  const Flow flows[] = {
      {"Deferred",
       false,
       {"WelcomePage", "MigrationMethodPage", "FileNamePage", "MigrationTypePage", "ProgressPage",
        "MigrationEventsPage"}},
      {"Deferred", true, {"CustomMigrationPage"}},
      {"Server", false, {"MigrationMethodPage", "ProtectSourcePage"}},
  };
  for (const Flow& flow : flows) {
    Open([&](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "Configuration", flow.configuration);
      bag_properties::SetText(bag, "DefaultConfiguration", flow.configuration);
      if (flow.custom)
        bag.Add(ValueProperty("CustomMigration", true, true, true));
    });
    if (flow.custom)
      app_->AttachEngineDriver(KYVEngineDriverPtr());
    for (const char* page : flow.pages) {
      SCOPED_TRACE(page);
      ASSERT_TRUE(Show(page));
      ui::ProcessPendingEvents();
      for (win::HWND child = win::GetWindow(Active()->m_hWnd, win::GW_CHILD); child;
           child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        auto* text = dynamic_cast<TalvoraStaticControl*>(mfc::CWnd::FromHandlePermanent(child));
        if (!text || !win::IsWindowVisible(child) || text->GetText().empty())
          continue;
        mfc::CFont font;
        CreateStaticFont(&font, text->GetFaceName(), text->GetPointSize(), text->GetWeight(), false,
                         false);
        win::RECT client{};
        win::GetClientRect(child, &client);
        win::RECT needed = client;
        win::HDC dc = win::GetDC(child);
        const win::HGDIOBJ previous = win::SelectObject(dc, font.GetSafeHandle());
        win::DrawText(dc, text->GetText().c_str(), -1, &needed,
                      win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_EXPANDTABS);
        win::SelectObject(dc, previous);
        win::ReleaseDC(child, dc);
        EXPECT_LE(needed.bottom - needed.top, client.bottom - client.top)
            << "static " << win::GetDlgCtrlID(child) << " \"" << text->GetText() << "\"";
        EXPECT_LE(needed.right - needed.left, client.right - client.left)
            << "static " << win::GetDlgCtrlID(child);
        // The installed family the face is drawn in, at the points' pixels (96 an inch).
        QFont real(QStringLiteral("Liberation Sans"));
        real.setPixelSize((text->GetPointSize() * 96 + 36) / 72);
        real.setWeight(static_cast<QFont::Weight>(text->GetWeight()));
        real.setHintingPreference(QFont::PreferVerticalHinting);
        ASSERT_EQ(QFontInfo(real).family(), QStringLiteral("Liberation Sans"));
        const QRect lines = QFontMetrics(real).boundingRect(QRect(0, 0, client.right, 10000),
                                                            Qt::TextWordWrap | Qt::TextExpandTabs,
                                                            QString::fromLatin1(text->GetText()));
        EXPECT_LE(lines.height(), client.bottom)
            << "static " << win::GetDlgCtrlID(child) << " \"" << text->GetText() << "\"";
      }
    }
  }
}

}  // namespace
