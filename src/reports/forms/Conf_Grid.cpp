/*
 * Shows the confirmation's trades in a read-only table and saves the same sheet as CSV. The opener
 * sets the choices first, then showGrid queries the rows, lays them out into m_sheet and has
 * showSheet paint that sheet into the table. exportGrid writes m_sheet without querying again, so
 * the file holds what the last Show laid out.
 */
#include "reports/forms/Conf_Grid.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "reports/ConfGrid.h"

#include <QDir>
#include <QHeaderView>
#include <QTableWidget>

namespace kovra::reports {

// Whether the layout uses client blocks is settled here from the company name and prefix, and
// stays fixed for the life of the window.
Conf_Grid::Conf_Grid(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Trade Confirmation Grid")),
      m_clientBlocks(confGridClientBlocks(session.CompanyName, session.CompPrefix))
{
    setObjectName(QStringLiteral("Conf_Grid"));
    setWindowTitle(QStringLiteral("Trade Confirmation Grid"));
    m_kit.section(QString(), 1);
    m_table = new QTableWidget;
    m_table->setObjectName(QStringLiteral("Grid1"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setMinimumHeight(480);
    m_kit.widget(m_table, 1);
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showGrid(); }});
    // The export runs while the message text is being built, so the message appears only after the
    // file is written; a refusal or failed write skips it.
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] {
                      Messages::current().information(QStringLiteral("File Successfully Exported : ") + exportGrid());
                  }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    resize(1300, 700);
}

void Conf_Grid::showGrid()
{
    ConfGridTitles t{m_session.CompanyName, m_session.CompAdd1, m_session.CompAdd2, m_session.CompAdd3, m_session.CompAdd4,
                     m_args.exchange};
    // Read whole before the grid changes: a failure leaves it as it was, a second Show replaces every row.
    const report::ColumnTable rows = confirmationRows(m_session.db(), m_args);
    m_sheet = layConfGrid(rows, t, m_clientBlocks);
    showSheet();
}

QString Conf_Grid::exportGrid()
{
    if (!m_args.from.isValid())
        throw Refusal(QStringLiteral("The grid has no confirmation to export."));
    // The file name comes from the first date of the choices, which is why an invalid date is
    // refused above.
    const QString file = QDir(m_session.workFolder()).filePath(confGridFileName(m_args.from));
    writeConfGridCsv(file, m_sheet);
    return file;
}

void Conf_Grid::showSheet()
{
    const positions::NetPosSheet &s = m_sheet;
    m_table->clear();
    // Clearing a QTableWidget drops its items but not its spans, so merged cells of the previous
    // sheet would otherwise remain.
    m_table->clearSpans();
    m_table->setRowCount(s.rowCount());
    m_table->setColumnCount(s.columnCount());
    m_table->setColumnHidden(0, true);
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const positions::GridCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            // An empty cell gets neither an item nor a span.
            if (text.isEmpty())
                continue;
            auto *item = new QTableWidgetItem(text);
            QFont f = m_table->font();
            f.setBold(cell.bold);
            item->setFont(f);
            if (cell.blue)
                item->setForeground(QColor(0, 0, 255));
            // Centring wins over a right-aligned column. The right-aligned case names the vertical
            // centre too, because setting an alignment replaces the whole value.
            if (cell.centred)
                item->setTextAlignment(Qt::AlignCenter);
            else if (s.rightAligned.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
            // mergedTo is the last column covered, counted inclusively: a cell at column 2 merged
            // to 5 spans 5 - 2 + 1 = 4 columns.
            if (cell.mergedTo > c)
                m_table->setSpan(r, c, 1, cell.mergedTo - c + 1);
        }
    for (int c = 1; c < s.columnCount(); ++c)
        m_table->resizeColumnToContents(c);
}

} // namespace kovra::reports
