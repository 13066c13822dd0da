// Writes what the X display shows to a PNG file, for screenshots of the real
// windows under Xvfb: screen_grab OUT.png [WAIT_MS]. Waits WAIT_MS (default
// 0) first, so that the windows of another process have been painted, and
// cuts the empty background around the windows away.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_grab OUT.png [WAIT_MS]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (argc > 2) QThread::msleep(static_cast<unsigned long>(std::strtoul(argv[2], nullptr, 10)));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "screen_grab: no screen\n");
        return 1;
    }
    const QImage shot = screen->grabWindow(0).toImage();
    if (shot.isNull()) {
        std::fprintf(stderr, "screen_grab: nothing to grab\n");
        return 1;
    }
    // The windows: every pixel that differs from the background of the top-left corner.
    const QRgb background = shot.pixel(0, 0);
    QRect used;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background) used |= QRect(x, y, 1, 1);
    const QImage cut = used.isEmpty() ? shot : shot.copy(used);
    if (!cut.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "screen_grab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
