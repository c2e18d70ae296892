#pragma once
// The settings row of the programs whose copies are not recorded: a field to add a name and
// one line per name with a button that removes it.
#include <QWidget>

#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace clipboard {

class ClipModel;

class IgnoredSources : public QWidget {
public:
    explicit IgnoredSources(ClipModel& model, QWidget* parent = nullptr);

    QLineEdit* addField() const { return field_; }
    // The names shown, in the stored order.
    QStringList shownNames() const;
    // The remove button of the line of this name; null when none shows it.
    QWidget* removeButton(const QString& name) const;

private:
    void sync();
    void add();

    ClipModel& model_;
    QLineEdit* field_;
    QVBoxLayout* lines_;
    std::vector<QWidget*> shown_;
};

}  // namespace clipboard
