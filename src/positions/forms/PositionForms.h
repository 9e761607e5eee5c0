#pragma once

#include "positions/NetPosSummary.h"
#include "positions/NetPositionII.h"
#include "positions/OlderNetPosition.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::positions {

// "Net Position": the older net position of the commodity trades, viewed,
// printed as text, exported and mailed per client.
class conetpos : public QWidget {
    Q_OBJECT
public:
    explicit conetpos(Session &session, QWidget *parent = nullptr);

    OlderNetPosArgs args() const;
    // The report of the chosen mode.
    std::shared_ptr<report::Report> netposfo();
    // report.txt in the program folder (60 lines a page, 12 characters an inch).
    QString CONETPOS_EXPORT();
    void view();
    void dosPrint();
    void exportText();
    void email();

    ui::FormKit &kit() { return m_kit; }
    QRadioButton *option(int i) const { return m_options[i]; }
    ui::FrmMG13 *lastViewer() const { return m_viewer; }

private:
    void dateMode();
    bool clientLeft(const QString &box);

    Session &m_session;
    ui::FormKit m_kit;
    QList<QRadioButton *> m_options; // As on Date, Date Range, Date Range(New)
    QPointer<ui::FrmMG13> m_viewer;
};

// "Net Position(conetpos.rpt)": the client-wise net position II.
class conetposNew : public QWidget {
    Q_OBJECT
public:
    explicit conetposNew(Session &session, QWidget *parent = nullptr);

    NetPosIIArgs args() const;
    std::shared_ptr<report::Report> netposfo();
    QString CONETPOS_EXPORT();
    void view();
    void dosPrint();
    void exportText();

    ui::FormKit &kit() { return m_kit; }
    QRadioButton *asOnOption() const { return m_asOn; }
    QRadioButton *rangeOption() const { return m_range; }
    ui::FrmMG13 *lastViewer() const { return m_viewer; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_asOn, *m_range, *m_both, *m_futures, *m_optionsOnly;
    QPointer<ui::FrmMG13> m_viewer;
};

// "Net Position Summary": the summary in a grid, exported as a workbook.
class frmnetpossum : public QWidget {
    Q_OBJECT
public:
    explicit frmnetpossum(Session &session, QWidget *parent = nullptr);

    NetPosSummaryArgs args() const;
    // Clears the grid and writes the headings of the chosen layout.
    void FixHeader();
    void show_();
    // NETPOSSUMM.xlsx in the program folder.
    QString exportGrid();

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QRadioButton *option(int i) const { return m_options[i]; }
    const QList<QStringList> &rows() const { return m_rows; }

private:
    void clientLeft();
    QList<int> hiddenColumns() const;

    Session &m_session;
    ui::FormKit m_kit;
    QList<QRadioButton *> m_options; // As On, Date Range, Client Wise, Consolidated, UserID Wise
    ui::Grid *m_grid;
    QList<QStringList> m_rows;
    bool m_netLayout = false;
};

} // namespace kovra::positions
