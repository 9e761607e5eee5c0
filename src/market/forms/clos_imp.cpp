/*
 * Brings one exchange's closing prices of one trade date into the database from a price file, or
 * deletes a day's prices when the format and the tick box call for it. The exchange steers the
 * window: it decides which file kinds can be chosen, which is preselected and, for two exchanges,
 * the proposed file name. Proceed checks the date and the day lock, turns exchange and file kind
 * into a format and hands that to run, which reads the remaining boxes itself. Import and deletion
 * both plan first and write afterwards, with any question to the operator in between.
 */
#include "market/forms/clos_imp.h"

#include "common/ProposedDate.h"
#include "market/RateEntry.h"
#include "market/forms/MarketFormParts.h"

#include "common/DataLocks.h"
#include "common/ExchangeParams.h"
#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "core/Settings.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::market {

namespace {

// One radio button of the file frame: its object name, its caption, the option it stands for and
// its cell in the grid. A new file kind needs an entry here, since the buttons are made from this
// table alone.
struct OptionDef {
    const char *name;
    const char *caption;
    PriceOption option;
    int row, col;
};
// Two rows of four, as the operators know them.
const OptionDef kOptions[] = {
    {"Option4", "CN File", PriceOption::CnFile, 0, 0}, {"Option3", "PS03/PS04", PriceOption::Ps03, 1, 0},
    {"Option1", "MS/BC", PriceOption::MsBc, 0, 1},     {"Option2", "CP", PriceOption::Cp, 1, 1},
    {"Option5", "MD", PriceOption::Md, 0, 2},          {"Option8", "SETT", PriceOption::Sett, 1, 2},
    {"Option6", "CSV(FUT)", PriceOption::CsvFut, 0, 3}, {"Option7", "CSV(OPT)", PriceOption::CsvOpt, 1, 3},
};

} // namespace

clos_imp::clos_imp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Closing Price Import"))
{
    setObjectName(QStringLiteral("clos_imp"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 1);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("Trade Date")));
    QPushButton *browse = nullptr;
    m_file = boxWithButton(m_kit, QStringLiteral("File Name"), QStringLiteral("Text2"), QStringLiteral("Command1"), &browse);

    auto *frame = new QGroupBox(QStringLiteral("File"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);
    m_options = new QButtonGroup(this);
    for (const auto &o : kOptions) {
        auto *b = new QRadioButton(QString::fromLatin1(o.caption), frame);
        b->setObjectName(QString::fromLatin1(o.name));
        // The option's enum value doubles as the button's id in the group. option() and
        // chosenOption() depend on this to go from option to button and back, so two entries must
        // not share a value.
        m_options->addButton(b, int(o.option));
        grid->addWidget(b, o.row, o.col);
    }
    m_kit.widget(frame);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Previous Import")));
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("No Of Records"), 10).readonly());
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { importClosingPrices(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("&Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();

    connect(browse, &QPushButton::clicked, this, [this] {
        // Browsing starts from the path already in the box, or from the exchange's import folder
        // when the box is blank. A cancelled dialog gives an empty path and leaves the box alone.
        const QString start = m_file->text().trimmed().isEmpty() ? importFolder() : m_file->text();
        const QString path = ui::pickFileToOpen(this, QString(), start, QStringLiteral("Files (*.txt *.log *.csv *.xls);;All Files (*)"));
        if (!path.isEmpty())
            m_file->setText(path);
    });
    m_kit.setDate(QStringLiteral("Text4"), proposedDate(session));
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // The date and the exchange are set before the change signal is connected, so setup does not
    // trigger it. exchangeChanged is then called once by hand below, when the date it needs for
    // the file name is in place.
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { exchangeChanged(); }); });
    m_kit.onLeave(QStringLiteral("Text4"), [this] { proposeFileName(); });
    m_kit.guarded([this] { exchangeChanged(); });
    resize(520, 330);
}

// The cast holds because only QRadioButtons are added to the group. An option missing from
// kOptions would give a null pointer here, and the callers use the result without a test.
QRadioButton *clos_imp::option(PriceOption o) const { return static_cast<QRadioButton *>(m_options->button(int(o))); }

// QButtonGroup gives the id -1 when no button is checked, so the result need not be one of the
// named options.
PriceOption clos_imp::chosenOption() const { return PriceOption(m_options->checkedId()); }

// Sets the enabled buttons first, then the proposed name, then the preselected kind. An exchange
// other than the three named here leaves the enabled states as they are.
void clos_imp::exchangeChanged()
{
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    const auto enable = [this](std::initializer_list<PriceOption> on, std::initializer_list<PriceOption> off) {
        for (auto o : on)
            option(o)->setEnabled(true);
        for (auto o : off)
            option(o)->setEnabled(false);
    };
    if (x == QLatin1String("NSE"))
        enable({PriceOption::CnFile, PriceOption::Ps03}, {PriceOption::MsBc, PriceOption::Sett});
    else if (x == QLatin1String("MCX"))
        enable({PriceOption::MsBc}, {PriceOption::CnFile, PriceOption::Ps03});
    else if (x == QLatin1String("BSE"))
        enable({PriceOption::MsBc, PriceOption::Sett}, {PriceOption::Cp, PriceOption::Ps03, PriceOption::CnFile,
                                                        PriceOption::Md, PriceOption::CsvFut, PriceOption::CsvOpt});
    proposeFileName();
    // Outside NSE the choice is MS/BC. For NSE the stored default decides: "C" or nothing stored
    // selects the CN file, "P" selects PS03/PS04, and any other value leaves the current choice
    // standing.
    if (x != QLatin1String("NSE")) {
        option(PriceOption::MsBc)->setChecked(true);
        return;
    }
    const QString type = GetDefaultClosingPriceType(m_session.db(), QStringLiteral("NSE"));
    if (type == QLatin1String("C") || type.isEmpty())
        option(PriceOption::CnFile)->setChecked(true);
    else if (type == QLatin1String("P"))
        option(PriceOption::Ps03)->setChecked(true);
}

// The exchange's import folder; without one the program folder, never the
// root of the file system.
QString clos_imp::importFolder()
{
    return exchangeImportFolder(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
}

// Only NCDEX and MCX have a proposed name; for the others the box keeps its text. For 26-02-2010
// the name is NCDEX_CN01_26022010.CSV on NCDEX and BC20100226.CSV on MCX, note the different date
// order. The proposal replaces whatever was in the box.
void clos_imp::proposeFileName()
{
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    if (x != QLatin1String("NCDEX") && x != QLatin1String("MCX"))
        return;
    // Leaving the box proposes the name before the box shows its normalised
    // date ("260210" becomes 26-02-2010): the name follows that date.
    const auto d = DateText::parse(RebuildDateText(m_kit.text(QStringLiteral("Text4"))));
    // A date that cannot be read leaves the earlier file name in place.
    if (!d)
        return;
    const QString folder = importFolder();
    if (x == QLatin1String("NCDEX"))
        m_file->setText(folder + QStringLiteral("/NCDEX_CN01_") + d->toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".CSV"));
    else
        m_file->setText(folder + QStringLiteral("/BC") + d->toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV"));
}

void clos_imp::importClosingPrices()
{
    m_kit.guarded([this] {
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        if (x.isEmpty())
            return;
        const QDate date = m_kit.date(QStringLiteral("Text4"));
        if (!date.isValid())
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
        // The lock is asked for this date, user and exchange before any file is opened, so a
        // locked day is refused without reading or writing prices.
        if (isDayLocked(m_session.db(), date, m_session.LoginUser, x))
            throw Refusal(DataLockedMessage, QStringLiteral("Text4"), QStringLiteral("Validate"), Messages::Icon::Critical);
        // The same file kind can mean a different reader on another exchange, so both go into the
        // lookup. When the pair has no format, nothing runs.
        if (const auto f = priceFormatFor(x, chosenOption()))
            run(*f);
    });
}

void clos_imp::run(PriceFormat format)
{
    m_kit.guarded([&] {
        PriceRequest r;
        r.exchange = m_kit.text(QStringLiteral("Combo1"));
        r.tradeDate = m_kit.date(QStringLiteral("Text4"));
        r.path = m_file->text().trimmed();
        r.deletePrevious = m_kit.checked(QStringLiteral("Check1"));
        r.symbolPriceFromAllExpiring = Settings::flag(QStringLiteral("SymbolPriceFromAllExpiring"), m_session.CompPrefix);
        r.user = m_session.LoginUser;
        auto &db = m_session.db();
        const QString stopped = QStringLiteral("The closing price import was stopped: the day's prices are as they were.");
        // Some formats take the tick box as a request to delete only. That branch always returns
        // before the import, so the file path is not used in it.
        if (deletesInsteadOfImport(format, r.deletePrevious)) {
            const PriceDeletion deletion = m_kit.runOffThread<PriceDeletion>(db, stopped, [format, day = r.tradeDate](db::Database &d, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading the day's prices"));
                return planPriceDeletion(d, format, day);
            });
            // The plan's count decides how to go on: at zero the operator is told and not asked,
            // otherwise the question states how many prices would go.
            if (deletion.prices == 0) {
                Messages::current().information(nothingToDeleteText(format, r.tradeDate));
                return;
            }
            if (!Messages::current().ask(deleteQuestion(format, r.tradeDate, deletion.prices), QStringLiteral("Confirm")))
                return;
            const Notice n = deletedNotice(m_kit.runOffThread<int>(db, stopped, [deletion, user = m_session.LoginUser](db::Database &d, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("deleting the day's prices"));
                return deleteDayPrices(d, deletion, user);
            }));
            Messages::current().show(n.text, n.title, n.icon);
            return;
        }
        // Reading the file and writing the prices are separate steps, so the question about a
        // repeated import can be put between them. Answering no leaves before applyPriceImport.
        const PricePlan plan = m_kit.runOffThread<PricePlan>(db, stopped, [format, r](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading ") + r.path);
            return planPriceImport(d, format, r);
        });
        if (plan.askReimport && !Messages::current().ask(ReimportQuestion, QStringLiteral("Confirm")))
            return;
        // The count box follows the rows as they are written.
        const int written = m_kit.runOffThread<int>(
            db, stopped,
            [plan](db::Database &d, const ui::RunSteps &steps) {
                // The wording matters: the progress handler below takes the text before the first
                // space as the count, so "250 prices written" puts 250 in the box. A message that
                // began with a word would put that word there.
                return applyPriceImport(d, plan, [&steps](qint64 rows) { steps.say(QStringLiteral("%1 prices written").arg(rows)); });
            },
            [this](const QString &step) { m_kit.setText(QStringLiteral("Text3"), step.section(QLatin1Char(' '), 0, 0)); });
        // A count supplied by the plan wins over the number of rows written; without one the
        // written number is shown.
        m_kit.setText(QStringLiteral("Text3"), QString::number(plan.shownCount.value_or(written)));
        const Notice n = plan.stopped.isEmpty() ? importedNotice(format, written) : stoppedNotice(plan, written);
        // Quiet mode drops the message only when the notice itself is marked quietable; other
        // notices still appear.
        if (!(n.quietable && QuietMode))
            Messages::current().show(n.text, n.title, n.icon);
        // The CN and CSV readers empty the count once they have said so.
        if (format == PriceFormat::CnFile || format == PriceFormat::CsvFut || format == PriceFormat::CsvOpt)
            m_kit.setText(QStringLiteral("Text3"), QString());
    });
}

KOVRA_REGISTER_FORM("import_sm2", [](Session &s, QWidget *parent) -> QWidget * { return new clos_imp(s, parent); });

} // namespace kovra::market
