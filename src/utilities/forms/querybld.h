#pragma once

#include "ui/FormKit.h"
#include "ui/PickerDialog.h"

#include <QDialog>

class QPlainTextEdit;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::utilities {

// "Query Builder": the company's tables, rows, columns and indexes, typed
// read-only queries and the saved ones.
class querybld : public QDialog {
    Q_OBJECT

public:
    explicit querybld(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QPlainTextEdit *queryWindow() const;
    const QString &queryName() const { return m_name; }

    void tabledata();
    void printGrid(); // Print
    void startNewQuery();
    void openQuery();
    void saveTypedQuery();
    void runQuery();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const struct ResultShown &r);
    void queryChanged();
    void setQueryText(const QString &text);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QString m_name;
    bool m_opened = false;
    bool m_saved = false;
    bool m_setting = false;
};

// "Query Help": the saved queries, narrowed by the beginning of their name;
// the one chosen is left in v_Name and v_query, which keep their values for
// the whole run of the program (closing without a choice leaves them).
class queryhelp : public ui::PickerDialog {
    Q_OBJECT

public:
    explicit queryhelp(Session &session, QWidget *parent = nullptr);
    static QString v_Name;
    static QString v_query;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    Session &m_session;
};

} // namespace kovra::utilities
