#pragma once
// Opens the links and files the shell and its modules open (QDesktopServices::openUrl) with the
// desktop's opener, xdg-open, as Qt would, but with the environment the shell gives its children:
// what the shell set for itself alone must not reach the programs the user opens.
#include <QObject>
#include <QUrl>

namespace zent::shell {

class LinkOpener : public QObject {
    Q_OBJECT
public:
    // Takes over the usual schemes for the life of the object.
    explicit LinkOpener(QObject* parent = nullptr);
    ~LinkOpener() override;

public slots:
    void open(const QUrl& url);
};

}  // namespace zent::shell
