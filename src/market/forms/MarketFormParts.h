#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kovra::db {
class Database;
}

namespace kovra::ui {
class FormKit;
}

namespace kovra::market {

// A box with a small button beside it (a file or a picker), placed in the
// kit's current section with its caption; Enter in the box moves on.
QLineEdit *boxWithButton(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                         QPushButton **button, const QString &buttonText = QStringLiteral("..."));

// Where a file picker of an exchange's day files starts: the exchange's
// import folder, else the program folder.
QString exchangeImportFolder(db::Database &db, const QString &exchange);

// A list of values that narrows to those beginning with what is typed
// (typed letters become capitals); Enter or a double click chooses.
class ListPicker : public QDialog {
    Q_OBJECT
public:
    ListPicker(const QString &caption, const QStringList &values, QWidget *parent = nullptr);
    // Runs the picker modally (through the program's modal runner); the
    // chosen value, or none when it was closed without a choice.
    static std::optional<QString> pick(const QString &caption, const QStringList &values, QWidget *parent = nullptr);
    QString chosen() const { return m_chosen; }
    void choose(const QString &value);

private:
    void refill();
    QStringList m_values;
    QLineEdit *m_filter;
    QListWidget *m_list;
    QString m_chosen;
};

} // namespace kovra::market
