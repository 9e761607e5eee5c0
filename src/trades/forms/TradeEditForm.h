#pragma once

#include "trades/TradeEdit.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QHash>
#include <QWidget>

#include <optional>

namespace kovra {
struct Session;
}

namespace kovra::trades {

// The two trade edit screens: after the transfer ("Trade Edit After
// Transfer(New)", the trade table or its custodian twin) and before it
// ("Trade Edit Before Transfer", the day's imported legs). The grid is a
// working copy: nothing is written until Save(F9), Save writes only the
// lines that changed, and Esc asks before dropping typed edits.
class TradeEditForm : public QWidget {
    Q_OBJECT

public:
    TradeEditForm(Session &session, bool afterTransfer, QWidget *parent = nullptr);

    // The commands, as their buttons and keys run them.
    void showTrades();       // Show/Add(F8)
    void saveTrades();       // Save(F9)
    void deleteRow();        // &Delete
    void changeClientCode(); // &Update
    void clearEntry();       // &Refresh
    void ShowQty();
    // Empties the grid, the boxes under it and the pending deletions.
    void ref();

    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *grid() const { return m_grid; }
    bool afterTransfer() const { return m_after; }
    // The lines of the grid, in order.
    QList<TradeLine> lines() const;
    const QList<qint64> &pendingDeletions() const { return m_deletions; }

private:
    void build();
    void open();
    TradeScope boxScope() const;
    TradeFilter filter() const;
    void fillGrid(const QList<TradeLine> &lines);
    void prepareRow(int row);
    void newLineDefaults(int row);
    void lockStrikeColumn();
    bool optionsChosen() const;
    void cellChanged(int row, int col);
    ui::EditGrid::Move leaveCell(int col, int row, int newCol, int newRow);
    void linePicked(int row);
    void pickClientCell();
    void pickContractCell();
    void dateLeft();
    void exchangeChosen();
    void replaceCodeLeft();
    void clientBoxLeft();
    void gridEdited();
    bool discardEdits();
    void syncDeletionList();

    Session &m_session;
    const bool m_after;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    // What the grid was loaded from, and each loaded line as it was loaded.
    std::optional<TradeScope> m_loadedFrom;
    QHash<qint64, TradeLine> m_loaded;
    QList<qint64> m_deletions;
    bool m_edited = false;
    bool m_filling = false;
};

// "Trade Entry/Edit (After Transfer)".
class TradeEditNew : public TradeEditForm {
    Q_OBJECT
public:
    explicit TradeEditNew(Session &session, QWidget *parent = nullptr) : TradeEditForm(session, true, parent) {}
};

// "Trade Entry/Edit ( Before Transfer)".
class TradeEditBFNew : public TradeEditForm {
    Q_OBJECT
public:
    explicit TradeEditBFNew(Session &session, QWidget *parent = nullptr) : TradeEditForm(session, false, parent) {}
};

} // namespace kovra::trades
