#pragma once

#include "tradeimport/NotisCountdown.h"

#include "tradeimport/ImportRun.h"
#include "tradeimport/ImportTypes.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTimer;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::tradeimport {

// "Trade Import": one day's trades of one exchange from a trade file into the
// trade tables, and the unattended repeated import of the NSE "Admin NOTIS"
// file.
class FrmFAndOTradeImport : public QDialog {
    Q_OBJECT
public:
    explicit FrmFAndOTradeImport(Session &session, QWidget *parent = nullptr);
    ~FrmFAndOTradeImport() override;

    // The exchange's defaults and the proposed file name.
    void fillExchangeDefaults();
    // "Import(F9)": the import run.
    void importTrades();
    void importAndStartTimer(); // "Start"
    void startTimedImports();   // "Start Timer"
    void pauseOrResume();       // "Pause" / "Resume"
    void tickCountdown();
    void chooseFileType(FileType type);
    FileType fileType() const;

    // The choices of the window as an import request.
    ImportRequest request() const;
    bool quietMode() const { return m_quiet; }
    int secondsToNextImport() const { return m_countdown.seconds(); }
    const ImportOutcome &lastOutcome() const { return m_last; }
    // The brokerage engines the run calls (the program wires them; tests too).
    void setBrokerage(BrokerageHook hook) { m_brokerage = std::move(hook); }
    void setRecalculation(ImportRun::Recalculation hook) { m_recalculation = std::move(hook); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkClientBox(const QString &name);
    void showOutcome(const ImportOutcome &out);
    // Another exchange or date: what the last run said is no longer of it.
    void forgetLastRun();
    static QString bookedText(const ImportOutcome &out);
    void openDuplicateCheck();
    void openActivePassive();
    void openTradeIgnore();
    // The minutes between imports must set a countdown.
    void requireCountdown();
    void showCountdown();
    void stopCountdown();

    Session &m_session;
    ui::FormKit m_kit;
    CompanySettings m_settings;
    QButtonGroup *m_types = nullptr;
    ui::Grid *m_grid = nullptr;
    QLabel *m_label8 = nullptr;
    QLabel *m_label13 = nullptr;
    QPushButton *m_pause = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<QWidget> m_tradeIgnore;
    BrokerageHook m_brokerage;
    ImportRun::Recalculation m_recalculation;
    ImportOutcome m_last;
    bool m_quiet = false;
    bool m_running = false;
    NotisCountdown m_countdown;
};

} // namespace kovra::tradeimport
