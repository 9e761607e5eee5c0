#pragma once

#include "ui/FormKit.h"
#include "charges/RatePeriods.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::charges {

class RatePeriodBox;

// The one screen of the two percentage masters kept per exchange, type and
// period: the GST (and older service tax) rates and the SBC and KKC cess.
// They differ only in their table, their list of types and their caption.
class ServiceTaxRateForm : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Gst, Cess };
    ServiceTaxRateForm(Session &session, Kind kind, QWidget *parent);

    void exchangeChosen(); // the exchange's types
    void saveRate();       // "Save(F9)"
    void deleteRate();     // "Delete(Ctr-D)"
    void clearEntry();     // "Refresh(F2)"
    RatePeriodBox &periods() { return *m_periods; }

private:
    RatePeriods chain() const;
    void load(const Period &p);

    Session &m_session;
    Kind m_kind;
    ui::FormKit m_kit;
    RatePeriodBox *m_periods;
};

// "Service Tax Master": the GST components' and the service tax's rates.
class StaxMst : public ServiceTaxRateForm {
    Q_OBJECT
public:
    explicit StaxMst(Session &session, QWidget *parent = nullptr) : ServiceTaxRateForm(session, Kind::Gst, parent) {}
};

// "SBC Service Tax Master": the SBC and KKC cess rates.
class SBCStaxMst : public ServiceTaxRateForm {
    Q_OBJECT
public:
    explicit SBCStaxMst(Session &session, QWidget *parent = nullptr) : ServiceTaxRateForm(session, Kind::Cess, parent) {}
};

} // namespace kovra::charges
