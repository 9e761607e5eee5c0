/*
 * Fills boxes and adds a menu item on a form kit that the caller passes in. The functions work by
 * box name: Combo1 holds the exchange, Text1 the margin date, Text2 and Text3 the proposed dates,
 * Text4 the control account, so a window using them needs those boxes.
 */
#include "margin/forms/PostingForms.h"

#include "margin/PostingCommon.h"
#include "margin/forms/MarginCheck.h"
#include "margin/forms/MarginFormParts.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FormKit.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QMenu>

namespace kovra::margin {

void loadControlAccount(ui::FormKit &kit, Session &session)
{
    if (const auto account = controlAccountOf(session.db(), kit.text(QStringLiteral("Combo1"))))
        kit.setText(QStringLiteral("Text4"), *account);
}

void proposeDates(ui::FormKit &kit, Session &session)
{
    // Without a valid margin date, Text2 and Text3 keep what they hold.
    const QDate m = leftDate(kit, QStringLiteral("Text1"));
    if (!m.isValid())
        return;
    // The exchange's latest margin date before it; on its first margin day the
    // previous working day, never an empty box.
    const QString exchange = kit.text(QStringLiteral("Combo1"));
    const auto r = proposedReverseDate(session.db(), m, exchange);
    kit.setDate(QStringLiteral("Text2"), r ? *r : previousWorkingDay(session.db(), m, exchange, session.CompPrefix));
    kit.setText(QStringLiteral("Text3"), kit.text(QStringLiteral("Text1")));
}

void addMarginCheckItem(ui::FormKit &kit, Session &session)
{
    auto *item = kit.optionsMenu()->addAction(QStringLiteral("MARGIN CHECK"));
    item->setObjectName(QStringLiteral("mnuMarginCheck"));
    // The handler keeps a reference to the session, which must outlive the form; with the form as
    // context, the connection ends with it.
    QObject::connect(item, &QAction::triggered, kit.form(), [&session] {
        auto *w = new MarginCheck(session);
        ui::showWindow(w);
    });
}

} // namespace kovra::margin
