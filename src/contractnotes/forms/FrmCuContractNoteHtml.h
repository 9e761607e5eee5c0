#pragma once

#include "contractnotes/ContractNoteRun.h"
#include "ui/FormKit.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::contractnotes {

// Opens the mailing form of the notes (the mailing part registers it); until
// one is registered the "MAIL" button is not available.
using MailFormOpener = std::function<void(Session &session, QWidget *parent)>;
void SetMailFormOpener(MailFormOpener opener);
MailFormOpener mailFormOpener();

// "Contract Note": writes the day's HTML contract notes of the session's
// exchange, one file per client and trade date, into a folder per day. The
// run shows its progress and can be cancelled between clients.
class FrmCuContractNoteHtml : public QWidget {
    Q_OBJECT
public:
    explicit FrmCuContractNoteHtml(Session &session, QWidget *parent = nullptr);

    void generateNotes(); // "Generate"
    void cancelRun() { m_cancel = true; }
    bool running() const { return m_running; }
    // What the last run did.
    const NoteRunResult &lastRun() const { return m_last; }
    // The run as the boxes ask for it (a Refusal names the box at fault).
    NoteRunRequest request() const;

private:
    void setLayoutOption(bool oldLayout);

    Session &m_session;
    QString m_exchange;
    QString m_logoUrl;
    ui::FormKit m_kit{this, QStringLiteral("Contract Note")};
    QRadioButton *m_all, *m_selective, *m_dayFolder, *m_clientFolder, *m_old, *m_new;
    QWidget *m_layoutFrame;
    QProgressBar *m_bar;
    QLabel *m_percent, *m_generated, *m_rejected, *m_last14;
    bool m_running = false;
    bool m_cancel = false;
    NoteRunResult m_last;
};

} // namespace kovra::contractnotes
