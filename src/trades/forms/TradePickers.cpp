/*
 * Narrows the masters' client and contract pickers to the few values the trade screens use, and
 * opens the client master through the form registry, either as a window of its own or modally over
 * the caller.
 */
#include "trades/forms/TradePickers.h"

#include "common/Session.h"
#include "masters/ClientPickers.h"
#include "masters/forms/conthelp.h"
#include "masters/forms/clienthelp.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"
#include "ui/WorkArea.h"

#include <QDialog>
#include <QWidget>

namespace kovra::trades {

std::optional<QPair<QString, QString>> pickClient(Session &session, QWidget *parent)
{
    const auto picked = masters::pickClient(session, parent);
    if (!picked)
        return std::nullopt;
    return qMakePair(picked->code, picked->name);
}

std::optional<PickedContract> pickContract(db::Database &db, QWidget *parent, const QString &exchange, const QDate &from)
{
    const auto c = masters::conthelp::pick(db, {exchange, from, {}}, parent);
    // An entry with an empty name counts as no choice, so a returned contract has a name.
    if (!c || c->v_cont.isEmpty())
        return std::nullopt;
    return PickedContract{c->v_cont, c->v_multiplier};
}

void openClientMaster(Session *session, QWidget *parent, bool modal)
{
    const auto factory = ui::formFor(QStringLiteral("master_sm4"));
    if (!factory || !session)
        return;
    QWidget *w = factory(*session, modal ? parent : nullptr);
    if (auto *d = qobject_cast<QDialog *>(w); d && modal) {
        ui::runModal(*d);
        // Qt would otherwise keep the dialog until its parent goes, adding one with each opening.
        delete d;
        return;
    }
    if (modal)
        ui::showModalWindow(w);
    else
        ui::showWindow(w);
}

} // namespace kovra::trades
