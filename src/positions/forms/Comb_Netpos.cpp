/*
 * Shows a net position statement as a laid-out grid and saves that same grid as a workbook. The
 * opener calls setQuery, then showNetPositions, which runs the statement, lays the result out in
 * m_sheet and copies it to the labels and the table. The export reads m_sheet and not the table,
 * so it writes the layout last built.
 */
#include "positions/forms/Comb_Netpos.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kovra::positions {

// Layout and variant are settled once from the company and then used for both the query rows and
// the sheet, which must agree on them.
Comb_Netpos::Comb_Netpos(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Net Position")),
      m_layout(gridLayoutFor(session.CompanyName, session.CompPrefix)), m_wirzo(gridWirzo(session.CompanyName, session.CompPrefix))
{
    setObjectName(QStringLiteral("Comb_Netpos"));
    setWindowTitle(QStringLiteral("Net Position"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    m_kit.section(QString(), 1);
    // The title rows stay in view while the report lines scroll.
    for (int r = 0; r <= 4; ++r) {
        // The five labels take column 1 of the sheet's first five rows; showSheet finds them by
        // their place in m_titles.
        auto *l = new QLabel;
        l->setObjectName(QStringLiteral("Title%1").arg(r));
        l->setAlignment(Qt::AlignCenter);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        m_titles << l;
        m_kit.widget(l, 1);
    }
    m_table = new QTableWidget;
    m_table->setObjectName(QStringLiteral("Grid1"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #C0C0C0; }"));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setWordWrap(false);
    m_table->setMinimumHeight(420);
    m_kit.widget(m_table, 1);
    auto *show = m_kit.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showNetPositions(); }, false});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] {
                      const QString file = exportWorkbook();
                      Messages::current().information(QStringLiteral("File Successfully Exported : ") + file);
                  }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    // The button stays out of sight; Conetpos_ActQty::gridReport calls showNetPositions itself
    // before it runs the dialog.
    show->hide();
    // the load: the title rows of the layout
    GridTitles t;
    t.company = session.CompanyName;
    t.add1 = session.CompAdd1;
    t.add2 = session.CompAdd2;
    t.add3 = session.CompAdd3;
    t.add4 = session.CompAdd4;
    // Lays out a sheet with no report rows, so sheet() and the export have something valid to read
    // before a query is shown.
    m_sheet = layNetPosGrid({}, t, m_layout, m_wirzo);
    resize(1280, 700);
}

// Stores the choices without running anything. The arguments supply the titles and the file name,
// so they should be those the query was built from.
void Comb_Netpos::setQuery(const NetPosArgs &args, const NetPosQuery &query)
{
    m_args = args;
    m_query = query;
}

void Comb_Netpos::showNetPositions()
{
    if (m_query.sql.isEmpty())
        throw Refusal(QStringLiteral("The grid has no report to show."));
    GridTitles t;
    t.company = m_session.CompanyName;
    t.add1 = m_session.CompAdd1;
    t.add2 = m_session.CompAdd2;
    t.add3 = m_session.CompAdd3;
    t.add4 = m_session.CompAdd4;
    t.asOn = m_args.asOn;
    t.from = m_args.from;
    t.to = m_args.to;
    t.exchange = m_args.exchange;
    // m_sheet is replaced only after the query and the layout have succeeded; if either throws,
    // the former sheet stays.
    m_sheet = layNetPosGrid(netPosGridRows(m_session.db(), m_query, m_layout), t, m_layout, m_wirzo);
    showSheet();
}

void Comb_Netpos::showSheet()
{
    const NetPosSheet &s = m_sheet;
    for (int r = 0; r <= 4 && r < s.rowCount(); ++r)
        m_titles[r]->setText(s.at(r, 1).text);
    // The sheet's fixed rows are left out of the table. With 5 fixed rows out of 12, the table has
    // 7 rows and its row 0 shows sheet row 5.
    const int body = std::max(0, s.rowCount() - s.fixedRows);
    m_table->clear();
    // Spans are kept apart from the items, so those of an earlier fill have to be dropped
    // separately.
    m_table->clearSpans();
    m_table->setRowCount(body);
    m_table->setColumnCount(s.columnCount());
    // Column 0 is hidden rather than left out, so table and sheet share the same column numbers.
    m_table->setColumnHidden(0, true);
    for (int r = 0; r < body; ++r) {
        const int sr = r + s.fixedRows;
        for (int c = 1; c < s.columnCount(); ++c) {
            const GridCell &cell = s.at(sr, c);
            const QString text = s.shown(sr, c);
            // A blank cell needs no item unless it starts a merge, which still has to be spanned.
            if (text.isEmpty() && !cell.mergedTo)
                continue;
            auto *item = new QTableWidgetItem(text);
            QFont f = m_table->font();
            f.setBold(cell.bold);
            item->setFont(f);
            if (cell.blue)
                item->setForeground(QColor(0, 0, 255));
            if (cell.centred)
                item->setTextAlignment(Qt::AlignCenter);
            else if (s.rightAligned.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
            // mergedTo is the last column covered, itself included: from column 2 to 6 the span is
            // 5. It is cut at the last column, since a merge may name one beyond the sheet.
            if (cell.mergedTo > c)
                m_table->setSpan(r, c, 1, std::min(cell.mergedTo, s.columnCount() - 1) - c + 1);
        }
    }
    // The layout's widths are the least a column gets: no amount or caption is cut short.
    for (int c = 1; c < s.columnCount(); ++c) {
        // A width of 0 hides the column unless it is a fitted one; a column without an entry gets
        // 72.
        const int given = s.widths.value(c, 72);
        if (given == 0 && !s.fitted.contains(c)) {
            m_table->setColumnWidth(c, 0);
            continue;
        }
        // Measured first, then widened: a given width of 90 becomes 120 for contents of 120 and
        // stays 90 for contents of 60. Fitted columns keep the measured width.
        m_table->resizeColumnToContents(c);
        if (!s.fitted.contains(c))
            m_table->setColumnWidth(c, std::max(given, m_table->columnWidth(c)));
    }
}

// The name depends on the from date alone, so exporting the same date again gives the same path in
// the session's work folder.
QString Comb_Netpos::exportWorkbook()
{
    const QString file = QDir(m_session.workFolder()).filePath(netPosGridFileName(m_args.from));
    writeNetPosSheet(file, m_sheet);
    return file;
}

} // namespace kovra::positions
