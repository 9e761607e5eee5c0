#pragma once

#include "charges/RatePeriods.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::ui {
class FormKit;
}

namespace kovra::charges {

// The period controls every rate master shares, and their steps: the list of
// the key's periods (rebuilt whenever the operator enters it, the latest
// chosen and loaded), the new-period button (the latest period only), the new
// period's first day (typed over the proposal) and its last day (always the
// open end, never typed). The form declares the four controls through
// declare(), says how to make its key's chain and what to do with a chosen
// period, and reads chosen() and newStart() when it saves.
//
// The first-day box is open only while a new period is pending: a first day
// typed without the button, or a pending period whose first day was emptied,
// can never send a save down the new-period path with a day missing.
class RatePeriodBox : public QObject {
    Q_OBJECT

public:
    struct Names {
        QString list, newButton, start, end;
    };
    using Chain = std::function<RatePeriods()>;
    // Called with the chosen period's values (none when it has no row).
    using Load = std::function<void(const Period &)>;

    RatePeriodBox(ui::FormKit &kit, Names names, Chain chain, Load load);

    // Declares the list, the button and the two boxes in the kit's current
    // section; the button's caption (or a tool tip when it has none).
    void declare(const QString &listCaption, const QString &buttonCaption, const QString &buttonTip = QString());
    // After kit.build(): entering the list lists, choosing loads, the boxes shut.
    void attach();

    // The key's periods into the list, the latest chosen and loaded; the
    // default period for a key without rows.
    void list();
    void loadChosen();
    // "N" / "New Slab": the day after the chosen (latest) period's start, to the open end.
    void propose();
    // The period chosen; a null period when the list is empty.
    Period chosen() const;
    // The new period's first day as typed, when one is pending; refuses a
    // pending period without its first day.
    QString newStart() const;
    bool pending() const;
    // Empties the list and both boxes and shuts the first-day box.
    void clear();
    // Chooses the period in the list (adding it when missing) and loads it.
    void choose(const Period &p);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::FormKit &m_kit;
    Names m_names;
    Chain m_chain;
    Load m_load;
};

} // namespace kovra::charges
