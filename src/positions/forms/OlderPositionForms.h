#pragma once

#include "positions/ActualBasis.h"
#include "positions/ClientNetPosition.h"
#include "positions/ExpiryList.h"
#include "positions/OpenPosition.h"
#include "positions/OrderTrade.h"
#include "ui/FormKit.h"
#include "ui/ReportForm.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::positions {

// "Client Net Position": one client's commodity position of a day and the
// position brought forward, marked to market, in a grid.
class compcr_net : public QWidget {
    Q_OBJECT
public:
    explicit compcr_net(Session &session, QWidget *parent = nullptr);

    ClientNetPosArgs args() const;
    // Works the position out for the boxes and fills the grid.
    void showcompcr_net();

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    bool m_shown = false;
};

// "Net Position on Actual Basis": a client's contracts matched first in,
// first out, as the fixed-width text report.
class conetpos_act : public QWidget {
    Q_OBJECT
public:
    explicit conetpos_act(Session &session, QWidget *parent = nullptr);

    ActualBasisArgs args() const;
    // "&View": the report into a file of this run's own, opened for reading;
    // returns its path (empty when refused).
    QString view();
    // "&Dos Print": the same file, then printed.
    void dosPrint();

    ui::FormKit &kit() { return m_kit; }
    QRadioButton *asOnOption() const { return m_asOn; }
    QRadioButton *rangeOption() const { return m_range; }

private:
    QString writeReport();
    void modeChanged();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_asOn, *m_range;
};

// "Client Net": each client's open commodity position on a date, per
// exchange, client-wise or symbol-wise.
class frmclientnetpos : public ui::ReportForm {
    Q_OBJECT
public:
    explicit frmclientnetpos(Session &session, QWidget *parent = nullptr);

    OpenPositionArgs args() const;
    void view();
    // "Export(F7)": the text export, then "File Exported Successfully".
    bool exportReport();
    void dosPrint();
    QRadioButton *symbolWiseOption() const { return m_symbolWise; }

protected:
    std::optional<report::ReportLayout> prepare() override;
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    Session &m_session;
    QRadioButton *m_clientWise, *m_symbolWise;
    OpenPositionArgs m_args;
};

// "Expiry List": the contracts traded within a few working days of a date.
class expirylist : public QWidget {
    Q_OBJECT
public:
    explicit expirylist(Session &session, QWidget *parent = nullptr);

    ExpiryListArgs args() const;
    void view();

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

// "Order Trade Percentage(%)": the day's orders and trades per terminal
// user, or the order modifications that kept or changed the limit price.
class FrmOrdtrdper : public QWidget {
    Q_OBJECT
public:
    explicit FrmOrdtrdper(Session &session, QWidget *parent = nullptr);

    OrderTradeView selectedView() const;
    void show_();
    // "Export": the grid as a workbook at the path of "Export (xls)".
    void exportGrid();
    // "Print": the grid as a report on the printer.
    void print();

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QRadioButton *option(int i) const { return m_options[i]; }
    // The file the last Print wrote and printed.
    QString lastPrintFile() const { return m_printed; }

private:
    void fillHeadings(const QStringList &headings);
    void percentLeft();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<QRadioButton *> m_options;
    OrderTradeGrid m_shown;
    QString m_printed;
};

} // namespace kovra::positions
