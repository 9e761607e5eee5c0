#include "masters/forms/Statemst.h"

#include "masters/States.h"
#include "masters/forms/StateImport.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QMenu>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {
const QStringList kYesNo{QStringLiteral("Y"), QStringLiteral("N")};
}

Statemst::Statemst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Statemst"));
    const QString table = QStringLiteral("STATEMST");
    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("State Code")).column(schema::column(table, QStringLiteral("CODE"))).upper());
    m_kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] { pickState(); }));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("State Name"))
                    .column(schema::column(table, QStringLiteral("NAME")))
                    .upper()
                    .onNewRow());
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Union Territory"), kYesNo).onNewRow());
    m_kit.field(Field::list(QStringLiteral("CmbStateCode"), QStringLiteral("State ID"))
                    .source([this] { return gstStateItems(m_session.db()); })
                    .onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("GSTIN"), 15).onNewRow());
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }, QStringLiteral("Save")));
    m_kit.button(Button::remove(QStringLiteral("Command2"), [this] { deleteEntry(); }, QStringLiteral("Delete")));
    m_kit.button(Button::exit(QStringLiteral("Command3")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { codeLeft(); });
    m_kit.build();
    m_kit.guarded([this] { m_kit.fillLists(); });
    m_kit.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
    m_kit.as<QComboBox>(QStringLiteral("CmbStateCode"))->setCurrentIndex(-1);
    if (auto *menu = m_kit.optionsMenu()) {
        auto *import = menu->addAction(QStringLiteral("UCC City/State Import"));
        import->setObjectName(QStringLiteral("m_citystateimp"));
        connect(import, &QAction::triggered, this, [this] {
            StateImport dialog(m_session, this);
            ui::runModal(dialog);
        });
    }
}

void Statemst::clearState()
{
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
    m_kit.as<QComboBox>(QStringLiteral("CmbStateCode"))->setCurrentIndex(-1);
    m_kit.setText(QStringLiteral("Text4"), QString());
}

void Statemst::codeLeft()
{
    m_kit.setText(QStringLiteral("Text2"), QString());
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    const auto state = loadState(m_session.db(), code);
    if (!state) {
        // A new code starts blank: it never takes the flag, GST state or
        // GSTIN of the state shown before.
        clearState();
        return;
    }
    m_kit.setText(QStringLiteral("Text2"), state->name);
    m_kit.setText(QStringLiteral("Combo1"), state->ut);
    m_kit.setText(QStringLiteral("Text4"), state->gstin);
    auto *ids = m_kit.as<QComboBox>(QStringLiteral("CmbStateCode"));
    int at = -1;
    for (int i = 0; i < ids->count() && !state->stateId.isEmpty(); ++i) {
        if (ids->itemText(i).section(QLatin1Char('-'), 0, 0) == state->stateId)
            at = i;
    }
    ids->setCurrentIndex(at);
    m_kit.markClean();
}

void Statemst::saveEntry()
{
    StateRow r{m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Combo1")),
               m_kit.text(QStringLiteral("CmbStateCode")).section(QLatin1Char('-'), 0, 0), m_kit.text(QStringLiteral("Text4"))};
    const Saved saved = saveState(m_session.db(), r);
    Messages::current().information(saved == Saved::Inserted ? QStringLiteral("Successfully Inserted")
                                                             : QStringLiteral("Successfully Updated"));
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    clearState();
    m_kit.markClean();
}

void Statemst::deleteEntry()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    if (!Messages::current().ask(QStringLiteral("Are U Sure to delete the State"), QStringLiteral("Message")))
        return;
    deleteState(m_session.db(), code);
    Messages::current().information(QStringLiteral("Successfully Deleted"));
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
    m_kit.markClean();
}

void Statemst::pickState()
{
    const auto row = ui::pick(this, {QStringLiteral("Statehlp"), QStringLiteral("State Help"), QStringLiteral("Search"),
                                     {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("UT"), QStringLiteral("STATEID")},
                                     {1000, 3000, 500, 900},
                                     [this](const QString &prefix) { return statePickRows(m_session.db(), prefix); }});
    if (!row)
        return; // no choice: the form stays as it was
    m_kit.setText(QStringLiteral("Text1"), row->value(0));
    codeLeft();
}

// --- GST states ---

GSTSTATEMST::GSTSTATEMST(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("GSTSTATEMST"));
    const QString table = QStringLiteral("GSTSTATEMST");
    m_kit.section(QString(), 3);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("State Code")).column(schema::column(table, QStringLiteral("CODE"))).upper());
    m_kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] { pickState(); }));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("GSTIN"), 15).upper());
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("State Name"), 20).upper().onNewRow());
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Union Territory"), kYesNo).onNewRow());
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }, QStringLiteral("Save (F9)")));
    m_kit.button(Button::refresh(QStringLiteral("Command3"), [this] { ref(); }, QStringLiteral("Refresh (F2)")));
    m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { getdata(); });
    m_kit.build();
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
}

void GSTSTATEMST::getdata()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    const auto row = loadGstState(m_session.db(), code);
    m_kit.setText(QStringLiteral("Text2"), row ? row->name : QString());
    m_kit.setText(QStringLiteral("Text3"), row ? row->gstin : QString());
    // A new code never keeps the flag of the state shown before.
    m_kit.setText(QStringLiteral("Combo1"), row ? row->ut : QStringLiteral("N"));
    m_kit.markClean();
}

void GSTSTATEMST::saveEntry()
{
    saveGstState(m_session.db(), {m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")),
                                  m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text3"))});
    Messages::current().information(QStringLiteral("State Master Saved Successfully"));
    for (const char *name : {"Text1", "Text2", "Text3"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
    m_kit.markClean();
}

void GSTSTATEMST::pickState()
{
    // The GST states themselves: the code handed back is a GST state code.
    const auto row = ui::pick(this, {QStringLiteral("GstStatehlp"), QStringLiteral("State Help"), QStringLiteral("Search"),
                                     {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("UT")}, {900, 3000, 500},
                                     [this](const QString &prefix) { return gstStatePickRows(m_session.db(), prefix); }});
    if (!row)
        return;
    m_kit.setText(QStringLiteral("Text1"), row->value(0));
    getdata();
}

void GSTSTATEMST::ref()
{
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
    m_kit.markClean();
}

KOVRA_REGISTER_FORM("mnustatemst", [](Session &s, QWidget *parent) -> QWidget * { return new Statemst(s, parent); });
KOVRA_REGISTER_FORM("gstst", [](Session &s, QWidget *parent) -> QWidget * { return new GSTSTATEMST(s, parent); });

} // namespace kovra::masters
