#pragma once

#include "margin/MarginGrid.h"
#include "margin/MarginStatements.h"

#include "ui/FormKit.h"

#include <QList>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::margin {

// "Margin Edit": one exchange's client margins of a day, their deposits and
// the exchange's client margin reporting file.
class MarginEditNew : public QWidget {
    Q_OBJECT
public:
    explicit MarginEditNew(Session &session, QWidget *parent = nullptr);

    void ShowMargins();     // "Show(F8)"
    void SaveMargins();     // "Save(F9)"
    void RemoveGridRow();   // "Delete(Ctr+D)"
    void ResetMarginEdit(); // "Refresh(F2)"
    void ExportReportFile();   // "Export "
    void UpdateDepositMargin(); // "Update Deposit Margin"
    void ApplyMarginDate();    // leaving "Date"
    void ApplyAsOnDate();      // leaving "As on Date"
    void ViewMarginReport();   // "View(F11)"
    void DosPrintMarginReport(); // "Dos Print(F12)"
    void ExportMarginReport(); // "Export(F7)"
    void EmailWithLog();       // "Email With Log"

    enum Column { FileCode = 1, ClientName, ClientId, TotalMargin, ExtremeLoss, InitialMargin, DepositMarginCol, MarginAc,
                  SecurityAc, DemVal, FinBal, RowId, SpecMargin, ShortFall, CommBal, McxCurrency, BseBal, NetShortFall,
                  BankReceipt, DpPoa, Fdr, MtmT1, Version, ColumnCount };

private:
    MarginScope scopeOfBoxes() const;
    StatementRequest reportRequest() const;
    QList<MarginEdit> changedRows() const;
    void fillGrid(const MarginDay &day);
    void hideKeys();
    void fillClientName(int row, int col);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    MarginScope m_shown;          // the day the grid shows
    QList<QStringList> m_shownCells; // the saved cells of each shown row, as shown
    SegmentLinks m_links;
    QDate m_rateDate; // the closing rates the QEL company's statements are priced at
    QStringList m_linkNotes;
};

} // namespace kovra::margin
