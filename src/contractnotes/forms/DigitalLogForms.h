#pragma once

#include "ui/FormKit.h"

#include <QDialog>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}

namespace kovra::contractnotes {

// The mailing form's "Log Report" and "Delete Log" menu items open these.
void OpenDigitalLogReport(Session &session, QWidget *parent);
void OpenDigitalLogDeletion(Session &session, QWidget *parent);

// "Digital Mail Sending Log Report".
class FrmDavContLog : public QDialog {
    Q_OBJECT
public:
    explicit FrmDavContLog(Session &session, QWidget *parent = nullptr);
    void viewLog();  // "View(F11)"
    void printLog(); // "Print(F12)": the text print of the report

private:
    // The report of the boxes' choice, read off the window's thread.
    std::shared_ptr<report::Report> readLog();
    Session &m_session;
    QString m_segment;
    ui::FormKit m_kit{this, QStringLiteral("Digital Mail Sending Log Report")};
};

// "Delete Log Report(Digital Mail)".
class FrmDelDigitalLOg : public QDialog {
    Q_OBJECT
public:
    explicit FrmDelDigitalLOg(Session &session, QWidget *parent = nullptr);
    void deleteLog(); // "Delete"

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Delete Log Report(Digital Mail)")};
};

} // namespace kovra::contractnotes
