#pragma once

#include "ui/FormKit.h"
#include "ui/PickerDialog.h"

#include <QString>

#include <optional>

class QComboBox;
class QToolButton;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Client List": the look-up through which the forms choose a client or an
// account head. It lists the party master narrowed by the start of one of
// its fields as it is typed, by account group and by branch, within the
// signed-in user's branch. A choice leaves the code in `v_client` and the
// name in `v_clname`; closing it any other way leaves both empty.
class clienthelp : public ui::PickerDialog {
    Q_OBJECT
    Q_PROPERTY(QString v_client MEMBER v_client)
    Q_PROPERTY(QString v_clname MEMBER v_clname)
public:
    explicit clienthelp(Session &session, QWidget *parent = nullptr);

    QString v_client;
    QString v_clname;

    // Lists the accounts for the search text, field, group and branch shown.
    void DispData() { refresh(); }

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    Session &m_session;
    QComboBox *m_field = nullptr;
    QComboBox *m_group = nullptr;
    QComboBox *m_branch = nullptr;
    ui::FormKit m_kit{this, QStringLiteral("Client List")};
};

// A client chosen in the picker.
struct PickedClient {
    QString code;
    QString name;
};
// Shows the picker modally; nothing when it was closed without a choice, so
// that the opener's boxes keep what they hold.
std::optional<PickedClient> pickClient(Session &session, QWidget *parent);

} // namespace kovra::masters
