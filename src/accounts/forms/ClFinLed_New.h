#pragma once

#include "accounts/ClientLedger.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

class QLabel;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Client Financial Ledger": one account's ledger with its balances, drill-down and exports.
class ClFinLed_New : public QWidget {
    Q_OBJECT
public:
    ClFinLed_New(Session &session, QWidget *parent = nullptr);

    static ClFinLed_New *instance(Session &session, QWidget *parent = nullptr);

    // Show: checks the boxes, then ShowFin (and the security value when asked).
    void showLedger();
    void load();
    // Print and Export: the statement of the last Show's filters.
    bool FinExport(const QString &file);
    void print();
    void exportFile();
    void exportToExcel();
    // A click on a cell of the ledger (row from 0, column from 1).
    void drill(int row, int col);
    // What the hover shows for a row (row from 0).
    void hover(int row);
    void clientHelp();

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    const ClientLedger &ledger() const { return m_ledger; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClientLedgerArgs args() const;
    void fill();
    void filterRows();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QLabel *m_label21;
    ClientLedger m_ledger;
    std::optional<ClientLedgerArgs> m_shown; // the filters of the last Show
};

// "Client MTM/Difference Bill": the bill behind a ledger line.
class clfinled_MTMEXP : public QDialog {
    Q_OBJECT
public:
    clfinled_MTMEXP(Session &session, const QString &v_exch, const QString &v_client, const QString &V_billno,
                    const QString &v_BillDate, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::accounts
