#pragma once

#include "margin/MarginGrid.h"
#include "margin/MarginStatements.h"

#include "ui/FormKit.h"

#include <QDate>
#include <QList>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::margin {

// "Margin Edit ( MCX )": the MCX (MSEI) segment's client margins of a day,
// their deposits, the reporting file and the clients' statements.
class MarginEditMCX : public QWidget {
    Q_OBJECT
public:
    explicit MarginEditMCX(Session &session, QWidget *parent = nullptr);

    void Command1_Click();  // "Show(F8)"
    void Command3_Click();  // "Save(F9)"
    void Command5_Click();  // "Delete(Ctr+D)"
    void Command6_Click();  // "Refresh(F2)"
    void Command10_Click(); // "Export ": the reporting file
    void Command11_Click(); // "Update Deposit Margin"
    void Command9_Click();  // "View(F11)"
    void Command8_Click();  // "Dos Print(F12)"
    void Command7_Click();  // "Export(F7)"
    void Command4_Click();  // "Email With Log"
    void Text1_LostFocus(); // leaving "Date"
    void Text6_LostFocus(); // leaving "As on Date"

    enum Column { FileCode = 1, ClientName, ClientId, TotalMargin, RegularMargin, SpecialMargin, DepositMarginCol, MarginAc,
                  SecurityAc, DemVal, FinBal, AdjustMgDr, RowId, ShortFall, CommBal, NseCurrency, BseBal, NetShortFall,
                  BankReceipt, DpPoa, Fdr, Version, ColumnCount };

    QDate rateDate() const { return m_rateDate; }
    const SegmentLinks &links() const { return m_links; }

private:
    StatementRequest reportRequest() const;
    QList<MarginEdit> changedRows() const;
    void fillGrid(const MarginDay &day);
    void hideKeys();
    void cellLeft(int row, int col);
    void showDay(const MarginScope &scope);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    MarginScope m_shown;             // the day the grid shows
    QList<QStringList> m_shownCells; // the saved cells of each shown row, as shown
    SegmentLinks m_links;
    QStringList m_linkNotes;
    QDate m_rateDate;
    QDate m_securityPriceDate; // the prices the statements take with SecurityPricesOfOneDate
};

} // namespace kovra::margin
