#pragma once

#include "accounts/TrialBalance.h"
#include "accounts/TrialDifference.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Trial Balance": the choices, then the report viewed, printed as text,
// exported, or shown in the grid.
class TRIALFRM : public QWidget {
    Q_OBJECT
public:
    TRIALFRM(Session &session, QWidget *parent = nullptr);

    TrialArgs args() const;
    std::shared_ptr<report::Report> PrepareTrialReport();
    void view();
    // report.txt in the program folder.
    void trial_exp();
    void dosPrint();
    void exportReport();
    // "New Trial Balance": the grid window, filled from the same choices.
    void newTrial();
    // "Trial Difference Checking", from the Options menu.
    void openTrialCheck();
    void asOnMode();
    void rangeMode();
    ui::FormKit &kit() { return m_kit; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_asOn, *m_range;
};

// "Trial Difference Checking": Show lists the ledger codes of an exchange that
// a master lacks; Update lists the daily MTM and expiry bills whose detail
// rows stand on the client's ledger side and, asked, swaps those rows' sides.
class TrialChk : public QWidget {
    Q_OBJECT
public:
    TrialChk(Session &session, QWidget *parent = nullptr);
    void showMissingCodes();   // "&Show"
    void swapSameSideBills();  // "Update"
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    void listBills(const QList<SameSideBill> &bills);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QRadioButton *m_master, *m_fixes;
};

// "Trail Report": the trial balance in a grid with group totals and the trial difference.
class FRmTrialNet : public QDialog {
    Q_OBJECT
public:
    FRmTrialNet(Session &session, QWidget *parent = nullptr);
    // Fills the grid for the choices the trial balance form hands over.
    void showTrial(const TrialArgs &args);
    // TrialDetail.xlsx in the program folder.
    QString exportWorkbook();
    ui::Grid *grid() const { return m_grid; }
    const QList<TrialGridRow> &rows() const { return m_rows; }
    QString title() const;
    // As wide as the names need, where there is room.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The columns' widths: headings whole, names whole where the window has room.
    void fitColumns();
    // What each column takes: to keep its heading whole (`least`), to show
    // the accounts' lines whole (`lines`) and every text, totals' too (`all`);
    // the amounts at their least in all three.
    struct ColumnNeeds {
        QList<int> least, lines, all;
    };
    ColumnNeeds columnNeeds() const;
    // The grid's width outside its columns (row heads, scroll bar, frame).
    int gridChrome() const;
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QLabel *m_company, *m_title;
    std::optional<TrialArgs> m_args;
    QList<TrialGridRow> m_rows;
    int m_wantedWidth = 0;
};

// "Balance Sheet" (the report) and "Profit and Loss Account".
class BalSheet : public QWidget {
    Q_OBJECT
public:
    BalSheet(Session &session, bool profitAndLoss, QWidget *parent = nullptr);
    std::shared_ptr<report::Report> ShowReport();
    void view();
    void trial_exp();
    void dosPrint();
    void exportReport();
    ui::FormKit &kit() { return m_kit; }

private:
    Session &m_session;
    bool m_profitAndLoss;
    ui::FormKit m_kit;
};

// "Group Details": the sub groups of a group (level 2) or the accounts of a sub group (level 3).
class TrialSumm : public QWidget {
    Q_OBJECT
public:
    TrialSumm(Session &session, int level, QWidget *parent = nullptr);
    // The one window of each level.
    static TrialSumm *instance(Session &session, int level);

    // What the opener hands over, then ShowTrial.
    void open(const QString &group, const BalanceSheetPeriod &period, const QString &parentGroup = QString());
    void ShowTrial();
    void ShowTotal();
    // A click on a cell (row from 1, column from 1).
    void click(int row, int col);
    BalanceSheetPeriod period() const;
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QString v_group;

private:
    Session &m_session;
    int m_level;
    QString m_parentGroup;
    ui::FormKit m_kit;
    QRadioButton *m_asOn, *m_range;
    ui::Grid *m_grid;
    QList<GroupLine> m_lines;
};

// "Balance Sheet" as a grid of liabilities and assets.
class BalsheetFrm : public QWidget {
    Q_OBJECT
public:
    BalsheetFrm(Session &session, QWidget *parent = nullptr);
    void ShowTrial();
    // A click on a cell (row and column from 1, as the grid's cells are numbered).
    void click(int row, int col);
    BalanceSheetPeriod period() const;
    const BalanceSheet &sheet() const { return m_sheet; }
    ui::Grid *grid() const { return m_grid; }
    ui::FormKit &kit() { return m_kit; }
    void asOnMode();
    void rangeMode();

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_asOn, *m_range;
    ui::Grid *m_grid;
    BalanceSheet m_sheet;
};

// "Debtors / Creditors List".
class codrcrlist : public QWidget {
    Q_OBJECT
public:
    codrcrlist(Session &session, QWidget *parent = nullptr);
    DebtorsArgs args() const;
    std::shared_ptr<report::Report> showdrcr();
    void view();
    std::shared_ptr<report::Report> CODC_EXPORT();
    void dosPrint();
    void exportReport();
    ui::FormKit &kit() { return m_kit; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_both, *m_debtors, *m_creditors;
};

} // namespace kovra::accounts
