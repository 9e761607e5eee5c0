#pragma once

#include "ui/FormKit.h"

#include <QDate>
#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Margin Posting" by components: SPAN, extreme loss, crystallised
// obligation, ICMTM and peak margin of one exchange and margin date, with
// the net reversal of what stands open. The menu shows it modeless; the
// margin file import hands a day over to it, modal.
class MG13Post_QUILD : public QDialog {
    Q_OBJECT
public:
    explicit MG13Post_QUILD(Session &session, QWidget *parent = nullptr);

    // The posting run. `QuietMode`: the unattended import, which asks nothing.
    void postMargins(bool QuietMode = false);
    // The import's hand-over: the exchange and margin date set (the dates
    // that follow the margin date proposed from it), shown modal; the
    // operator posts or leaves.
    void preset(const QString &exchange, const QDate &marginDate);
    static void postImportedDay(Session &session, const QString &exchange, const QDate &marginDate, QWidget *parent);

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::margin
