#pragma once

#include "margin/ClientMarginReport.h"

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Clientwise Margin Report": each client's margin beside what the firm holds
// for it, on the report date and the working day before, viewed, printed,
// written one file per client and mailed to the clients.
class MG02Frm : public QWidget {
    Q_OBJECT
public:
    explicit MG02Frm(Session &session, QWidget *parent = nullptr);

    void ViewReport();   // "View(F11)"
    void ExportFiles();  // "Export(F7)"
    void DosPrint();     // "Dos Print(F12)"
    void EmailClients(); // "EMail"
    void ApplyReportDate(); // leaving "Date"
    void PickClient();

private:
    ClientMarginRequest request() const;
    ClientMarginFiles files() const;

    void tellLeftOut(const ClientMarginRequest &r);
    void tellRun(const ClientFilesRun &run);

    Session &m_session;
    ui::FormKit m_kit;
    SegmentLink m_nseLink; // the firm's NSE database, found when the window opens
    QStringList m_linkNotes;
};

} // namespace kovra::margin
