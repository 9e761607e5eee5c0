#pragma once

#include "tradeimport/CommodityChecks.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::tradeimport {

// Fills a check grid: its headings, then its rows (the fixed column hidden).
void showCheckRows(ui::Grid &grid, const CheckRows &rows);

// "Daily Task Check List": which daily runs have marked an exchange's days.
class dlytask : public QDialog {
    Q_OBJECT
public:
    explicit dlytask(Session &session, QWidget *parent = nullptr);
    void showTasks(); // "&Show"

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

// "Null Client Code Trades Report": the day's trades without a client.
class nullclient : public ui::ReportForm {
    Q_OBJECT
public:
    explicit nullclient(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<report::ReportLayout> prepare() override;
};

// "Trades Without Brokerage": the period's trades whose brokerage is 0 or empty.
class WithoutBrok : public ui::ReportForm {
    Q_OBJECT
public:
    explicit WithoutBrok(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<report::ReportLayout> prepare() override;
};

// "Trade Checking for Reconciliation" and the three screens below it: the
// unbalanced days, a day's unbalanced symbols, a symbol's unbalanced trade
// numbers, and the trades of the trade number clicked. A click in the first
// column of a row (or Enter on it) opens the level below, modally.
class TrdRecon : public QDialog {
    Q_OBJECT
public:
    enum class Level { Days, Symbols, TradeNumbers, Trades };
    struct Key {
        QString exchange;
        QDate date;
        QString symbol;
        QString tradeNo;
    };
    // The entry screen: the days of a period on the exchange box's exchange.
    explicit TrdRecon(Session &session, QWidget *parent = nullptr);
    // A screen below, for the key of the row clicked above.
    TrdRecon(Session &session, Level level, const Key &key, QWidget *parent = nullptr);

    void ShowTrades();        // "&Show", and what a screen below shows as it opens
    void drillDown(int row);  // the row (from 0) clicked in the grid
    Level level() const { return m_level; }
    ui::Grid *grid() const { return m_grid; }

private:
    void build();

    Session &m_session;
    Level m_level;
    Key m_key;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::tradeimport
