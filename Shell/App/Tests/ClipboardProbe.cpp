// Another application's copy, held on the clipboard for a while; says on stderr which formats
// the clipboard's readers asked it for:
//   zent-clipboard-probe SECONDS TEXT [FORMAT VALUE]
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

namespace {

class TellingMimeData : public QMimeData {
protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        std::fprintf(stderr, "asked %s\n", format.toUtf8().constData());
        return QMimeData::retrieveData(format, type);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zent-clipboard-probe");
    if (argc != 3 && argc != 5) return 2;
    auto* data = new TellingMimeData;
    data->setText(QString::fromUtf8(argv[2]));
    if (argc == 5) data->setData(QString::fromUtf8(argv[3]), QByteArray(argv[4]));
    QApplication::clipboard()->setMimeData(data);
    std::fprintf(stderr, "copied\n");
    QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
