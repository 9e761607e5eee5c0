/*
 * Keeps the brokerage rates of a client, a slab or the common owner, each set of rates valid for a
 * period. The owner, exchange, type, instrument and symbol on screen make up a selection;
 * listPeriods() looks up its periods, chooses the last and has showPeriodSlab() load the rates.
 * v_broktype and v_sideflag hold the codes behind two of the lists, so brokerageTypeChosen() has
 * to run before a selection is used. Saving and deleting both end in afterChange(), which empties
 * the form for the next entry. Two further menus open other registered windows, and a third opens
 * the slab copy.
 */
#include "brokerage/forms/brokslab.h"

#include "brokerage/BrokerageBasics.h"
#include "brokerage/forms/BrokHelp.h"
#include "brokerage/forms/Brok_Pwd.h"
#include "charges/forms/Pickers.h"
#include "brokerage/forms/Slab_BrokCopy.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::brokerage {

namespace {

// Makes a number box described by a column of CUBROKSLAB, so the form need not repeat what the
// schema says about that column.
ui::Field rate(const char *box, const char *caption, const char *column)
{
    return ui::Field::number(QString::fromLatin1(box), QString::fromLatin1(caption))
        .column(schema::column(QStringLiteral("CUBROKSLAB"), QString::fromLatin1(column)));
}

// Opens a registered window of another part modally, when it is linked in.
void openRegistered(Session &session, QWidget *parent, const QString &name)
{
    const auto factory = ui::formFor(name);
    // A window that is not registered is passed over in silence.
    if (!factory)
        return;
    QWidget *w = factory(session, parent);
    if (auto *d = qobject_cast<QDialog *>(w)) {
        ui::runModal(*d);
        delete d;
    } else if (w) {
        // A window that is no dialog is shown without waiting, so it must not be deleted here as
        // the dialog above is.
        ui::showWindow(w);
    }
}

} // namespace

brokslab::brokslab(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Brokerage Master"))
{
    setObjectName(QStringLiteral("brokslab"));
    build();
    // Opening: type "Normal", the exchanges, basis "Value", the duplicate keys.
    m_kit.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo4")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo4"), m_session.exchange);
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Normal"));
        // Called by hand because the list reports only choices made by the user, not text set by
        // the program. It also sets v_broktype, which the period lookup needs.
        brokerageTypeChosen();
        m_kit.setText(QStringLiteral("Combo6"), QStringLiteral("Value"));
        // If "Value" was already the current text, setting it again sends no change signal, and
        // the caption of Text5 would not be set without this call.
        basisChosen();
        fillDuplicates();
    });
    // The opening values are not entries of the user, so the form counts as unchanged from here
    // on.
    m_kit.markClean();
}

void brokslab::build()
{
    using ui::Field;
    const auto col = [](const char *c) { return schema::column(QStringLiteral("CUBROKSLAB"), QString::fromLatin1(c)); };

    auto *kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("fraOwner"));
    auto *row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    m_clientId = new QRadioButton(QStringLiteral("Client Id"));
    m_clientId->setObjectName(QStringLiteral("Option1"));
    m_slabId = new QRadioButton(QStringLiteral("Slab Id"));
    m_slabId->setObjectName(QStringLiteral("Option2"));
    m_common = new QRadioButton(QStringLiteral("Common"));
    m_common->setObjectName(QStringLiteral("Option3"));
    m_clientId->setChecked(true);
    // The layout makes the three buttons children of the same widget, and that is what lets only
    // one of them be checked at a time.
    for (auto *r : {m_clientId, m_slabId, m_common})
        row->addWidget(r);
    row->addStretch();

    m_kit.section(QString(), 2, QStringLiteral("fraSelection"));
    m_kit.widget(kinds);
    m_kit.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange")));
    m_kit.field(Field::label(QStringLiteral("Label33")));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code")).column(col("SLB_CLIENTCD")).upper());
    m_kit.field(Field::text(QStringLiteral("Text2"), QString(), 100).upper());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Symbol")).column(col("SLB_SYMBOL")).upper());
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Brok. Type"), brokTypeCaptions()));
    m_kit.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Instrument Type"), slabInstruments())
                     .column(col("SLB_INSTRUMENT")));
    // Left empty here: brokerageTypeChosen() fills and enables it for same-day brokerage only.
    m_kit.field(Field::list(QStringLiteral("Combo2"), QString()));
    m_kit.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Date Range")).onNewRow());
    // Mind the numbers: Text9 is the start of the new period and Text8 its end.
    m_kit.field(Field::date(QStringLiteral("Text9"), QStringLiteral("New Period")).onNewRow());
    m_kit.field(Field::date(QStringLiteral("Text8"), QStringLiteral("To")));

    m_kit.section(QString(), 2, QStringLiteral("fraRates"));
    m_kit.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("Brokerage On"), slabBases()));
    // The box numbers follow neither the screen nor the table: Text6 is the expiry rate and Text5
    // the minimum. showPeriodSlab() and saveEntry() must keep the same pairing of box and rate.
    m_kit.field(rate("Text4", "Fixed Brok*", "FIXEDBROK").onNewRow());
    m_kit.field(rate("Text6", "Expiry Brok.", "OPTIONEXPIRY"));
    m_kit.field(rate("Text5", "Fix Min(In Rs.)", "FIXMIN"));
    m_kit.field(rate("Text7", "Fixed Brok Sale", "FIXEDBROKSALE"));

    m_kit.section(QStringLiteral("Upto Rate"), 3, QStringLiteral("fraUpto"));
    m_kit.field(rate("Text11", "Fixed Brok", "FIXBROK_NEW"));
    m_kit.field(rate("Text12", "Fixed Min", "FIXMIN_NEW"));
    m_kit.field(rate("Text13", "Share Rate", "SHARERATE"));

    m_kit.section(QStringLiteral("Duplicate Record"), 1, QStringLiteral("fraDuplicates"));
    m_duplicates = new ui::Grid;
    m_duplicates->setObjectName(QStringLiteral("fp1"));
    // The four headings take columns 1 to 4; the fifth column is the unheaded column 0.
    m_duplicates->setCols(5);
    const QStringList heads{QStringLiteral("Exch"), QStringLiteral("Code"), QStringLiteral("Instrument"), QStringLiteral("Broktype")};
    for (int c = 0; c < heads.size(); ++c)
        m_duplicates->setCellText(0, c + 1, heads[c]);
    m_duplicates->setMaximumHeight(130);
    m_kit.widget(m_duplicates);
    auto *note = new QLabel(QStringLiteral("* In Case of Brokerage on Lot Enter Fix Min In Ruppees."));
    note->setObjectName(QStringLiteral("lblNote"));
    m_kit.widget(note);

    m_kit.button({QStringLiteral("Command6"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveEntry(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("&Delete"), {}, [this] { deleteSlab(); }, false});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("&Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R),
                   [this] { clearEntry(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Exit"), {}, [this] { close(); }, false});
    m_kit.button({QStringLiteral("Command7"), QStringLiteral("New Slab"), {}, [this] { offerNewPeriod(); }, false});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("&Help"), {}, [this] { pickFromSlabHelp(); }, false});
    QPushButton *clientPick = m_kit.button({QStringLiteral("Command2"), QStringLiteral("Client Help"), {}, [this] {
                                                 const QString code = charges::pickFrom(m_session, this, QStringLiteral("clienthelp"), "v_client");
                                                 // No code means nothing was picked, and the entry
                                                 // stays as it is.
                                                 if (code.isEmpty())
                                                     return;
                                                 m_kit.setText(QStringLiteral("Text1"), code);
                                                 m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code.trimmed()));
                                                 // The rates on screen still belong to the former
                                                 // code, so the periods are read again for the new
                                                 // one.
                                                 listPeriods();
                                             }, false});
    QPushButton *symbolPick = m_kit.button({QStringLiteral("Command9"), QStringLiteral("Symbol Help"), {}, [this] {
                                                 charges::pickInto(m_kit, QStringLiteral("Text3"), m_session, this, QStringLiteral("symbolhelp"), "V_symbol");
                                             }, false});
    // A help button whose picker is not available stays disabled instead of doing nothing when
    // pressed.
    clientPick->setEnabled(charges::pickerAvailable(QStringLiteral("clienthelp")));
    symbolPick->setEnabled(charges::pickerAvailable(QStringLiteral("symbolhelp")));
    m_kit.build();

    // The menus of the form's own.
    if (auto *bar = qobject_cast<QMenuBar *>(m_kit.optionsMenu()->parentWidget())) {
        // The handler is captured by value, since the parameter is gone by the time the menu entry
        // is used.
        auto add = [&](const char *name, const char *caption, std::function<void()> handler) {
            QAction *a = bar->addAction(QString::fromLatin1(caption));
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, [this, handler] { m_kit.guarded(handler); });
            return a;
        };
        add("advbrok", "Advance Brokerage SYstem", [this] {
            // Asked at each click, while the enabling below only tells whether the window is
            // registered.
            if (advanceBrokerageEnabled(m_session.db()))
                openRegistered(m_session, this, QStringLiteral("AdvBrokMaster"));
        })->setEnabled(ui::hasForm(QStringLiteral("AdvBrokMaster")));
        add("calltrade", "Call and Trade Charge Master", [this] { openRegistered(m_session, this, QStringLiteral("Cal_trdmst")); })
            ->setEnabled(ui::hasForm(QStringLiteral("Cal_trdmst")));
        add("slbcop", "Slab Brok Copy", [this] {
            Slab_BrokCopy copy(m_session, this);
            ui::runModal(copy);
        });
    }

    auto *types = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // activated comes only from the user's choice. Code that sets the type itself, such as
    // clearEntry(), calls brokerageTypeChosen() directly.
    connect(types, &QComboBox::activated, this, [this] { m_kit.guarded([this] { brokerageTypeChosen(); }); });
    auto *sides = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    connect(sides, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // Any text but "Single Side" gives "B", also the empty text left when the list is cleared.
        v_sideflag = t == QLatin1String("Single Side") ? QStringLiteral("S") : QStringLiteral("B");
    });
    auto *periods = m_kit.as<QComboBox>(QStringLiteral("Combo5"));
    periods->installEventFilter(this);
    // Filling the list in listPeriods() does not send this signal, so that method calls
    // showPeriodSlab() itself, once, after the last period is chosen.
    connect(periods, &QComboBox::activated, this, [this] { m_kit.guarded([this] { showPeriodSlab(); }); });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo6")), &QComboBox::currentTextChanged, this, [this] { basisChosen(); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { showOwnerName(); });
    // clicked and not toggled: afterChange() checks a button from code, and that must not start
    // ownerKind() and clear the form a second time.
    connect(m_clientId, &QRadioButton::clicked, this, [this] { ownerKind(1); });
    connect(m_slabId, &QRadioButton::clicked, this, [this] { ownerKind(2); });
    connect(m_common, &QRadioButton::clicked, this, [this] { ownerKind(3); });
    // The new period opens for entry only through offerNewPeriod(). That enables the start date;
    // the end date is filled in but stays disabled.
    m_kit.setEnabled(QStringLiteral("Text9"), false);
    m_kit.setEnabled(QStringLiteral("Text8"), false);
    m_kit.as<QLabel>(QStringLiteral("Label33"))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The focus walk of the form.
    const QStringList order{"Combo4", "Text1", "Combo3", "Combo5", "Combo6", "Text4", "Text6", "Text5", "Text7",
                            "Command6", "Command5", "Command4", "Command1", "Option1", "Option3", "Command2", "Text2",
                            "Text3", "Command9", "Combo1", "Command7", "Text9", "Text13", "Text11", "Text12",
                            "Command8", "Text8", "Combo2", "Option2"};
    m_kit.tabOrder(order);
    resize(900, 640);
}

bool brokslab::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the date range list shows the current selection's periods
    // (coming back from its own drop-down is no entering).
    if (event->type() == QEvent::FocusIn && watched == m_kit.control(QStringLiteral("Combo5"))) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!ui::IsFocusAside(reason))
            m_kit.guarded([this] { listPeriods(); });
    }
    // The event is passed on in either case, so the list still takes the focus as usual.
    return QDialog::eventFilter(watched, event);
}

// The key under which slabs are read, saved and deleted. The type is the code in v_broktype, not
// the caption in the list, so it is only as current as the last call of brokerageTypeChosen().
SlabSelection brokslab::selection() const
{
    SlabSelection s;
    s.owner = m_kit.text(QStringLiteral("Text1"));
    s.exchange = m_kit.text(QStringLiteral("Combo4"));
    s.brokType = v_broktype;
    s.instrument = m_kit.text(QStringLiteral("Combo3"));
    s.symbol = m_kit.text(QStringLiteral("Text3"));
    return s;
}

Workstation brokslab::workstation() const { return {m_session.LoginUser, m_session.MachineIp, m_session.MachineName}; }

// Reads the periods of the current selection again and shows the rates of the last one. With three
// periods the index becomes 2. With none, the default period is offered as the single entry, so
// that a first slab can be saved under it.
void brokslab::listPeriods()
{
    auto *list = m_kit.as<QComboBox>(QStringLiteral("Combo5"));
    list->clear();
    const QList<SlabPeriod> periods = slabPeriods(m_session.db(), selection());
    if (periods.isEmpty())
        list->addItem(defaultSlabPeriod().text());
    for (const SlabPeriod &p : periods)
        list->addItem(p.text());
    // A combo box chooses its first entry by itself when it is filled, so the last one has to be
    // set explicitly.
    list->setCurrentIndex(list->count() - 1);
    showPeriodSlab();
}

void brokslab::showPeriodSlab()
{
    // The order must match that of the values below, as the two lists are walked by one index:
    // entry 1 is Text5 with fixMin, entry 2 is Text6 with optionExpiry. A new rate goes into both
    // at the same place.
    static const QStringList boxes{"Text4", "Text5", "Text6", "Text7", "Text11", "Text12", "Text13"};
    const auto period = SlabPeriod::parse(m_kit.text(QStringLiteral("Combo5")));
    // A text that cannot be read as a period, such as that of an empty list, is treated like a
    // period without a stored slab.
    const std::optional<StoredSlab> slab = period ? loadSlab(m_session.db(), selection(), *period) : std::nullopt;
    // The boxes are emptied, since rates left over from another selection could otherwise be saved
    // under this one.
    if (!slab) {
        for (const QString &b : boxes)
            m_kit.setText(b, QString());
        m_kit.setText(QStringLiteral("Label33"), QString());
        m_kit.setText(QStringLiteral("Combo6"), QStringLiteral("Value"));
        return;
    }
    const SlabRates &r = slab->rates;
    const QList<std::optional<Decimal>> values{r.fixedBrok, r.fixMin, r.optionExpiry, r.fixedBrokSale, r.fixBrokNew, r.fixMinNew, r.shareRate};
    // A rate that is not stored shows as an empty box, which keeps it apart from a stored 0.
    for (int i = 0; i < boxes.size(); ++i)
        m_kit.setText(boxes[i], values[i] ? values[i]->toString() : QString());
    // When this changes the basis, the list's signal runs basisChosen() and the caption of Text5
    // follows.
    m_kit.setText(QStringLiteral("Combo6"), r.basis);
    m_kit.setText(QStringLiteral("Label33"), slab->lastChange);
}

void brokslab::brokerageTypeChosen()
{
    const QString type = m_kit.text(QStringLiteral("Combo1"));
    // Comes first because listPeriods() at the end reads this code through selection().
    v_broktype = brokTypeCode(type);
    auto *sides = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    const bool sameDay = v_broktype == QLatin1String("SD");
    sides->clear();
    sides->setEnabled(sameDay);
    // Same-day brokerage alone has a choice of sides and a separate sale rate. For the other types
    // the list stays empty and disabled, and Text7 is hidden together with its label.
    if (sameDay) {
        sides->addItem(QStringLiteral("Both Side"));
        sides->setCurrentIndex(0);
    }
    m_kit.control(QStringLiteral("Text7"))->setVisible(sameDay);
    if (QWidget *label = findChild<QWidget *>(QStringLiteral("lblText7")))
        label->setVisible(sameDay);
    // Periods are kept by type, so those of the former type no longer apply.
    listPeriods();
}

void brokslab::basisChosen()
{
    // The minimum means something different under each basis, so its caption is made from the
    // basis chosen.
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblText5")))
        label->setText(minimumCaption(m_kit.text(QStringLiteral("Combo6"))));
}

// Empties the entry but keeps the exchange and the instrument. The boxes go first, so that the
// lookup started by brokerageTypeChosen() no longer sees the old owner or symbol.
void brokslab::clearEntry()
{
    for (const char *box : {"Text1", "Text2", "Text3", "Text9", "Text8", "Text4", "Text5", "Text6", "Text7", "Text11", "Text12", "Text13"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.as<QComboBox>(QStringLiteral("Combo5"))->clear();
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Normal"));
    brokerageTypeChosen();
    // Cleared again, because brokerageTypeChosen() has just refilled the list through
    // listPeriods().
    m_kit.as<QComboBox>(QStringLiteral("Combo5"))->clear();
    m_kit.setText(QStringLiteral("Combo6"), QStringLiteral("Value"));
    m_kit.setText(QStringLiteral("Label33"), QString());
    m_kit.markClean();
}

// Switches between client (1), slab (2) and common (3). The form is cleared first, since clearing
// after the common owner's code is set would wipe that code out.
void brokslab::ownerKind(int kind)
{
    m_kit.guarded([this, kind] {
        clearEntry();
        // The common owner has a fixed code, so its box is closed to typing.
        m_kit.setEnabled(QStringLiteral("Text1"), kind != 3);
        if (kind == 3) {
            m_kit.setText(QStringLiteral("Text1"), kCommonOwner);
            // clearEntry() has left the period list empty; here the owner is already known, so its
            // periods can be shown at once.
            listPeriods();
        }
    });
}

void brokslab::afterChange()
{
    clearEntry();
    m_kit.setText(QStringLiteral("Combo4"), m_session.exchange);
    m_clientId->setChecked(true);
    // Checking the button from code does not run ownerKind(), so the box has to be opened here
    // after an entry for the common owner.
    m_kit.setEnabled(QStringLiteral("Text1"), true);
}

// Gathers the screen into one SlabSave. If saveSlab() throws, neither the message nor
// afterChange() is reached, and what was typed stays on the form.
void brokslab::saveEntry()
{
    SlabSave s;
    s.selection = selection();
    s.periodText = m_kit.text(QStringLiteral("Combo5"));
    s.rates.fixedBrok = m_kit.number(QStringLiteral("Text4"));
    s.rates.fixMin = m_kit.number(QStringLiteral("Text5"));
    s.rates.optionExpiry = m_kit.number(QStringLiteral("Text6"));
    s.rates.fixedBrokSale = m_kit.number(QStringLiteral("Text7"));
    s.rates.fixBrokNew = m_kit.number(QStringLiteral("Text11"));
    s.rates.fixMinNew = m_kit.number(QStringLiteral("Text12"));
    s.rates.shareRate = m_kit.number(QStringLiteral("Text13"));
    s.rates.basis = m_kit.text(QStringLiteral("Combo6"));
    s.slabId = m_slabId->isChecked();
    // The flag is empty until the list of sides has changed for the first time, for instance when
    // only "Normal" has been used; "B" stands in then.
    s.sideFlag = v_sideflag.isEmpty() ? QStringLiteral("B") : v_sideflag;
    // One filled box is enough. A pair with only one date is thus still handed over as a new
    // period and not taken for a change to the period in the list.
    s.newPeriod = !m_kit.text(QStringLiteral("Text9")).isEmpty() || !m_kit.text(QStringLiteral("Text8")).isEmpty();
    if (s.newPeriod) {
        s.newFrom = m_kit.date(QStringLiteral("Text9"));
        s.newTo = m_kit.date(QStringLiteral("Text8"));
    }
    const SlabSaved saved = saveSlab(m_session.db(), s, workstation());
    Messages::current().show(saved == SlabSaved::Added ? QStringLiteral("Brokerage Successfully Added")
                                                       : QStringLiteral("Brokerage Successfully Updated"),
                             QStringLiteral("Confirm"), Messages::Icon::Information);
    afterChange();
}

void brokslab::deleteSlab()
{
    // Works on the selection and the period text, not on the rates on screen. As with saving, the
    // form is emptied only when the call has returned.
    deleteSlabs(m_session.db(), selection(), m_kit.text(QStringLiteral("Combo5")), workstation());
    Messages::current().show(QStringLiteral("Brokerage Details Successfully Deleted"), QStringLiteral("Message"),
                             Messages::Icon::Information);
    afterChange();
}

// Only proposes: nothing is stored here. The two dates it fills in are what makes saveEntry()
// treat the next save as a new period.
void brokslab::offerNewPeriod()
{
    const SlabPeriod p = proposeNewPeriod(m_session.db(), selection(), m_kit.text(QStringLiteral("Combo5")));
    m_kit.setEnabled(QStringLiteral("Text9"), true);
    m_kit.setText(QStringLiteral("Text8"), DateText::format(p.to));
    m_kit.setText(QStringLiteral("Text9"), DateText::format(p.from));
    // The start date is the one the user may still change, so the cursor goes there.
    m_kit.focus(QStringLiteral("Text9"));
}

void brokslab::pickFromSlabHelp()
{
    BrokHelp help(m_session, this);
    ui::runModal(help);
    // An empty code means that nothing was chosen in the help window.
    if (help.v_client.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text1"), help.v_client);
    // Only the name lookup gets the trimmed code; the box takes it as the help window gave it.
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), help.v_client.trimmed()));
    listPeriods();
}

// Fills in the owner for a caller without looking up periods; these are listed when the date range
// list gets the focus. The form counts as unchanged afterwards.
void brokslab::setClient(const QString &code, const QString &name)
{
    m_kit.setText(QStringLiteral("Text1"), code);
    m_kit.setText(QStringLiteral("Text2"), name);
    m_kit.markClean();
}

// Looks up the name once the code box is left. With code and name found, the periods follow; an
// empty code changes nothing.
void brokslab::showOwnerName()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    const QString name = GetPartyName(m_session.db(), code);
    if (!name.isEmpty())
        m_kit.setText(QStringLiteral("Text2"), name);
    else if (m_clientId->isChecked())
        throw Refusal(QStringLiteral("Invalid Client Code"), QStringLiteral("Text1"), QStringLiteral("Error"), Messages::Icon::Critical);
    listPeriods();
}

void brokslab::fillDuplicates()
{
    const QList<DuplicateSlabKey> keys = duplicateSlabKeys(m_session.db());
    // Keeps the heading row and drops the rest, so that filling again does not double the rows.
    m_duplicates->setRows(1);
    for (const DuplicateSlabKey &k : keys)
        m_duplicates->AddItem(QStringList{k.exchange, k.owner, k.instrument, k.brokType}.join(QLatin1Char('\t')), false);
    m_duplicates->redraw();
}

} // namespace kovra::brokerage

using kovra::Session;

// "Brokerage Query" opens the master, or its password gate for a company
// that guards it; the client form's "Brokerage master" opens the same.
KOVRA_REGISTER_FORM("brkquery", [](Session &s, QWidget *parent) -> QWidget * {
    // Asked anew at each opening, with the prefix of the session's company, and the caller gets
    // one window or the other as a plain QWidget.
    if (kovra::brokerage::brokerageMasterGated(s.CompPrefix))
        return new kovra::brokerage::Brok_Pwd(s, parent);
    return new kovra::brokerage::brokslab(s, parent);
});
