#pragma once

#include "clients/ClientDetails.h"
#include "ui/FormKit.h"

#include <QList>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::clients {

// One box of a client's particulars: its column, the frame it stands in, its
// label and control name, and how it takes typing.
struct DetailBox {
    const char *column;
    const char *frame;
    const char *label;
    const char *control;
    enum Entry { AsTyped = 0, Upper = 1, Date = 2, Pan = 4 };
    int entry = AsTyped;
    const char *items = nullptr; // a combo's offered values, "|" between; other text may be typed
};

// The shape the client's particulars share: the code the client master hands
// over (read-only), frames of boxes kept in one row per client, and Save(F9),
// Refresh(F2) and Exit(Esc). Save writes the row and empties the window;
// each box takes no more than its column holds; a date's two-digit year is
// read as the nearer century; a PAN is checked on leaving its box and again
// on every save.
class DetailForm : public QWidget {
    Q_OBJECT
public:
    // Loads the client's row into the boxes (nothing for an empty code).
    void showdata();
    void save();
    void refresh();
    // The client the window works on, as the client master hands it over.
    Q_INVOKABLE void setClient(const QString &code, const QString &name = QString());

protected:
    DetailForm(Session &session, const DetailTable &table, const QString &name, const QString &caption,
               const QList<DetailBox> &boxes, QWidget *parent);
    // Declares the boxes, frame by frame; a page starts where `pages` names a frame.
    void declareBoxes(const QStringList &pageStarts, const QStringList &pageTitles);
    // Called after build(): date boxes get the two-digit-year reading, PAN boxes their check.
    void finishBoxes();
    // What the form keeps beside the row (the risk category), loaded and saved with it.
    virtual void loadExtra(const QString &) {}
    virtual void saveRow(const QString &code, const QVariantMap &values);
    virtual void clearExtra() {}

    Session &m_session;
    const DetailTable &m_table;
    QList<DetailBox> m_boxes;
    ui::FormKit m_kit;

private:
    void checkPan(const QString &control);
};

// The client code the client master shows, when `opener` is the client
// master; empty otherwise.
QString clientMasterCode(QWidget *opener);

} // namespace kovra::clients
