#pragma once

#include "ui/FormKit.h"
#include "billing/BillRun.h"

#include <QWidget>

class QLabel;
class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::billing {

// What tells the futures bill form from the option bill form: its names,
// captions and the two bill types of its option buttons.
struct PostingKind {
    QString objectName, title, dailyCaption, expiryCaption, dailyType, expiryType;
    bool CompanySettings::*expiryBrokerageOff;  // the variant that unticks "Brokerage on Expiry"
    bool clientHelp;                            // a client picker beside "Selective Client"
    static PostingKind futures();
    static PostingKind options();
};

// "Bill Posting ( MTM+Expiry )": the daily MTM and futures expiry bills of
// one exchange for a trade date or a range of dates. Every question is asked
// with no transaction open; a single date is kept only after the operator
// has seen its trial difference, each date of a range is posted (or not) on
// its own and the range ends with what posted and what did not.
class posting : public QWidget {
    Q_OBJECT
public:
    explicit posting(Session &session, QWidget *parent = nullptr);

    // The date-range driver ("Proceed(F9)").
    void postBills();
    QString CurrentBillType() const { return m_billType; }
    // What the last Proceed did, date by date.
    const QList<DayOutcome> &outcomes() const { return m_outcomes; }
    bool Post_Range = false;

protected:
    posting(Session &session, const PostingKind &kind, QWidget *parent);

private:
    void setBillType(const QString &type);
    void pickClient();
    void placeDates();
    BillRunRequest request() const;
    DayOutcome runOne(const BillRunRequest &request, bool range, bool *goOn);
    void showOutcome(const DayOutcome &outcome);
    // The words of a run its operator stopped, and the status line's steps.
    static QString stoppedText();
    std::function<void(const QString &)> showStep();
    // What a day's run leaves: its bills, their net amount and the trial
    // difference, or that nothing was billed (no contract expiring ...).
    static QString postedText(const DayOutcome &outcome, const QString &exchange, const QString &billType);

    Session &m_session;
    PostingKind m_kind;
    QString m_billType;
    ui::FormKit m_kit;
    QRadioButton *m_daily, *m_expiry;
    QLabel *m_status;
    QLabel *m_postingMove = nullptr;
    QList<DayOutcome> m_outcomes;
};

// "Bill Posting ( Option+Expiry )": the daily option bills ("Option MTM") and
// the exercise and assignment bills of an expiry, by the same run and range
// driver as the futures bills.
class Option_Posting : public posting {
    Q_OBJECT
public:
    explicit Option_Posting(Session &session, QWidget *parent = nullptr);
};

} // namespace kovra::billing
