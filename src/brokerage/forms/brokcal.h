#pragma once

#include "ui/FormKit.h"
#include "brokerage/BrokerageRecal.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// "Brokerage Recalculation": recomputes the brokerage of the unposted trades
// of an exchange and range of dates (see BrokerageRecal), shows the success
// message and the check lists once the run is saved.
class brokcal : public QWidget {
    Q_OBJECT
public:
    explicit brokcal(Session &session, QWidget *parent = nullptr);

    void recalculateBrokerage();  // "Proceed(F9)"
    void convertFutirtPrices();   // "Proceed": FUTIRT prices
    RecalcRequest request() const;

private:
    void progress(const QString &step);
    static QString stepText(const QString &stage, qint64 done, qint64 total);

    Session &m_session;
    ui::FormKit m_kit;
    QString m_lastSameDay; // the run's last "Same Day : <client>"
};

} // namespace kovra::brokerage
