#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Margin Posting" of the commodity segments: a day's MG13 or additional
// margin posted, the previous working day's reversed.
class marpos : public QWidget {
    Q_OBJECT
public:
    explicit marpos(Session &session, QWidget *parent = nullptr);

    void startPosting();
    // The control code box takes the exchange's margin control account.
    void proposeControlAccount();
    // The reverse date box takes the working day before the posting date.
    void proposeReverseDate();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::margin
