/*
 * Builds a window that loads, edits and saves the batch settings of one exchange. Two tables pair
 * box names with BatchSettings members, and the same rows serve both directions: showSettings
 * copies a record into the boxes and typed copies the boxes into a record. The exchange in Combo1
 * is the key for every read, so choosing another one reloads the boxes through showExchange. The
 * password travels apart from the record: its box is only ever filled by the user, and an empty
 * box on saving stands for the stored password in the connection check.
 */
#include "utilities/forms/Batch_Setting.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "utilities/BatchSettings.h"

#include <QComboBox>
#include <QLineEdit>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

namespace {

// Used only as placeholder text, which QLineEdit::text() does not return, so a box showing this
// hint still counts as empty in saveSettings.
const QString StoredPassword = QStringLiteral("(stored: type to change)");

// Each step's box and the flag it sets.
struct Step {
    const char *box;
    const char *caption;
    // A pointer to member: s.*flag reads or writes this field in whichever BatchSettings is at
    // hand.
    bool BatchSettings::*flag;
};
// The constructor, showSettings and typed all loop over this table, so a row added here gets its
// check box, its loading and its collecting at once.
const Step Steps[] = {
    {"Check1", "Trade File Import", &BatchSettings::tradeImport},
    {"Check2", "Closing File Import", &BatchSettings::closingImport},
    {"Check3", "Margin File Import", &BatchSettings::marginImport},
    {"Check4", "Brokerage CalCulate", &BatchSettings::brokerage},
    {"Check5", "Bill Posting", &BatchSettings::billPosting},
    {"Check6", "Margin Posting", &BatchSettings::marginPosting},
    {"Check7", "Contract Note", &BatchSettings::contractNote},
    {"Check8", "Position File Import", &BatchSettings::positionImport},
    {"Check9", "Contract Note HTML", &BatchSettings::contractHtml},
    {"Check10", "Scheme Brokerage Calc", &BatchSettings::schemeBrokerage},
    {"Check11", "New Bill System", &BatchSettings::newBill},
    {"Check12", "OPTMTM Posting", &BatchSettings::optionMtm},
};

// Each setting box and the text it holds.
struct Setting {
    const char *box;
    QString BatchSettings::*text;
};
// Unlike Steps, these rows do not create their boxes: each name must match a field built in the
// constructor. Text3 is left out because the password is handled on its own, and Text6 because the
// date is not part of the record.
const Setting Settings[] = {
    {"Text1", &BatchSettings::ftpUser}, {"Text4", &BatchSettings::ftpHost}, {"Text5", &BatchSettings::memberId},
    {"Text2", &BatchSettings::path},    {"Text7", &BatchSettings::htmlPath},
};

QString name(const char *n) { return QString::fromLatin1(n); }

} // namespace

// The session is kept by reference and must outlive the window. The default check calls
// ftpAccountWorks; since m_check is called only when saving, setConnectionCheck can replace it any
// time before that.
Batch_Setting::Batch_Setting(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Batch_Setting ")), m_check([](const QString &h, const QString &u, const QString &p) {
          return ftpAccountWorks(h, u, p);
      })
{
    setObjectName(QStringLiteral("Batch_Setting"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange")).upper());
    k.field(Field::date(QStringLiteral("Text6"), QStringLiteral("Trade Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Ftp FO User Id"), 6).onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Ftp Password"), 8).password());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Ftp Host Name"), 50).onNewRow());
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Member Id"), 6));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File Path Folder"), 50).onNewRow().spanning(3));
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Contract Note(HTML) Path"), 50).onNewRow().spanning(3));
    k.section(QString(), 3, QStringLiteral("Frame2"));
    for (const Step &s : Steps)
        k.field(Field::check(name(s.box), name(s.caption)));
    k.button({QStringLiteral("Command2"), QStringLiteral("Save/Update"), {}, [this] { saveSettings(); }});
    k.button(Button::exit(QStringLiteral("Command5"), QStringLiteral("Exit")));
    k.build();
    k.as<QWidget>(QStringLiteral("Command2"))->setToolTip(QStringLiteral("Save/Update"));
    k.as<QWidget>(QStringLiteral("Command5"))->setToolTip(QStringLiteral("Exit"));
    k.as<QLineEdit>(QStringLiteral("Text2"))->setMinimumWidth(420);

    auto *exchange = k.as<QComboBox>(QStringLiteral("Combo1"));
    ui::FillExchangeCombo(exchange, session.exchanges);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("Text6"), proposedDate(session));
    // QComboBox emits activated only when the user picks an entry, so showSettings can set Combo1
    // without starting another reload.
    connect(exchange, &QComboBox::activated, this, [this] { m_kit.guarded([this] { showExchange(); }); });
    // Unlike showExchange, this first load leaves the boxes as built when the exchange has no
    // stored record.
    k.guarded([this] {
        if (const auto s = readBatchSettings(m_session.db(), m_kit.text(QStringLiteral("Combo1"))))
            showSettings(*s);
        markStoredPassword();
    });
    k.markClean();
}

void Batch_Setting::showSettings(const BatchSettings &s)
{
    for (const Step &step : Steps)
        m_kit.setChecked(name(step.box), s.*step.flag);
    for (const Setting &box : Settings)
        m_kit.setText(name(box.box), s.*box.text);
    // Drops a password typed while another exchange was shown; left in place, it would be saved
    // under the new one.
    m_kit.setText(QStringLiteral("Text3"), QString());
    // A record without an exchange leaves the one in Combo1 standing.
    if (!s.exchange.isEmpty())
        m_kit.setText(QStringLiteral("Combo1"), s.exchange);
}

// A stored password shows as a hint in its empty box, never as its text.
void Batch_Setting::markStoredPassword()
{
    // Looks the password up by what Combo1 holds now, so it must run after showSettings, which may
    // change that box. Only whether the result is empty matters here.
    const bool stored = !storedBatchPassword(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_session.CompPrefix).isEmpty();
    m_kit.as<QLineEdit>(QStringLiteral("Text3"))->setPlaceholderText(stored ? StoredPassword : QString());
}

void Batch_Setting::showExchange()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    // With no stored record a default one is shown, so the values of the exchange chosen before do
    // not linger in the boxes.
    BatchSettings s = readBatchSettings(m_session.db(), exchange).value_or(BatchSettings{});
    if (s.exchange.isEmpty())
        s.exchange = exchange;
    showSettings(s);
    markStoredPassword();
    m_kit.markClean();
}

// Leaves the password out; saveSettings reads Text3 itself.
BatchSettings Batch_Setting::typed() const
{
    BatchSettings s;
    s.exchange = m_kit.text(QStringLiteral("Combo1"));
    for (const Step &step : Steps)
        s.*step.flag = m_kit.checked(name(step.box));
    for (const Setting &box : Settings)
        s.*box.text = m_kit.text(name(box.box));
    return s;
}

void Batch_Setting::saveSettings()
{
    const BatchSettings s = typed();
    // The result is not used, so this can stop the save only by throwing. It comes before the
    // connection check, so no login is tried with settings it refuses.
    checkBatchSettings(s);
    const QString typedPassword = m_kit.as<QLineEdit>(QStringLiteral("Text3"))->text();
    // The stored password stands in for an empty box in the connection check only.
    // saveBatchSettings gets the text as typed, and can so tell an untouched box from a new
    // password.
    const QString password =
        typedPassword.isEmpty() ? storedBatchPassword(m_session.db(), s.exchange, m_session.CompPrefix) : typedPassword;
    auto &messages = Messages::current();
    // A failed login is not final: the user may save anyway. Answering no returns with the boxes
    // still as typed, the password included.
    if (m_check(s.ftpHost, s.ftpUser, password)) {
        messages.show(QStringLiteral("FTP Connected"), QString(), Messages::Icon::None);
    } else if (!messages.ask(QStringLiteral("Invalid FTP Connection Detail\n\nSave the settings anyway?"), QString())) {
        return;
    }
    saveBatchSettings(m_session.db(), s, typedPassword, m_session.CompPrefix);
    // The password leaves the screen once it is saved. The hint is read again after the save, so a
    // first password shows as stored straight away.
    m_kit.setText(QStringLiteral("Text3"), QString());
    markStoredPassword();
    m_kit.markClean();
    messages.information(QStringLiteral("Successfully Saved"));
}

} // namespace kovra::utilities

KOVRA_REGISTER_FORM("m_batchsetting", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::utilities::Batch_Setting(s, parent); });
