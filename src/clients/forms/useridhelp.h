#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::clients {

enum class TerminalKind : char;

// "Branch UserId List": the rows of one kind of the terminal master of one
// exchange, narrowed to the user ids beginning with the filter. For viewing.
class useridhelp : public QDialog {
    Q_OBJECT
public:
    useridhelp(Session &session, const QString &exchange, TerminalKind kind, QWidget *parent = nullptr);

    void ShowList();

private:
    Session &m_session;
    QString m_exchange;
    TerminalKind m_kind;
    QLineEdit *m_filter = nullptr;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::clients
