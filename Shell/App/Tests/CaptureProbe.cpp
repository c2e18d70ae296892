// A window of a known title, colour and place, owned by another process than the test:
//   zent-capture-probe TITLE #RRGGBB X Y W H
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zent-capture-probe");
    if (argc != 7) return 2;
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QString::fromUtf8(argv[2])));
    window.setPalette(palette);
    window.setGeometry(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    window.show();
    return app.exec();
}
