// The other application of the paste tests: one line edit that writes its text to a file
// (argv[1]) each time it changes, under the window title "paste-probe".
#include <QApplication>
#include <QFile>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QString file = QString::fromLocal8Bit(argv[1]);
    QLineEdit edit;
    edit.setWindowTitle("paste-probe");
    edit.resize(400, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [file](const QString& text) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(text.toUtf8());
    });
    edit.show();
    return app.exec();
}
