/*
 * Puts up three forms over the functions of Warehouses.cpp: two master forms that show, save and
 * delete one record, and one that imports a file of warehouse codes. Each form names its boxes in
 * the constructor, and its methods move text between those boxes and a Warehouse, a Depository or
 * a file path. The master forms look a record up when the code box is left or a code is picked.
 * The forms catch no kovra::Refusal themselves, so a refused save, delete or import skips the rest
 * of the method, including its success message.
 */
#include "delivery/forms/MasterForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "delivery/Warehouses.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/PickerDialog.h"

#include <QComboBox>
#include <QPushButton>

namespace kovra::delivery {

namespace masterforms_detail {

// saveWarehouse stores the first letter of these words and showWarehouse maps "A" and "S" back to
// them, so a new wording must keep its initial or both places must change.
const QString kActive = QStringLiteral("Active");
const QString kSuspend = QStringLiteral("Suspend");

// Shared by both master forms, which each name their exchange box Combo1. It also runs after each
// clear() to bring back the session's exchange.
void fillExchanges(ui::FormKit &kit, Session &s)
{
    ui::FillExchangeCombo(kit.as<QComboBox>(QStringLiteral("Combo1")), s.exchanges);
    kit.setText(QStringLiteral("Combo1"), s.exchange);
}

} // namespace masterforms_detail
using namespace masterforms_detail;

// The box names are a contract with saveWarehouse, whose refusals point to Text1 for the code,
// Text2 for the location and Text7 for the phone.
warehouse::warehouse(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Warehouse Location Master"))
{
    setObjectName(QStringLiteral("warehouse"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Warehouse Code"), 8).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickWarehouse(); }, Qt::Key_F3));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Location"), 35).upper().onNewRow().spanning(2));
    for (const char *box : {"Text3", "Text4", "Text5"})
        k.field(Field::text(QString::fromLatin1(box), QStringLiteral("Address"), 35).upper().onNewRow().spanning(2));
    // This unlabelled box of eight digits carries the fourth address field, add4, and not the
    // phone.
    k.field(Field::text(QStringLiteral("Text6"), QString(), 8).withMask(QStringLiteral("99999999")).onNewRow());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Phone No."), 20).onNewRow());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Status"), {kActive, kSuspend}));
    k.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveWarehouseEntry(); }, QStringLiteral("&Save(F9)")));
    k.button(ui::Button::remove(QStringLiteral("Command2"), [this] { deleteWarehouseEntry(); }, QStringLiteral("&Delete(Ctr+D)")));
    k.button(ui::Button::refresh(QStringLiteral("Command3"), [this] { m_kit.clear(); fillExchanges(m_kit, m_session); }, QStringLiteral("&Refresh(F2)")));
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit (Esc)")));
    k.build();
    // Leaving the code box looks the code up, so typing a known code brings in its details.
    k.onLeave(QStringLiteral("Text1"), [this] { showWarehouse(); });
    k.guarded([this] { fillExchanges(m_kit, m_session); });
    // Comes last, so that presetting the exchange does not count as an edit by the user.
    k.markClean();
}

// Each list row holds the location first and the code second, which is why value(1) below is the
// code.
void warehouse::pickWarehouse()
{
    ui::PickerSpec spec{QStringLiteral("Warehousehelp"), QStringLiteral("Warehous Id Help"), QStringLiteral("Location"),
                        {QStringLiteral("Location"), QStringLiteral("Warehouse Id")}, {3000, 1500},
                        [this](const QString &prefix) {
                            QList<QStringList> rows;
                            // The empty exchange makes warehouses() read the rows of all
                            // exchanges. The prefix is then compared without regard to case, so
                            // "mum" finds "MUMBAI".
                            for (const Warehouse &w : warehouses(m_session.db(), QString()))
                                if (w.location.startsWith(prefix, Qt::CaseInsensitive))
                                    rows << QStringList{w.location, w.code};
                            return rows;
                        }};
    if (const auto row = ui::pick(this, spec)) {
        m_kit.setText(QStringLiteral("Text1"), row->value(1));
        showWarehouse();
    }
}

// Looks for the code under the exchange shown in Combo1. When there is no match the boxes are left
// alone, so details typed for a new warehouse are not wiped.
void warehouse::showWarehouse()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    for (const Warehouse &w : warehouses(m_session.db(), m_kit.text(QStringLiteral("Combo1"))))
        if (w.code == code) {
            m_kit.setText(QStringLiteral("Text2"), w.location);
            m_kit.setText(QStringLiteral("Text3"), w.add1);
            m_kit.setText(QStringLiteral("Text4"), w.add2);
            m_kit.setText(QStringLiteral("Text5"), w.add3);
            m_kit.setText(QStringLiteral("Text6"), w.add4);
            m_kit.setText(QStringLiteral("Text7"), w.phone);
            // A stored status other than "A" or "S" is shown as an empty choice.
            m_kit.setText(QStringLiteral("Combo2"), w.status == QLatin1String("A") ? kActive : w.status == QLatin1String("S") ? kSuspend : QString());
            // The boxes now equal the stored row, so nothing is left to save.
            m_kit.markClean();
        }
}

void warehouse::saveWarehouseEntry()
{
    // The values follow the field order of Warehouse, not the order on screen: the exchange,
    // though the first box, comes next to last, just before the status.
    Warehouse w{m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text3")),
                m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Text5")), m_kit.text(QStringLiteral("Text6")),
                m_kit.text(QStringLiteral("Text7")), m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Combo2"))};
    const QString done = saveWarehouse(m_session.db(), w);
    // Reached only when the save went through; after a refusal the entry still counts as unsaved.
    m_kit.markClean();
    Messages::current().information(done);
}

// The code is read once, before the question, so the warehouse named there is the one deleted.
// Answering no leaves the database and the boxes untouched.
void warehouse::deleteWarehouseEntry()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (!Messages::current().ask(QStringLiteral("Delete warehouse %1?").arg(code), QStringLiteral("Message")))
        return;
    const QString done = deleteWarehouse(m_session.db(), code, m_kit.text(QStringLiteral("Combo1")));
    // The form is emptied only after the delete has succeeded, so a refused code stays on screen
    // to be corrected.
    m_kit.clear();
    fillExchanges(m_kit, m_session);
    m_kit.markClean();
    Messages::current().information(done);
}

// Built like the warehouse form but without a status or a fourth address field, so Text6 is the
// phone here. saveDepository names that box when it refuses a phone.
DEPDETAIL::DEPDETAIL(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Depositry Partisipants Detail"))
{
    setObjectName(QStringLiteral("DEPDETAIL"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    // The box stops at 8 characters, and saveDepository refuses fewer, so the code has to fill it.
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Deposity Code"), 8).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickDepository(); }, Qt::Key_F3));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Deposity Name"), 35).upper().onNewRow().spanning(2));
    for (const char *box : {"Text3", "Text4", "Text5"})
        k.field(Field::text(QString::fromLatin1(box), QStringLiteral("Address"), 35).upper().onNewRow().spanning(2));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Phone No."), 8).withMask(QStringLiteral("99999999")).onNewRow());
    k.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveDepositoryEntry(); }, QStringLiteral("&Save(F9)")));
    k.button(ui::Button::remove(QStringLiteral("Command2"), [this] { deleteDepositoryEntry(); }, QStringLiteral("&Delete(Ctr+D)")));
    k.button(ui::Button::refresh(QStringLiteral("Command3"), [this] { m_kit.clear(); fillExchanges(m_kit, m_session); }, QStringLiteral("&Refresh(F2)")));
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit (Esc)")));
    k.build();
    k.onLeave(QStringLiteral("Text1"), [this] { showDepository(); });
    k.guarded([this] { fillExchanges(m_kit, m_session); });
    k.markClean();
}

// Works as the warehouse picker does, with the name in the first column and the participant's code
// in the second.
void DEPDETAIL::pickDepository()
{
    ui::PickerSpec spec{QStringLiteral("dpclienthelp"), QStringLiteral("DP Client Help"), QStringLiteral("Name"),
                        {QStringLiteral("Name"), QStringLiteral("DP Code")}, {3000, 1500},
                        [this](const QString &prefix) {
                            QList<QStringList> rows;
                            for (const Depository &d : depositories(m_session.db(), QString()))
                                if (d.name.startsWith(prefix, Qt::CaseInsensitive))
                                    rows << QStringList{d.name, d.code};
                            return rows;
                        }};
    if (const auto row = ui::pick(this, spec)) {
        m_kit.setText(QStringLiteral("Text1"), row->value(1));
        showDepository();
    }
}

// A code that the chosen exchange does not have changes nothing on screen, so a new participant
// can be entered under it.
void DEPDETAIL::showDepository()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    for (const Depository &d : depositories(m_session.db(), m_kit.text(QStringLiteral("Combo1"))))
        if (d.code == code) {
            m_kit.setText(QStringLiteral("Text2"), d.name);
            m_kit.setText(QStringLiteral("Text3"), d.add1);
            m_kit.setText(QStringLiteral("Text4"), d.add2);
            m_kit.setText(QStringLiteral("Text5"), d.add3);
            m_kit.setText(QStringLiteral("Text6"), d.phone);
            m_kit.markClean();
        }
}

void DEPDETAIL::saveDepositoryEntry()
{
    // Follows the field order of Depository, which ends with the exchange.
    Depository d{m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text3")),
                 m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Text5")), m_kit.text(QStringLiteral("Text6")),
                 m_kit.text(QStringLiteral("Combo1"))};
    const QString done = saveDepository(m_session.db(), d);
    m_kit.markClean();
    Messages::current().information(done);
}

void DEPDETAIL::deleteDepositoryEntry()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (!Messages::current().ask(QStringLiteral("Delete depository participant %1?").arg(code), QStringLiteral("Message")))
        return;
    // Deletes under the exchange shown in Combo1; the same code under another exchange is kept.
    const QString done = deleteDepository(m_session.db(), code, m_kit.text(QStringLiteral("Combo1")));
    m_kit.clear();
    fillExchanges(m_kit, m_session);
    m_kit.markClean();
    Messages::current().information(done);
}

WAREHOUSE_imp::WAREHOUSE_imp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("WAREHOUSE"))
{
    setObjectName(QStringLiteral("WAREHOUSE_imp"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File Name"), 260).spanning(2));
    k.field(Field::action(QStringLiteral("CmdOpenFile"), QStringLiteral("..."), [this] { chooseFile(); }).tip(QStringLiteral("Open File To Import")));
    // Starts with the word "Records" and shows the number of lines read once an import is done.
    k.field(Field::label(QStringLiteral("LblNOR"), QStringLiteral("Records")).onNewRow().spanning(3));
    k.button({QStringLiteral("CmdImport"), QStringLiteral("Import(F9)"), Qt::Key_F9, [this] { importFile(); }});
    k.button(ui::Button::exit(QStringLiteral("CmdExit")));
    // The form holds only a file name, a criterion rather than a record, so closing it needs no
    // question about unsaved data.
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
}

void WAREHOUSE_imp::chooseFile()
{
    const QString file = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), QString(), QStringLiteral("*.CSV *.csv"));
    // A cancelled dialog gives an empty name, and the path already in the box is then kept.
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("TxtFileName"), file);
}

void WAREHOUSE_imp::importFile()
{
    auto *button = m_kit.as<QPushButton>(QStringLiteral("CmdImport"));
    // Import stays idle while a file is imported.
    button->setEnabled(false);
    // The destructor enables the button again on each way out, including when importWarehouses
    // throws. On success that happens at the end of the method, after the message call has
    // returned.
    struct Again {
        QPushButton *b;
        ~Again() { b->setEnabled(true); }
    } again{button};
    const WarehouseImportResult r = importWarehouses(m_session.db(), m_kit.text(QStringLiteral("TxtFileName")));
    // Counts title and empty lines too: a title, three codes and an empty line show 5, while the
    // message splits them into added, known and skipped.
    m_kit.setText(QStringLiteral("LblNOR"), QString::number(r.lines));
    Messages::current().information(warehouseImportDone(r));
}

} // namespace kovra::delivery

// These stand outside the namespace, hence the full class names. Each form is created with the
// given parent, and by Qt's rule a parent widget deletes its children.
KOVRA_REGISTER_FORM("m_warehouse", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::warehouse(s, parent); });
KOVRA_REGISTER_FORM("m_depdetail", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::DEPDETAIL(s, parent); });
KOVRA_REGISTER_FORM("m_warehouseimp", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::WAREHOUSE_imp(s, parent); });
