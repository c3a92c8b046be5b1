// vrnl_screenshot FILE.png: saves what the X display of DISPLAY shows, the window manager's frames
// included, for the tests that run the wizard as a person sees it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vrnl_screenshot FILE.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "vrnl_screenshot: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
