/*
 * Shows logged changes at three depths: counts for one day, lists of client or voucher changes
 * over a range of dates, and the detail of a client. Each show method takes its criteria from the
 * boxes and options on screen, so a click that drills down first copies dates and kind of change
 * into the next frame and then calls that frame's show method. The client and voucher frames share
 * one place, and showFrame decides which is visible. In the grids, row 0 holds the headings and
 * data starts at row 1, column 1.
 */
#include "utilities/forms/Log_Summ.h"
#include "common/ProposedDate.h"
#include "common/InputRules.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "core/ProgramFolder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

namespace logsummform {

// Column i of the list becomes grid column i + 1, as column 0 is left free. The grid is handed
// back with its heading row only, and the parent owns it.
ui::Grid *makeGrid(QWidget *parent, const char *name, const QList<LogColumn> &columns)
{
    auto *g = new ui::Grid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setCols(int(columns.size()) + 1);
    for (int c = 0; c < columns.size(); ++c) {
        g->setCellText(0, c + 1, columns[c].heading);
        if (!columns[c].pattern.isEmpty())
            g->setColumnFormat(c + 1, columns[c].pattern);
        // Only the exact pattern "0.00" aligns a column to the right; a column with another
        // pattern, or none, keeps the default alignment.
        if (columns[c].pattern == QLatin1String("0.00"))
            g->setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    g->setRows(1);
    return g;
}

// A list grid keeps its starting empty rows under a short list, and one
// empty row always follows the last record.
void fill(ui::Grid *g, int startingRows, const QList<QVariantList> &rows)
{
    // Going down to the heading first keeps rows of an earlier, longer list from staying under a
    // shorter one.
    g->setRows(1);
    // With 8 starting rows, 3 records give max(8, 4) + 1 = 9 rows with the heading, and 12 records
    // give max(8, 13) + 1 = 14.
    g->setRows(1 + std::max<int>(startingRows, int(rows.size()) + 1));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g->setCellText(r + 1, c + 1, rows[r][c]);
    for (int c = 1; c < g->cols(); ++c)
        g->autoFit(c);
}

// Takes the cells as text without row 0 and column 0, so position (0, 0) of the result is grid
// cell (1, 1). The empty rows below the records are included.
QList<QStringList> shownRows(const ui::Grid *g)
{
    QList<QStringList> out;
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->cols(); ++c)
            cells << g->cellText(r, c);
        out << cells;
    }
    return out;
}

// The fewest rows below the heading: kListRows for the client and voucher lists, kDetailRows for
// the client detail.
constexpr int kListRows = 8;
constexpr int kDetailRows = 17;

} // namespace logsummform

// New is also the answer when no button is checked.
LogChange Log_Summ::Options::chosen() const
{
    if (changed->isChecked())
        return LogChange::Change;
    if (deleted->isChecked())
        return LogChange::Deleted;
    return LogChange::New;
}

void Log_Summ::Options::choose(LogChange change)
{
    (change == LogChange::Change ? changed : change == LogChange::Deleted ? deleted : added)->setChecked(true);
}

// The position of a name decides its meaning, not its number: the voucher frame passes Option9 for
// New and Option7 for Deleted.
Log_Summ::Options Log_Summ::options(const QString &frameTitle, const char *added, const char *changed, const char *deleted)
{
    auto *row = new QWidget(this);
    // The title without its spaces, plus a suffix: "Client Log Summary" gives
    // ClientLogSummaryOptions.
    row->setObjectName(frameTitle.simplified().remove(QLatin1Char(' ')) + QStringLiteral("Options"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Each call makes its own group, so a choice in one frame does not uncheck the options of
    // another.
    auto *group = new QButtonGroup(row);
    Options o{};
    // Pointers to the three members let one loop create the buttons and store each in its place.
    // The three arrays must keep the same order, or a caption would end up on the wrong kind of
    // change.
    QRadioButton **slots[] = {&o.added, &o.changed, &o.deleted};
    const char *names[] = {added, changed, deleted};
    const char *captions[] = {"New", "Change", "Deleted"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(captions[i]), row);
        b->setObjectName(QString::fromLatin1(names[i]));
        group->addButton(b);
        h->addWidget(b);
        *slots[i] = b;
    }
    h->addStretch();
    o.added->setChecked(true);
    m_kit.widget(row, 4);
    return o;
}

namespace logsummform {

// A date box of the window: its leaving rule is the window's own (below).
Field dateBox(const char *name, const char *caption)
{
    // Ten characters hold a whole "dd-mm-yyyy".
    return Field::text(QString::fromLatin1(name), QString::fromLatin1(caption), 10);
}

} // namespace logsummform

Log_Summ::Log_Summ(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Log Summary"))
{
    using namespace logsummform;
    setObjectName(QStringLiteral("Log_Summ"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame0"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exch")));
    k.field(dateBox("Text1", "Date"));
    m_summary = makeGrid(this, "Grid1", {{QStringLiteral("Option"), {}}, {QStringLiteral("New"), {}},
                                         {QStringLiteral("Change"), {}}, {QStringLiteral("Deleted"), {}}});
    // These rows are fixed: showCounts writes clients into row 1 and vouchers into row 2, and
    // drillFromSummary tells them apart by the same numbers.
    m_summary->setRows(3);
    m_summary->setCellText(1, 1, QStringLiteral("Client Master"));
    m_summary->setCellText(2, 1, QStringLiteral("Vouchers"));
    for (int c = 1; c <= 4; ++c) {
        if (c > 1)
            m_summary->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m_summary->setColumnWidth(c - 1, c == 1 ? 110 : 70);
    }
    m_summary->setMinimumSize(340, 90);
    m_summary->setMaximumHeight(110);
    k.widget(m_summary, 1);

    const QString clientTitle = QStringLiteral("Client Log Summary");
    k.section(clientTitle, 4, QStringLiteral("Frame1"));
    k.field(dateBox("Text2", "From Date"));
    k.field(dateBox("Text3", "To Date"));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Show"), [this] { showClientLog(); }));
    k.field(Field::action(QStringLiteral("Picture2"), QStringLiteral("Export"), [this] { exportList(m_clients); }));
    m_clientKind = options(clientTitle, "Option1", "Option2", "Option3");
    m_clients = makeGrid(this, "Grid2", clientLogColumns());
    k.widget(m_clients, 4);

    const QString voucherTitle = QStringLiteral("Voucher Log Summary");
    k.section(voucherTitle, 4, QStringLiteral("Frame2"));
    k.field(dateBox("Text8", "From Date"));
    k.field(dateBox("Text7", "To Date"));
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("Show"), [this] { showVoucherLog(); }));
    k.field(Field::action(QStringLiteral("Picture1"), QStringLiteral("Export"), [this] { exportList(m_vouchers); }));
    m_voucherKind = options(voucherTitle, "Option9", "Option8", "Option7");
    m_vouchers = makeGrid(this, "Grid4", voucherLogColumns());
    k.widget(m_vouchers, 4);

    const QString detailTitle = QStringLiteral("Client Log Detail");
    k.section(detailTitle, 5, QStringLiteral("Frame3"));
    k.field(dateBox("Text5", "From Date"));
    k.field(dateBox("Text4", "To Date"));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client Code"), 10).upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("Show"), [this] { showClientDetail(); }));
    k.field(Field::action(QStringLiteral("Picture3"), QStringLiteral("Export"), [this] { exportList(m_detail); }));
    m_detailKind = options(detailTitle, "Option6", "Option5", "Option4");
    m_detail = makeGrid(this, "Grid3", clientDetailColumns());
    k.widget(m_detail, 5);

    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), {}, [this] { showCounts(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    setWindowTitle(QStringLiteral("Log Summary"));

    // The summary beside the two frames that share one place; the detail below.
    if (auto *outer = qobject_cast<QBoxLayout *>(layout())) {
        // The three frames are taken out of the vertical layout and put side by side above the
        // detail. Frame0 has stretch 0 and the other two have 1, so whichever of these is visible
        // takes the spare width. If the outer layout is not a box layout, the frames stay where
        // they were built.
        auto *top = new QHBoxLayout;
        for (const char *name : {"Frame0", "Frame1", "Frame2"}) {
            auto *frame = findChild<QGroupBox *>(QString::fromLatin1(name));
            outer->removeWidget(frame);
            top->addWidget(frame, name == QLatin1String("Frame0") ? 0 : 1);
        }
        outer->insertLayout(0, top);
    }
    for (ui::Grid *g : {m_clients, m_vouchers})
        g->setMinimumHeight(200);
    m_detail->setMinimumHeight(220);
    // An empty list still gets its starting rows, so the grids do not open as bare headings.
    fill(m_clients, kListRows, {});
    fill(m_vouchers, kListRows, {});
    fill(m_detail, kDetailRows, {});

    // A date box left: digits become "dd-mm-yyyy"; a text that is no date
    // says "Invalid Date" and keeps the focus, as typed.
    for (const char *box : {"Text1", "Text2", "Text3", "Text8", "Text7", "Text5", "Text4"})
        m_kit.onLeave(QString::fromLatin1(box), [this, name = QString::fromLatin1(box)] {
            // An empty box is skipped, so it can be left without a message.
            if (const QString typed = m_kit.text(name); !typed.isEmpty())
                m_kit.setText(name, CheckedDateText(typed, name, QStringLiteral("Invalid Date")));
        }, ui::FormKit::Leave::Always);
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    // The client frame comes first; until this call both frames would show side by side.
    showFrame(true);
    ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    // The view numbers cells from 0 without the heading, while the grid's own calls count the
    // heading row and the free column, hence the + 1. A click on the Change count of Vouchers
    // comes as (1, 2) and is passed on as (2, 3).
    connect(m_summary, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { drillFromSummary(i.row() + 1, i.column() + 1); }); });
    connect(m_clients, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { drillFromClientLog(i.row() + 1, i.column() + 1); }); });
    m_kit.tabOrder({QStringLiteral("Combo1"), QStringLiteral("Text1"), QStringLiteral("Command1"), QStringLiteral("Grid1"),
                    QStringLiteral("Text2"), QStringLiteral("Text3"), QStringLiteral("Command3"), QStringLiteral("Picture2"),
                    QStringLiteral("Text8"), QStringLiteral("Text7"), QStringLiteral("Command5"), QStringLiteral("Picture1"),
                    QStringLiteral("Text5"), QStringLiteral("Text4"), QStringLiteral("Text6"), QStringLiteral("Command4"),
                    QStringLiteral("Picture3"), QStringLiteral("Command2")});
    resize(1340, 740);
}

// Looks the grid up by object name, such as "Grid2"; a name that no grid has gives null.
ui::Grid *Log_Summ::grid(const char *name) const { return findChild<ui::Grid *>(QString::fromLatin1(name)); }

void Log_Summ::showFrame(bool clients)
{
    findChild<QGroupBox *>(QStringLiteral("Frame1"))->setVisible(clients);
    findChild<QGroupBox *>(QStringLiteral("Frame2"))->setVisible(!clients);
}

void Log_Summ::showCounts()
{
    const LogCounts counts = logCounts(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo1")));
    // The counts come in the order New, Change, Deleted and fill columns 2 to 4, after the caption
    // in column 1.
    for (int c = 0; c < 3; ++c) {
        m_summary->setCellText(1, c + 2, counts.clients[c]);
        m_summary->setCellText(2, c + 2, counts.vouchers[c]);
    }
}

void Log_Summ::drillFromSummary(int row, int col)
{
    if (row != 1 && row != 2)
        return;
    const bool clients = row == 1;
    const QString day = m_kit.text(QStringLiteral("Text1"));
    // The day that was counted becomes both ends of the range, so the list covers the same day as
    // the count.
    m_kit.setText(clients ? QStringLiteral("Text2") : QStringLiteral("Text8"), day);
    m_kit.setText(clients ? QStringLiteral("Text3") : QStringLiteral("Text7"), day);
    showFrame(clients);
    Options &kind = clients ? m_clientKind : m_voucherKind;
    // Relies on LogChange numbering New, Change and Deleted as 0, 1 and 2: column 3 gives
    // LogChange(1), Change. A click on the caption in column 1 keeps the kind already chosen.
    if (col >= 2 && col <= 4)
        kind.choose(LogChange(col - 2));
    // Comes last because both methods read the boxes and options set above.
    if (clients)
        showClientLog();
    else
        showVoucherLog();
}

void Log_Summ::showClientLog()
{
    // The client list does not depend on the exchange in Combo1, while the voucher list and the
    // client detail do.
    const auto rows = clientLogRows(m_session.db(), m_kit.date(QStringLiteral("Text2")), m_kit.date(QStringLiteral("Text3")),
                                    m_clientKind.chosen());
    logsummform::fill(m_clients, logsummform::kListRows, rows);
}

void Log_Summ::showVoucherLog()
{
    const auto rows = voucherLogRows(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text8")),
                                     m_kit.date(QStringLiteral("Text7")), m_voucherKind.chosen());
    logsummform::fill(m_vouchers, logsummform::kListRows, rows);
}

void Log_Summ::showClientDetail()
{
    // Code, dates and kind come from the detail frame, but the exchange is the one in Combo1 at
    // the top of the window.
    const auto rows = clientDetailRows(m_session.db(), m_kit.text(QStringLiteral("Text6")), m_kit.text(QStringLiteral("Combo1")),
                                       m_kit.date(QStringLiteral("Text5")), m_kit.date(QStringLiteral("Text4")),
                                       m_detailKind.chosen());
    logsummform::fill(m_detail, logsummform::kDetailRows, rows);
    // changedCells works on what the grid shows, so this must follow the fill. It counts from 0
    // without heading and free column; its (0, 2) is grid cell (1, 3), which turns red.
    for (const auto &[r, c] : changedCells(logsummform::shownRows(m_detail)))
        m_detail->setCellColour(r + 1, c + 1, QColor(255, 0, 0));
}

void Log_Summ::drillFromClientLog(int row, int col)
{
    // Only a click in the first column takes the client code from that row. A click elsewhere, or
    // on an empty row, runs the detail with an empty code.
    const QString code = col == 1 ? m_clients->cellText(row, 1) : QString();
    // Dates and kind are copied from the client frame, so the detail covers the same range and the
    // same kind of change as the list clicked.
    m_kit.setText(QStringLiteral("Text5"), m_kit.text(QStringLiteral("Text2")));
    m_kit.setText(QStringLiteral("Text4"), m_kit.text(QStringLiteral("Text3")));
    m_kit.setText(QStringLiteral("Text6"), code);
    m_detailKind.choose(m_clientKind.chosen());
    showClientDetail();
}

void Log_Summ::exportList(ui::Grid *list)
{
    QString path = ui::chooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("CodeSummary.xlsx"),
                                      QStringLiteral("Excel Files (*.xlsx);;All Files (*)"), m_session.exportFolder());
    // No path means that no file was chosen; the user is told and nothing is exported.
    if (path.isEmpty()) {
        Messages::current().information(QStringLiteral("Enter Filename to Export"), QStringLiteral("Validate"));
        return;
    }
    // The extension is added only where there is none: "july" becomes "july.xlsx", while
    // "july.csv" stays as typed, and so does "v1.2", whose suffix is taken to be "2".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    list->exportXlsx(path, QStringLiteral("CodeSummary"));
    // Reached only when exportXlsx has not thrown; its result is not looked at here.
    Messages::current().information(QStringLiteral("File Exported Successfully"));
}

KOVRA_REGISTER_FORM("m_logsumm", [](Session &s, QWidget *parent) -> QWidget * { return new Log_Summ(s, parent); });

} // namespace kovra::utilities
