#pragma once

#include "margin/DepositMargin.h"
#include "margin/MarginGrid.h"
#include "margin/MarginStatements.h"
#include "margin/forms/MarginFormParts.h"

#include "ui/FormKit.h"

#include <QDate>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::margin {

// A column of the margin edit grid.
struct EditColumn {
    enum class Role { Figure, FileCode, ClientName, ClientId, RowId, Version };
    QString heading;
    std::function<QString(const MarginRow &)> cell;
    // The field of the row's edit that the operator's typing goes to; none:
    // the column is locked.
    QString MarginEdit::*typed = nullptr;
    bool right = false;   // right-aligned
    bool autoFit = false; // widened to its heading after Show
    Role role = Role::Figure;

    using Figure = std::function<Decimal(const MarginRow &)>;
    // A figure as money (two places), right-aligned.
    static EditColumn money(const QString &heading, const Figure &figure, QString MarginEdit::*typed = nullptr);
    // A figure as stored, right-aligned.
    static EditColumn asStored(const QString &heading, const Figure &figure, QString MarginEdit::*typed = nullptr);
    // A text of the row, left-aligned.
    static EditColumn text(const QString &heading, std::function<QString(const MarginRow &)> cell, Role role = Role::Figure,
                           QString MarginEdit::*typed = nullptr);
    EditColumn &leftAligned() { right = false; return *this; }
    EditColumn &fitted() { autoFit = true; return *this; }
};

// Boxes the window opens with ticked, texts it opens with and boxes it
// hides: always, or when the company's setting of that name is on.
struct EditPreset {
    QString setting; // empty: always
    QStringList ticked;
    QList<QPair<QString, QString>> texts; // box, text
    QStringList hidden;
};

// An "Update Deposit Margin" box and the switch it sets.
struct DepositSwitch {
    QString box;
    bool DepositOptions::*option;
};

// An Options item opening another window.
struct EditWindowItem {
    QString name, caption;
    std::function<QWidget *(Session &, QWidget *)> factory;
    Opening opening;
};

// What one margin desk's edit window shows, and which of its boxes means what.
struct MarginEditLayout {
    enum class Action { Show, Save, Delete, Refresh, UpdateDeposits, ExportFile, View, Print, Export, Mail };

    DepositDesk desk = DepositDesk::NseBseUse;
    QString objectName, title;
    QList<ui::Field> heading;      // after "Exchange" and "Date"
    QList<EditColumn> columns;     // the grid's, after its fixed column
    int gridHeight = 260;
    QList<ui::Field> depositBoxes; // after "As on Date" and the two settlements
    QList<DepositSwitch> switches;
    QString balanceBox;            // "Balance": "Credit", "Debit", "Both"
    QList<ui::Field> reportBoxes;
    QList<Action> buttons;         // in the window's order, "Exit(Esc)" after them
    QKeySequence deleteKey;
    QList<EditWindowItem> items;
    QList<EditPreset> presets;
    // The ELM box follows the exchange's setting whenever the date or the
    // exchange changes; else it takes it on opening only, and the two
    // variance boxes exclude each other.
    bool elmFollowsTheDay = false;
    // Which box holds what; empty: the desk has none.
    QString fileTypeBox, interestFuturesBox, t1Box, folderBox, clientFoldersBox;
    QString withSecuritiesBox, ignoreIliquidBox;
    // What Refresh(F2) leaves: the grid's rows, the totals' text, and the date
    // blank (else the proposed date, worked out again) with boxes unticked.
    int refreshRows = 16;
    QString refreshTotals;
    bool refreshBlanksDate = false;
    QStringList refreshUnticks;
};

// An "Update Deposit Margin" box as a desk declares it: its name, its
// caption and the switch it sets.
struct DepositSwitchBox {
    const char *box, *caption;
    bool DepositOptions::*option;
};

// The layout's deposit boxes: each a check box with its switch, `extra`
// right after the box `after` names (none: no extra box), then the "Balance"
// list ("Credit", "Debit", "Both") in `balanceBox`.
void addDepositBoxes(MarginEditLayout &l, const QList<DepositSwitchBox> &boxes, const QString &balanceBox,
                     const QString &after = QString(), const std::optional<ui::Field> &extra = std::nullopt);

// The first columns of every desk's grid: file code, client name and client id.
QList<EditColumn> clientColumns();

// "Margin Edit": one margin desk's client margins of a day, their deposits,
// the exchange's client margin reporting file and the clients' statements.
// The desks' windows differ only by their layout.
class MarginEditor : public QWidget {
    Q_OBJECT
public:
    MarginEditor(Session &session, MarginEditLayout layout, QWidget *parent = nullptr);

    void showMargins();         // "Show(F8)"
    void saveMargins();         // "Save(F9)"
    void deleteRow();           // "Delete(Ctr+D)"
    void clearScreen();         // "Refresh(F2)"
    void exportReportingFile(); // "Export ": the reporting file
    void updateDeposits();      // "Update Deposit Margin"
    void applyMarginDate();     // leaving "Date", or another exchange
    void applyAsOnDate();       // leaving "As on Date"
    void viewReport();          // "View(F11)"
    void printReport();         // "Dos Print(F12)"
    void exportReport();        // "Export(F7)"
    void mailStatements();      // "Email With Log"

    QDate rateDate() const { return m_rateDate; }
    const SegmentLinks &links() const { return m_links; }

private:
    void buildBoxes();
    void buildGrid();
    void buildButtons();
    void applyPresets();
    void applyElmSetting();
    int column(EditColumn::Role role) const;
    bool ticked(const QString &box) const;
    MarginScope scopeOfBoxes() const;
    StatementRequest reportRequest() const;
    QList<MarginEdit> changedRows() const;
    QStringList typedCells(int row) const;
    void fillGrid(const MarginDay &day);
    void showDay(const MarginScope &scope);
    void emptyGrid(int rows);
    void hideKeys();
    void typedCell(int row, int col);

    Session &m_session;
    const MarginEditLayout m_layout;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    MarginScope m_shown;             // the day the grid shows
    QList<QStringList> m_shownCells; // the typed cells of each shown row, as shown
    SegmentLinks m_links;
    QStringList m_linkNotes;
    QDate m_rateDate;          // the closing rates the QEL company's statements are priced at
    QDate m_securityPriceDate; // the prices the last deposit update found
};

} // namespace kovra::margin
