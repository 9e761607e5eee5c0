#pragma once

#include "accounts/LogRegisters.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Voucher Log Details": the voucher log of a range of voucher dates, or the
// bank and cash log registers of it, shown in the grid and exported as a
// spreadsheet or, for the SEBI register, as a text file.
class Vou_Log : public QDialog {
    Q_OBJECT
public:
    explicit Vou_Log(Session &session, QWidget *parent = nullptr);

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    RegisterArgs args() const;
    void show_();              // "Show(F8)": the register ticked, else the log
    void browse();
    void logregister();
    void LogRegisterSebi();
    QString exportExcel();     // "Export Excel": the grid as it stands; returns the file
    QString generatetxt();     // "Export Txt": the SEBI register's text file; returns the file

private:
    void fill(const RegisterGrid &g);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<QPair<QString, QString>> m_accounts;
};

} // namespace kovra::accounts
