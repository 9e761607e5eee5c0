#pragma once

#include "ui/FormKit.h"
#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kovra::db {
class Database;
}
namespace kovra::ui {
class Grid;
class FormKit;
}

namespace kovra::billing {

// Fills a grid: headings, then one row per list entry. With `leastRows`, the
// grid keeps at least that many rows, its heading row counted, empty when
// the list is short; a longer list has a row for each entry.
void FillList(ui::Grid &grid, const QStringList &headings, const QList<QStringList> &rows, int leastRows = 0);

// The clients of the day whose brokerage was not calculated; the run goes on
// only after "Continue".
class brokcheck : public QDialog {
    Q_OBJECT
public:
    brokcheck(const QList<QStringList> &rows, QWidget *parent = nullptr);
    bool ContFlag = false;
    ui::FormKit m_kit;
    ui::Grid *Grid1;
};

// The codes a master check found wrong.
class GSTStatecode : public QDialog {
    Q_OBJECT
public:
    GSTStatecode(const QString &message, const QList<QStringList> &rows, QWidget *parent = nullptr);
    ui::FormKit m_kit;
    ui::Grid *Grid1;
};

// The day's clients with a tax or charge switched off; the run goes on only
// after "Continue".
class DETAIL : public QDialog {
    Q_OBJECT
public:
    DETAIL(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client, QWidget *parent = nullptr);
    void showdata();
    bool cont = false;

private:
    db::Database &m_db;
    QDate m_date;
    QString m_exchange, m_client;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

// "Missing Posting": trades no bill has posted, and positions the
// brought-forward rows do not carry.
class Postingcheck : public QDialog {
    Q_OBJECT
public:
    Postingcheck(db::Database &db, const QDate &finFrom, const QDate &finTo, const QDate &today, QWidget *parent = nullptr);
    void listUnpostedTrades();
    void listPositionDifferences();

private:
    db::Database &m_db;
    ui::FormKit m_kit;
    ui::Grid *m_grid1, *m_grid2;
};

} // namespace kovra::billing
