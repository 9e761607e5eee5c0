/*
 * Lists the brokerage slabs of an exchange in a grid from which an owner can be picked, or as a
 * report that can be printed as text. SHOWGRID refills the grid from the exchange and client boxes
 * whenever either changes. pick stores the owner in v_client and accepts the dialog, so the opener
 * reads it after the dialog returns. The report goes its own way: ShowBrok keeps the finished one
 * in m_shown, and printShown prints that one, not the grid.
 */
#include "brokerage/forms/BrokHelp.h"

#include "brokerage/BrokerageSlabs.h"
#include "charges/forms/Pickers.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportForm.h"
#include "ui/ReportProgress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::brokerage {

// The exchange is set before its signal is connected, and the grid is filled once by the direct
// call near the end.
BrokHelp::BrokHelp(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Brokerage List"))
{
    setObjectName(QStringLiteral("BrokHelp"));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.section(QString(), 3);
    m_kit.field(ui::Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange")).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client")));
    auto *kinds = new QWidget;
    auto *row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    m_view = new QRadioButton(QStringLiteral("View"));
    m_view->setObjectName(QStringLiteral("Option1"));
    m_report = new QRadioButton(QStringLiteral("Report"));
    m_report->setObjectName(QStringLiteral("Option2"));
    m_view->setChecked(true);
    row->addWidget(m_view);
    row->addWidget(m_report);
    row->addStretch();
    m_kit.widget(kinds);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->installEventFilter(this);
    m_grid->setMinimumHeight(320);
    m_kit.widget(m_grid, 3);
    QPushButton *picker = m_kit.button({QStringLiteral("Command1"), QStringLiteral("Client Help"), {}, [this] {
                                             charges::pickInto(m_kit, QStringLiteral("Text1"), m_session, this, QStringLiteral("clienthelp"), "v_client");
                                         }, false});
    picker->setToolTip(QStringLiteral("Client Help"));
    picker->setEnabled(charges::pickerAvailable(QStringLiteral("clienthelp")));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("&Show"), {}, [this] { showSlabs(); }, false});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("&Dos Print"), {}, [this] { printShown(); }, false});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("&Exit"), {}, [this] { reject(); }, false});
    m_kit.build();
    // Printing needs a finished report, so the button stays off until showSlabs has produced one.
    m_kit.setEnabled(QStringLiteral("Command4"), false);

    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    ui::FillExchangeCombo(exchange, m_session.exchanges);
    exchange->setCurrentText(m_session.exchange);
    // A choice from the list refills the grid; typing into the box does not.
    connect(exchange, &QComboBox::activated, this, [this] { m_kit.guarded([this] { SHOWGRID(); }); });
    // textChanged fires at each keystroke and also when code sets the box, so the list narrows
    // while the user types.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text1")), &QLineEdit::textChanged, this,
            [this] { m_kit.guarded([this] { SHOWGRID(); }); });
    // The view's column 0 is the grid's column 1, and its row 0 is the grid's row 1 below the
    // headings. Clicks in other columns only move the selection.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0) // the blank pick column
            pick(index.row() + 1);
    });
    m_kit.guarded([this] { SHOWGRID(); });
    m_kit.focus(QStringLiteral("Text1"));
    resize(860, 520);
}

// Rebuilds the whole grid, so the row numbers from before a call no longer hold.
void BrokHelp::SHOWGRID()
{
    const QList<SlabListRow> rows = slabList(m_session.db(), m_kit.text(QStringLiteral("Combo1")),
                                             m_kit.as<QLineEdit>(QStringLiteral("Text1"))->text());
    m_grid->setRows(1);
    m_grid->setCols(10);
    const QStringList heads{QStringLiteral(" "), QStringLiteral("CLIENT"), QStringLiteral("DATEFROM"), QStringLiteral("DATETO"),
                            QStringLiteral("BROKTYPE"), QStringLiteral("SYMBOL"), QStringLiteral("FIXED"), QStringLiteral("MINIMUM"),
                            QStringLiteral("FIXEDBROKSALE")};
    for (int c = 0; c < heads.size(); ++c)
        m_grid->setCellText(0, c + 1, heads[c]);
    // A rate that is not set shows as blank, which keeps it apart from a rate of 0.
    auto number = [](const std::optional<Decimal> &d) { return d ? d->toString() : QString(); };
    // The empty first field fills the pick column, which puts the client in column 2, where pick
    // reads it.
    for (const SlabListRow &r : rows)
        m_grid->AddItem(QStringList{QString(), r.client, DateText::format(r.from), DateText::format(r.to), r.brokType, r.symbol,
                                    number(r.fixed), number(r.minimum), number(r.sale)}
                            .join(QLatin1Char('\t')),
                        false);
    m_grid->redraw();
    m_grid->setColumnWidth(0, 14);
}

// A row outside the list is ignored and the dialog stays open. v_client is set before accept(), as
// the opener may read it as soon as the dialog ends.
void BrokHelp::pick(int row)
{
    if (row < 1 || row >= m_grid->rows())
        return;
    v_client = m_grid->cellText(row, 2);
    accept();
}

// Enter in the grid picks the current row, and returning true keeps the key from going further,
// where a dialog would press its default button. With no current row the index is -1, pick gets 0
// and does nothing.
bool BrokHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(m_grid->currentIndex().row() + 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only the exchange narrows the report; the text in the client box is not used.
void BrokHelp::ShowBrok()
{
    const report::ReportLayout layout = slabListReport(m_kit.text(QStringLiteral("Combo1")));
    // This name hides the namespace report, yet report::Report below still compiles, because a
    // name before :: is looked up among namespaces and types only.
    std::shared_ptr<report::Report> report;
    {
        ui::ReportProgress progress(this, QStringLiteral("Collecting data..."));
        report = report::Report::run(m_session.db(), layout, progress.callback());
        // The bands are made inside this block, while the progress window is still there to follow
        // them; it is gone before the report is shown.
        report->bands(progress.callback());
    }
    // Reached only when both steps have finished, so a cancelled run leaves the previous report in
    // place for printing.
    m_shown = report;
    ui::FrmMG13::showReport(report, QStringLiteral("Brokerage List"));
}

// Cancelling a report is an ordinary ending and is swallowed here; other errors pass on. The print
// button is switched on only after ShowBrok returns, and going back to the grid does not switch it
// off.
void BrokHelp::showSlabs()
{
    try {
        if (m_report->isChecked()) {
            ShowBrok();
            m_kit.setEnabled(QStringLiteral("Command4"), true);
        } else {
            SHOWGRID();
        }
    } catch (const report::Cancelled &) {
    }
}

void BrokHelp::printShown()
{
    if (m_shown)
        ui::PrintReportText(this, *m_shown);
}

} // namespace kovra::brokerage
