#pragma once

#include "margin/MarginSettings.h"

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Margin Posting": one exchange's margins of one file type and margin date
// posted to the clients' margin accounts against the control account, the
// reverse margin date taken back; with the "Margin Copy" frame that fills a
// holiday from an earlier date.
class MG13Post : public QWidget {
    Q_OBJECT
public:
    explicit MG13Post(Session &session, QWidget *parent = nullptr);

    // The posting run. `QuietMode`: the unattended import, which asks nothing.
    void postMargins(bool QuietMode = false);
    // The margin copy.
    void copyMarginDay();

private:
    void exchangeChosen();

    Session &m_session;
    MarginSettings m_settings;
    ui::FormKit m_kit;
};

} // namespace kovra::margin
