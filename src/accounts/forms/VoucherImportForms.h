#pragma once

#include "accounts/VoucherImport.h"
#include "ui/FormKit.h"

#include <QWidget>

class QCloseEvent;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// The import context of the signed-in session.
ImportContext importContext(const Session &session);

// "Voucher Imp": bank or journal vouchers read from a spreadsheet, checked,
// listed and released.
class Vou_BankIMP : public QWidget {
    Q_OBJECT
public:
    explicit Vou_BankIMP(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    qint64 runId() const { return m_runId; }

    void import();  // "Import (F1) "
    void proceed(); // "Proceed"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void layoutChanged();
    void fillProblems(ui::Grid *grid, const QList<QStringList> &rows);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_codes = nullptr;  // Grid3
    ui::Grid *m_banks = nullptr;  // Grid1
    ui::Grid *m_staged = nullptr; // Grid2
    qint64 m_runId = 0;
};

// "Voucher Import": bank payments, bank receipts and journal lines read from
// a comma-separated file, staged and written as vouchers for release.
class vou_imp : public QWidget {
    Q_OBJECT
public:
    explicit vou_imp(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

    void import(); // "Import"
    void update(); // "Update"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr; // grid1
    qint64 m_runId = 0;
};

} // namespace kovra::accounts
