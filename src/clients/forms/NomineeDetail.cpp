/*
 * Describes the nominee window as a table and leaves the work to DetailForm. The constructor hands
 * kNomineeBoxes to the base class, adds the read-only client code and the buttons, and builds the
 * window; save() and refresh() come from the base. When the window is opened over a client master
 * that shows a client, the registered factory passes that client's code to setClient().
 */
#include "clients/forms/NomineeDetail.h"

#include "common/Session.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::clients {

namespace {

using E = DetailBox; // NOLINT
// The second entry of a row below is one of these two captions. It tells apart rows whose labels
// repeat, such as First Name for Text1 and for Text17.
const char *const kNominee = "Nominee Detail";
const char *const kGuardian = "Nominee's Guardian";
// A row gives column, caption, label, control and optional flags, which combine with | as for
// NOM_PANNO. Text3 is not among the controls because the constructor uses it for the client code;
// a control name must stay unique, since the kit finds boxes by name.
const QList<DetailBox> kNomineeBoxes = {
    {"NOM_FNAME", kNominee, "First Name", "Text1", E::Upper},
    {"NOM_MNAME", kNominee, "Middle Name", "Text2", E::Upper},
    {"NOM_LNAME", kNominee, "Last Name", "Text4", E::Upper},
    {"NOM_FHNAME", kNominee, "F/H Name", "Text5", E::Upper},
    {"NOM_RELATIONSHIP", kNominee, "Relationship", "Text6", E::Upper},
    {"NOM_PANNO", kNominee, "Pan No.", "Text7", E::Upper | E::Pan},
    {"NOM_DOB", kNominee, "Date of Birth", "Text8", E::Date},
    {"NOM_ADD1", kNominee, "Address1", "Text9"},
    {"NOM_ADD2", kNominee, "Address2", "Text10", E::Upper},
    {"NOM_ADD3", kNominee, "Address3", "Text11"},
    {"NOM_CITY", kNominee, "City", "Text12"},
    {"NOM_STATE", kNominee, "State", "Text13"},
    {"NOM_COUNTRY", kNominee, "Country", "Text14", E::Upper},
    {"NOM_PINCODE", kNominee, "Pin Code", "Text15"},
    {"NOM_PHNOS", kNominee, "Phone No.", "Text16"},
    {"NOM_GUR_FNAME", kGuardian, "First Name", "Text17"},
    {"NOM_GUR_MNAME", kGuardian, "Middle Name", "Text18", E::Upper},
    {"NOM_GUR_LNAME", kGuardian, "Last Name", "Text19"},
    {"NOM_GUR_FHNAME", kGuardian, "F/H Name", "Text20", E::Upper},
    {"NOM_GUR_RELATIONSHIP", kGuardian, "Relationship", "Text21"},
    {"NOM_GUR_PANNO", kGuardian, "Pan No.", "Text22", E::Pan},
    {"NOM_GUR_ADD1", kGuardian, "Address1", "Text23", E::Upper},
    {"NOM_GUR_ADD2", kGuardian, "Address2", "Text24"},
    {"NOM_GUR_ADD3", kGuardian, "Address3", "Text26", E::Upper},
    {"NOM_GUR_CITY", kGuardian, "City", "Text27"},
    {"NOM_GUR_STATE", kGuardian, "State", "Text28", E::Upper},
    {"NOM_GUR_COUNTRY", kGuardian, "Country", "Text29"},
    {"NOM_GUR_PINCODE", kGuardian, "Pin Code", "Text30"},
    {"NOM_GUR_PHNOS", kGuardian, "Phone No.", "Text31"},
};

} // namespace

NomineeDetail::NomineeDetail(Session &session, QWidget *parent)
    : DetailForm(session, nomineeDetails(), QStringLiteral("NomineeDetail"), QStringLiteral("Nominee Detail"), kNomineeBoxes, parent)
{
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Code"))
                    .column(schema::column(QStringLiteral("NOMINEE_DETAIL"), QStringLiteral("CODE")))
                    .readonly());
    // The boxes are declared before build() and finished after it, once their controls exist. Keep
    // the three calls in this order.
    declareBoxes({}, {});
    m_kit.button(ui::Button::save(QStringLiteral("Command2"), [this] { save(); }));
    m_kit.button(ui::Button::refresh(QStringLiteral("Command4"), [this] { refresh(); }));
    m_kit.button(ui::Button::exit(QStringLiteral("Command3")));
    m_kit.build();
    finishBoxes();
    m_kit.focus(QStringLiteral("Text1"));
}

// Opened from the client master on the client it shows; without one the
// window stays empty and Save does nothing.
KOVRA_REGISTER_FORM("m_nomineeD", [](Session &s, QWidget *parent) -> QWidget * {
    auto *form = new NomineeDetail(s, parent);
    if (const QString code = clientMasterCode(parent); !code.isEmpty())
        form->setClient(code);
    return form;
});

} // namespace kovra::clients
