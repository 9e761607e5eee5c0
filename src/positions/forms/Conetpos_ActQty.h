#pragma once

#include "positions/NetPosStatements.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::positions {

class Comb_Netpos;

// "Clientwise Net Position(For Actual Qty)": the client-wise net position of
// the currency segments, viewed, printed as text, exported, mailed per
// client or opened as a grid.
class Conetpos_ActQty : public QWidget {
    Q_OBJECT
public:
    explicit Conetpos_ActQty(Session &session, QWidget *parent = nullptr);

    // The trade table the report reads ("Summary Table", "Custodian Trades").
    QString TrnTable = QStringLiteral("CUTRNMAST");
    QString ClMemberId;

    // The choices on screen (a Refusal names a box that holds no date).
    NetPosArgs args() const;
    NetPosOutput output() const;
    NetPosCompanyInfo company() const;
    // The statement of the choices; ticks "Userid wise Report" when
    // "Userid/Clientwise" asks for it and fills Text12.
    NetPosQuery GetQuery();
    // The guards, then the report of the choices.
    PreparedNetPos netposfo();

    void view();
    void dosPrint();
    void exportFiles(); // Export
    void email();
    void emailPdf();
    void gridReport();

    ui::FormKit &kit() { return m_kit; }
    QRadioButton *asOnOption() const { return m_asOn; }
    QRadioButton *rangeOption() const { return m_range; }
    QRadioButton *outlookExpress() const { return m_outlookExpress; }
    ui::FrmMG13 *lastViewer() const { return m_viewer; }
    Comb_Netpos *lastGrid() const { return m_grid; }
    // What the last export or mail run did.
    const RunResult &lastRun() const { return m_lastRun; }

private:
    void dateMode(bool asOn);
    void interlocks();
    void text1Left();
    void text2Left();
    bool clientLeft(const QString &box);
    void clientHelp();
    void contractHelp();
    void symbolHelp();
    void status(const QString &text);
    void mail(MailRoute route);

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_asOn = nullptr, *m_range = nullptr;
    QRadioButton *m_outlookExpress = nullptr, *m_outlook = nullptr;
    QPointer<ui::FrmMG13> m_viewer;
    QPointer<Comb_Netpos> m_grid;
    RunResult m_lastRun;
};

} // namespace kovra::positions
