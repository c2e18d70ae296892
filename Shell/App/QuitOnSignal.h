#pragma once
// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so that a session ending
// or a test stopping the shell still lets the bundles save and the backends shut down.
#include <QObject>

class QSocketNotifier;

namespace zent::shell {

class QuitOnSignal : public QObject {
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zent::shell
