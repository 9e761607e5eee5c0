#pragma once

#include "margin/MarginDesk.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::penalties {

// "Provisional Penality Posting": the day's short-margin clients charged a
// provisional penalty before the exchange's own penalty file arrives, on
// their own margins or, with "Combine Margin", after the other segments'
// surplus is set against them.
class Prov_Penality : public QWidget {
    Q_OBJECT
public:
    explicit Prov_Penality(Session &session, QWidget *parent = nullptr);

    // "Proceed(F9)": the posting, combined or not as the box says.
    void postProvisionalPenalties();

private:
    void loadControlAccount();
    void proposePostingDate();

    Session &m_session;
    ui::FormKit m_kit;
    margin::SegmentLink m_foLink; // the F&O segment's database, read when the window opens
};

} // namespace kovra::penalties
