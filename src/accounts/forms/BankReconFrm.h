#pragma once

#include "accounts/BankMatching.h"
#include "accounts/BankReconciliation.h"
#include "accounts/BankStatementImport.h"
#include "ui/EditGrid.h"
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

// "Bank Reconciliation": a bank account's ledger lines of a period, money in
// on the left and money out on the right, each given the date the bank
// realised it.
class BankReconFrm : public QWidget {
    Q_OBJECT
public:
    BankReconFrm(Session &session, QWidget *parent = nullptr);

    void showEntries();   // Show(F8)
    void saveDates();     // Save(F9)
    void refresh();       // Refresh(F2)
    void openStatement(); // the menu's "Bank Reconciliation"
    void dosPrint();      // the statement's text print
    void exportWorkbook(); // the statement as a workbook

    // What the statement reads of this window.
    BankStatementArgs statementArgs() const;
    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *debitList() const { return m_debits; }
    ui::EditGrid *creditList() const { return m_credits; }

private:
    void bankChosen();
    void fillList(ui::EditGrid *grid, const QList<ReconEntry> &rows);
    void emptyList(ui::EditGrid *grid);
    ui::EditGrid::Move leaveCell(ui::EditGrid *grid, int col, int row, int newCol, int newRow);
    QList<RealDateChange> changes(ui::EditGrid *grid, const QList<ReconEntry> &shown) const;
    QDate boxDate(const QString &name);

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_posting, *m_realisation;
    ui::EditGrid *m_debits, *m_credits;
    QList<ReconEntry> m_shownDebits, m_shownCredits;
    bool m_filling = false;
};

// The statement of the account chosen on the reconciliation window: the
// balance in the books and at the bank on the "To" date, and what stands
// between them.
class BankReconFrm1 : public QDialog {
    Q_OBJECT
public:
    BankReconFrm1(Session &session, BankStatementArgs args, QWidget *parent = nullptr);

    // The report of what the window shows.
    std::shared_ptr<report::Report> showstaxL() const;
    void view();
    void dosPrint();
    void exportText();
    ui::FormKit &kit() { return m_kit; }

private:
    BankStatementArgs m_args;
    BankStatement m_statement;
    ui::FormKit m_kit;
};

// "Bank Reconciliation" against the bank's own statement rows: for a bank
// account and a period, the book and bank balances and the four lists that
// stand between them, exported as BankRec.csv or printed.
class bankrec1 : public QWidget {
    Q_OBJECT
public:
    bankrec1(Session &session, QWidget *parent = nullptr);

    void showStatement();  // "&Show"
    QString exportCsv();   // "&Export": the file written
    void print();          // "&Print": the report viewer (print, PDF)
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *section(int i) const { return m_grids[i]; } // 0..3: A to D

private:
    StatementReconArgs args() const;

    Session &m_session;
    ui::FormKit m_kit;
    QList<BankAccount> m_banks;
    ui::Grid *m_grids[4] = {};
    std::optional<StatementReconArgs> m_shownArgs;
    std::optional<StatementRecon> m_shown;
};

// "Voucher Vs Bank File": a bank account's released vouchers of a day
// against the bank's statement rows of that day; Save marks the matches and
// moves the vouchers the bank does not show to the changed date.
class VouEdit_Bank : public QWidget {
    Q_OBJECT
public:
    VouEdit_Bank(Session &session, QWidget *parent = nullptr);

    void showListing();   // "Show"
    void saveMatches();   // "Save(F9)"
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    void bankChosen();
    void codeLeft();
    void bankDateLeft();
    QString bankCode() const;

    Session &m_session;
    ui::FormKit m_kit;
    QList<BankAccount> m_banks;
    ui::Grid *m_grid;
};

// "Bank Import": a bank's statement sheet stored as the bank's statement
// rows, checked whole first, asked, then stored in one transaction. The grid
// lists the rows waiting to be saved as vouchers: the operator types a row's
// client (a voucher) or ticks it (set aside), and Save writes them all in one
// transaction.
class FrmBankImport : public QWidget {
    Q_OBJECT
public:
    // The grid's columns (0 is the fixed column).
    enum Column { ColCode = 1, ColDate, ColNarr, ColChq, ColDebit, ColCredit, ColClient, ColKey, ColSetAside };

    FrmBankImport(Session &session, QWidget *parent = nullptr);

    void importStatement(); // "&Import"
    void showRows();        // "&Show"
    void saveRows();        // "Save"
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    void codeLeft();
    void chooseFile();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<WaitingStatementRow> m_shown; // the rows of the last Show, in grid order
};

} // namespace kovra::accounts
