#pragma once
// The editor's find bar: a query field above the text that searches as the user types, with
// next and previous on Return, Shift-Return and the window's find keys.
#include <QWidget>

class QLineEdit;
class QTextEdit;

namespace note {

class NoteFindBar : public QWidget {
public:
    explicit NoteFindBar(QTextEdit* view, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString query() const;
    void setQuery(const QString& query);
    void present();
    void dismiss();
    // Selects the next (or previous) occurrence after the selection, wrapping around.
    bool find(bool backwards);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTextEdit* view_;
    QLineEdit* field_;
};

}  // namespace note
