// The yardstick of the start-up benchmark: the least a Qt Widgets program does to show a PNG
// picture in a window of its size.
//   bare_window picture.png          shows it
//   bare_window --write-png out.png  writes the 640 x 480 benchmark picture (first_frame
//                                    knows its pixels)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstring>

namespace {

class PictureWindow : public QWidget {
public:
    explicit PictureWindow(QImage picture) : picture_(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

QImage BenchPicture() {
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(x * 255 / 639, y * 255 / 479, 0x5A);
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-png") == 0) return BenchPicture().save(argv[2], "PNG") ? 0 : 1;
    if (argc != 2) return 2;
    QApplication app(argc, argv);
    PictureWindow window{QImage(QString::fromLocal8Bit(argv[1]))};
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    return app.exec();
}
