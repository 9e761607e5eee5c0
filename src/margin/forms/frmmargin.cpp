/*
 * Imports one exchange's margin files for a trade date. The run checks the PRO code and the date,
 * asks readersFor() which readers the choices call for, and passes each through runReader(), which
 * builds a request from the boxes, imports the file and reports the outcome. Records left without
 * a client code are then listed and end the run; otherwise the day may be handed over to posting.
 * The single-reader operations reach the same runReader() through runAlone(), without the run's
 * checks. m_count holds the record total between readers.
 */
#include "margin/forms/frmmargin.h"

#include "common/ProposedDate.h"
#include "margin/forms/MG13Post_QUILD.h"
#include "margin/forms/MarginFormParts.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "common/ExchangeParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::margin {

namespace {

// The keys under which the run gives the paths to readersFor(). Each has to be the name of a path
// box made in the constructor, and a new path box must be added here to count in that choice.
const QStringList kPathBoxes = {QStringLiteral("Text3"), QStringLiteral("Text5"), QStringLiteral("Text7"),
                                QStringLiteral("Text6"), QStringLiteral("Text8"), QStringLiteral("Text9")};

} // namespace

frmmargin::frmmargin(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_settings(MarginSettings::load(session.CompPrefix)),
      m_kit(this, QStringLiteral("Margin File Import"))
{
    setObjectName(QStringLiteral("frmmargin"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);

    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Import Basis"),
                                {QStringLiteral("ACTUAL"), QStringLiteral("SHORT")}));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("PRO Code"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());

    m_kit.section(QStringLiteral("Files"), 1);
    pathBox(m_kit, QStringLiteral("File Path MG13"), QStringLiteral("Text3"), QStringLiteral("Command1"), this);
    pathBox(m_kit, QStringLiteral("File Path MG18/MG01"), QStringLiteral("Text5"), QStringLiteral("Command4"), this);
    pathBox(m_kit, QStringLiteral("File Path MG17"), QStringLiteral("Text7"), QStringLiteral("Command6"), this);
    pathBox(m_kit, QStringLiteral("File Path MG16"), QStringLiteral("Text6"), QStringLiteral("Command5"), this);
    pathBox(m_kit, QStringLiteral("File Path MG12"), QStringLiteral("Text8"), QStringLiteral("Command7"), this);
    pathBox(m_kit, QStringLiteral("File Path Peak Margin"), QStringLiteral("Text9"), QStringLiteral("Command8"), this);

    m_kit.section(QStringLiteral("Format"), 2);
    m_kit.field(ui::Field::check(QStringLiteral("Check6"), QStringLiteral("New Format")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("New Format MCX-SX(Cir.728, Aug2012)")));
    m_kit.field(ui::Field::check(QStringLiteral("Check7"), QStringLiteral("NCL Format")));
    m_kit.field(ui::Field::check(QStringLiteral("Check8"), QStringLiteral("AGTM FILE")));
    m_kit.field(ui::Field::check(QStringLiteral("Check5"), QStringLiteral("NSE Interest Future Index")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("MG02 BSE FILE FORMAT")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Previous import only")));

    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Imported Records"), 10).readonly());
    m_kit.field(ui::Field::label(QStringLiteral("Label8"), QStringLiteral("Status")));
    m_status = m_kit.as<QLabel>(QStringLiteral("Label8"));
    m_kit.control(QStringLiteral("Text4"))->setMaximumWidth(120);

    m_kit.section(QStringLiteral("Missing Code"), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(2);
    m_grid->setRows(30);
    m_grid->setCellText(0, 1, QStringLiteral("Missing Code"));
    m_grid->setMinimumHeight(120);
    m_kit.widget(m_grid);

    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { importMarginFiles(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();

    // The operator's road: the date, the basis, the main file, then the rest.
    QWidget *order[] = {m_kit.control(QStringLiteral("Text1")), m_kit.control(QStringLiteral("Combo2")),
                        m_kit.control(QStringLiteral("Text3")), m_kit.control(QStringLiteral("Command1")),
                        m_kit.control(QStringLiteral("Check1")), m_kit.control(QStringLiteral("Command2")),
                        m_kit.control(QStringLiteral("Command3")), m_kit.control(QStringLiteral("Combo1")),
                        m_kit.control(QStringLiteral("Text2"))};
    // Each pass links one pair, so the chain follows the array: after Exit the focus goes on to
    // the exchange and the PRO code.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    m_kit.setChecked(QStringLiteral("Check6"), true);
    m_kit.setChecked(QStringLiteral("Check3"), true);
    connect(m_kit.as<QCheckBox>(QStringLiteral("Check7")), &QCheckBox::toggled, this, [this] { updateMainCaption(); });

    // The date is set before exchangeChosen() runs below, because SetImpPath() proposes no files
    // while the date is invalid.
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    fillExchanges(exchange, session);
    // Connected once the list is filled; the direct call below loads the defaults for the exchange
    // the window opens with.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    m_kit.guarded([this] { exchangeChosen(); });
    // Two settings govern the proposed paths: DefaultMarginFilePathsOnDate here,
    // DefaultMarginFilePaths when the exchange is chosen.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        if (m_settings.DefaultMarginFilePathsOnDate && leftDate(m_kit, QStringLiteral("Text1")).isValid())
            SetImpPath();
    });
    m_kit.onLeave(QStringLiteral("Text2"), [this] {
        // An empty code passes here, so the box can be left blank for now; the import run refuses
        // it.
        const QString code = m_kit.text(QStringLiteral("Text2"));
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Code!"), QStringLiteral("Text2"));
    });
    resize(720, 660);
}

// Only the caption changes; Text3 keeps its path.
void frmmargin::updateMainCaption()
{
    // The main box holds the clearing corporation's MGTM file in its format.
    auto *label = findChild<QLabel *>(QStringLiteral("lblText3"));
    label->setText(m_kit.checked(QStringLiteral("Check7")) ? QStringLiteral("File Path MGTM") : QStringLiteral("File Path MG13"));
}

void frmmargin::exchangeChosen()
{
    // A newly chosen exchange replaces the PRO code and the basis, including values the user had
    // entered.
    const ExchangeImportDefaults d = importDefaults(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    m_kit.setText(QStringLiteral("Text2"), d.proCode);
    m_kit.setText(QStringLiteral("Combo2"), d.shortBasis ? QStringLiteral("SHORT") : QStringLiteral("ACTUAL"));
    if (m_settings.DefaultMarginFilePaths)
        SetImpPath();
}

void frmmargin::SetImpPath()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    if (!date.isValid())
        return;
    // The map goes from box name to path; boxes missing from it keep their text.
    const auto paths = defaultMarginPaths(m_kit.text(QStringLiteral("Combo1")), date, m_settings);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        m_kit.setText(it.key(), it.value());
}

void frmmargin::NSE_MG17import(const QString &fileType, const QString &path)
{
    // Any text other than exactly MG17 selects the MG16 reader and its box.
    const bool mg17 = fileType == QLatin1String("MG17");
    runAlone(mg17 ? MarginReader::NseMg17 : MarginReader::NseMg16, mg17 ? QStringLiteral("Text7") : QStringLiteral("Text6"), path);
}

void frmmargin::runAlone(MarginReader reader, const QString &box, const std::optional<QString> &path)
{
    // An absent path means the box's text; a given one is used even when it is empty. The last
    // argument turns quiet off, so the closing message is shown.
    m_kit.guarded([&] { runReader(reader, box, path ? path->trimmed() : m_kit.text(box), false); });
}

// Apart from the path, the import's inputs are read from the boxes at the moment of the call. What
// importMarginFile() throws passes on to the caller's guarded block, so in a full run the readers
// after it don't start.
void frmmargin::runReader(MarginReader reader, const QString &box, const QString &path, bool quiet)
{
    ImportRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.tradeDate = m_kit.date(QStringLiteral("Text1"));
    r.path = path;
    r.box = box;
    // Anything but ACTUAL counts as the short basis, an empty text included.
    r.shortBasis = m_kit.text(QStringLiteral("Combo2")) != QLatin1String("ACTUAL");
    r.proCode = m_kit.text(QStringLiteral("Text2"));
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.newFormat = m_kit.checked(QStringLiteral("Check6"));
    r.mcxCir728 = m_kit.checked(QStringLiteral("Check3"));
    r.agtm = m_kit.checked(QStringLiteral("Check8"));
    r.settings = m_settings;
    r.mcxMemberId = GetTradingMemberId(m_session.db(), QStringLiteral("MCX"));
    r.user = m_session.LoginUser;
    // Only the NCL MG18 reader adds to the running total; the others start again at zero. If the
    // reader before it stored 120 records and it imports 30, the box ends at 120 + 30 = 150.
    const qint64 before = reader == MarginReader::NclMg18 ? m_count : 0;
    // The import runs inside this call without going back to the window's event loop, hence
    // repaint(), which draws the status at once. The starting count is captured by value and added
    // to what the reader reports.
    r.progress = [this, before](const QString &status, qint64 count) {
        m_status->setText(status);
        m_kit.setText(QStringLiteral("Text4"), QString::number(before + count));
        m_status->repaint();
    };
    m_count = before;
    m_kit.setText(QStringLiteral("Text4"), QString::number(m_count));
    m_status->setText(QStringLiteral("IMPORTING FILE"));
    ImportOutcome o;
    // Override cursors stack, so this one needs exactly one restore: the catch branch does it
    // before rethrowing, the normal path before the messages open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        o = importMarginFile(m_session.db(), reader, r);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // With another outcome m_count stays at the starting count, so nothing is added to the total.
    if (o.kind == ImportOutcome::Kind::Imported) {
        m_count = before + o.count;
        m_kit.setText(QStringLiteral("Text4"), QString::number(m_count));
    }
    // The reader's last phase ("UPDATING CLIENT CODE") stayed on the status
    // line once it had finished: it says what the reader did instead.
    m_status->setText(o.kind == ImportOutcome::Kind::Stopped ? QString() : QStringLiteral("DONE: ") + o.text.section(QLatin1Char('\n'), -1));
    // Quiet drops the message only if the outcome allows it; the others are shown in an unattended
    // import as well.
    if (!(quiet && o.quietable))
        Messages::current().show(o.text, o.title, o.icon);
    if (!o.missingCodes.isEmpty()) {
        listMissingCodes(o.missingCodes);
        Messages::current().validation(QStringLiteral("Blank Client Codes Exists!"));
    }
}

void frmmargin::listMissingCodes(const QStringList &codes)
{
    // Row 0 holds the heading, so n codes need n + 1 rows, with 30 as the least: 45 codes give 46
    // rows, while 3 codes give 30 with rows 4 to 29 blanked. Going over all the rows wipes what a
    // longer earlier list left behind.
    m_grid->setRows(qMax(30, int(codes.size()) + 1));
    for (int r = 1; r < m_grid->rows(); ++r)
        m_grid->setCellText(r, 1, r <= codes.size() ? QVariant(codes.at(r - 1)) : QVariant());
}

void frmmargin::importMarginFiles(bool QuietMode)
{
    m_kit.guarded([&] {
        if (m_kit.text(QStringLiteral("Text3")).isEmpty() && !m_kit.checked(QStringLiteral("Check1"))) {
            Messages::current().validation(QStringLiteral("File Path is Missing!"));
            m_kit.focus(QStringLiteral("Text3"));
        }
        const QString pro = m_kit.text(QStringLiteral("Text2"));
        // The refusals from here to the date check come before the first reader, so a run refused
        // here has imported nothing. Each names the box it concerns.
        if (pro.isEmpty())
            throw Refusal(QStringLiteral("PRO Code is Missing!"), QStringLiteral("Text2"));
        if (!ClientExists(m_session.db(), pro))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
        const QDate date = m_kit.date(QStringLiteral("Text1"));
        if (!date.isValid())
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));

        ImportChoices choices;
        choices.exchange = m_kit.text(QStringLiteral("Combo1"));
        choices.bseMg02 = m_kit.checked(QStringLiteral("Check4"));
        choices.interestFutures = m_kit.checked(QStringLiteral("Check5"));
        choices.nclFormat = m_kit.checked(QStringLiteral("Check7"));
        for (const QString &box : kPathBoxes)
            choices.paths.insert(box, m_kit.text(box));
        // Without this reset an NCL MG18 reader that came first would carry on from the previous
        // run's total.
        m_count = 0;
        // What an earlier run listed goes; the peak reader lists its own codes as it runs.
        listMissingCodes({});
        // Readers run in the order readersFor() returns them, and the NCL MG18 total depends on
        // which one came before.
        for (const ReaderCall &call : readersFor(choices))
            runReader(call.reader, call.box, m_kit.text(call.box), QuietMode);

        // Looked up once the readers are done. A blank code returns before the hand-over, so a day
        // with records lacking a client isn't passed on to posting; the codes found here replace
        // what a reader had listed in the grid.
        const QStringList blanks = blankClientCodes(m_session.db(), date, choices.exchange);
        if (!blanks.isEmpty()) {
            listMissingCodes(blanks);
            Messages::current().validation(QStringLiteral("Blank Client Codes Exists!"));
            return;
        }
        if (m_settings.MarginImportHandOver)
            MG13Post_QUILD::postImportedDay(m_session, choices.exchange, date, this);
    });
}

KOVRA_REGISTER_FORM("m_margimp", [](Session &s, QWidget *parent) -> QWidget * { return new frmmargin(s, parent); });

} // namespace kovra::margin
