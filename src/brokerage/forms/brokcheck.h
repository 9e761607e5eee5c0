#pragma once

#include "ui/FormKit.h"
#include "brokerage/BrokerageRecal.h"

#include <QDialog>

namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Brokerage Check ": the list of one check of the brokerage recalculation,
// for information: "Continue" or "Exit(Esc)" closes it.
class brokcheck : public QDialog {
    Q_OBJECT
public:
    brokcheck(const CheckList &list, QWidget *parent = nullptr);
    bool ContFlag = false;

private:
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::brokerage
