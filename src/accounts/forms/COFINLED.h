#pragma once

#include "accounts/Compliance.h"
#include "accounts/Statements.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Financial Ledger": ledger statements viewed, listed, written per client and mailed.
class COFINLED : public QWidget {
    Q_OBJECT
public:
    COFINLED(Session &session, QWidget *parent = nullptr);

    StatementArgs args() const;
    void view();
    void gridReport();
    void exportFiles();
    void email();
    void dosPrint();
    ui::FormKit &kit() { return m_kit; }
    // How statements are mailed (tests give their own server).
    void setMailSender(MailSender send) { m_send = std::move(send); }

private:
    StatementFiles files() const;

    Session &m_session;
    ui::FormKit m_kit;
    MailSender m_send;
};

// "FinledGrid": the statements in a grid, exported as FinLedger.csv or a workbook.
class FinledGrid : public QDialog {
    Q_OBJECT
public:
    FinledGrid(Session &session, QWidget *parent = nullptr);
    // Fills the grid from the criteria the statement form hands over.
    void showStatements(const StatementArgs &args);
    QString exportCsv();
    QString exportWorkbook();
    ui::Grid *grid() const { return m_grid; }
    const QList<QStringList> &sheet() const { return m_sheet; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<QStringList> m_sheet;
};

// "Compliance Ledger": funds against margin, calculated and shown.
class Compliance_ledger : public QWidget {
    Q_OBJECT
public:
    Compliance_ledger(Session &session, QWidget *parent = nullptr);
    void calculate();
    void show_();
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    ComplianceArgs args() const;
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

// "Interest Cycle Creation Query": the interest cycles, created and deleted.
class FrmBillingCycleCreationQuery : public QDialog {
    Q_OBJECT
public:
    FrmBillingCycleCreationQuery(Session &session, QWidget *parent = nullptr);
    void create();
    void remove();
    // The cycle chosen in the picker.
    void choose(const InterestCycle &cycle);
    ui::FormKit &kit() { return m_kit; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    QString m_selected;
};

} // namespace kovra::accounts
