#pragma once

#include "tradeimport/DuplicateCheck.h"
#include "ui/FormKit.h"

#include <QDialog>

class QButtonGroup;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::tradeimport {

// "Duplicate Checking": the duplicate contracts, short codes, closing rates
// and terminal user ids of one exchange, which make the import's look-ups fail.
class Dup_Check : public QDialog {
    Q_OBJECT
public:
    // `exchange`: the trade import window's exchange (the session's when empty).
    explicit Dup_Check(Session &session, const QString &exchange = QString(), QWidget *parent = nullptr);

    void showDuplicates(); // "Show(F8)"
    void choose(DuplicateKind kind);

private:
    Session &m_session;
    ui::FormKit m_kit;
    QButtonGroup *m_kinds = nullptr;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::tradeimport
