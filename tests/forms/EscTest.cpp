#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kovra;

namespace formstest {

// A box the operator can type into: shown, enabled, not read-only, not the
// inside of a closed list; a line box or a memo.
QWidget *firstTypingBox(QWidget &form)
{
    for (auto *w : form.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&form) || !w->isEnabled())
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->isReadOnly() || qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                continue;
            // a grid's cell editor: the grid's own path types into it
            bool inGrid = false;
            for (QWidget *p = e->parentWidget(); p && p != &form && !inGrid; p = p->parentWidget())
                inGrid = qobject_cast<ui::EditGrid *>(p) != nullptr;
            if (inGrid)
                continue;
            if (auto *c = qobject_cast<QComboBox *>(e->parentWidget()); c && !c->isEditable())
                continue;
            return e;
        }
        if (auto *m = qobject_cast<QPlainTextEdit *>(w); m && !m->isReadOnly())
            return m;
    }
    return nullptr;
}

// An open cell of a typed grid: row and column, or none.
std::optional<std::pair<ui::EditGrid *, QPair<int, int>>> firstOpenCell(QWidget &form)
{
    for (auto *g : form.findChildren<ui::EditGrid *>()) {
        if (!g->isVisibleTo(&form) || !g->isEnabled())
            continue;
        for (int r = 1; r <= g->rowCount(); ++r)
            for (int c = 1; c <= g->columnCount(); ++c)
                if (!g->locked(r, c) && !g->isColumnHidden(c - 1))
                    return std::make_pair(g, qMakePair(r, c));
    }
    return std::nullopt;
}

ui::FormKit *kitOf(QWidget &form)
{
    return form.findChild<ui::FormKit *>(QString(), Qt::FindDirectChildrenOnly);
}

// Every registered form is opened on a company with the scenario's masters,
// typed into, and sent Esc. Esc used to close sixty-odd forms at once, typed
// work and all (closing rate entry, voucher entry, the masters among them):
// now a form asks "Discard the changes?" unless it says in one word what it
// holds instead of typed work.
class EscTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDb> m_t;
    std::unique_ptr<db::ScopedClock> m_clock;
    Session m_session;

    // A form that deletes itself on closing is gone after Esc: held by a QPointer.
    struct Opened {
        QPointer<QWidget> w;
        ~Opened() { delete w.data(); }
        QWidget &operator*() const { return *w; }
        QWidget *operator->() const { return w; }
        explicit operator bool() const { return !w.isNull(); }
    };

    void open(Opened &form, const QString &name)
    {
        delete form.w.data();
        form.w = ui::formFor(name)(m_session, nullptr);
        if (form.w) {
            form.w->show();
            QApplication::setActiveWindow(form.w);
        }
    }

    // After Esc: the question was asked (answered No, so the form stays), or
    // the form holds nothing typed (a display, a login) and closed without
    // one. A run's or a report's choices are asked about too while the kit
    // counts them typed and unused (FormKitTest): the Trade Import closed on
    // Esc after an exchange and a date had been typed.
    void expectEscBehaviour(const Opened &form, QWidget *typedIn, ScopedRecorder &rec)
    {
        const auto holds = kitOf(*form)->exitsWithoutAsking();
        const bool asks = !holds || (*holds == ui::Holds::Criteria && kitOf(*form)->holdsUnsavedWork());
        rec.clear();
        rec.defaultAnswer = false;
        QTest::keyClick(typedIn, Qt::Key_Escape);
        const bool asked = rec.texts().contains(QStringLiteral("Discard the changes?"));
        if (!asks) {
            QVERIFY2(!asked, "a form that holds no typed work asked");
            QVERIFY2(!form || !form->isVisible(), "Esc left the form open");
        } else {
            QVERIFY2(asked, qPrintable(QStringLiteral("Esc closed without asking (typed into %1); shown: ")
                                          .arg(typedIn->objectName().isEmpty() && typedIn->parentWidget() ? typedIn->parentWidget()->objectName()
                                                                                                           : typedIn->objectName())
                                      + rec.texts().join(QLatin1String(" | "))));
            QVERIFY2(form && form->isVisible(), "the form closed although the operator answered No");
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_t = std::make_unique<test::TestDb>();
        m_clock = std::make_unique<db::ScopedClock>(QDateTime(e2e::Scenario::tradeDate(), QTime(18, 0)));
        e2e::Scenario().writeMasters(m_t->db());
        m_session.con3 = m_t->openAnother();
        m_session.user = m_t->owner().toUpper();
        m_session.exchanges = e2e::Scenario::exchanges();
        m_session.exchange = QStringLiteral("NSE");
        m_session.LoginUser = QStringLiteral("ADMIN");
        m_session.UserRecordId = QStringLiteral("00");
        m_session.CompanyName = QStringLiteral("KOVRA SCENARIO BROKING");
        m_session.CompPrefix = QStringLiteral("KOV");
        m_session.FinYrFrom = QDate(2025, 4, 1);
        m_session.FinYrTo = QDate(2026, 3, 31);
        m_session.log1 = true;
    }

    void escAsksBeforeTypedWorkIsLost_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : ui::registeredForms())
            QTest::newRow(qPrintable(name)) << name;
    }

    void escAsksBeforeTypedWorkIsLost()
    {
        QFETCH(QString, name);
        ScopedRecorder rec;
        ui::ScopedModalRunner noModal([](QDialog &) { return int(QDialog::Rejected); });
        Opened form;
        open(form, name);
        QVERIFY2(form, "the form did not open");
        QVERIFY2(kitOf(*form), "the form is not built on the kit");
        QWidget *box = firstTypingBox(*form);
        if (!box) {
            // Typed in its grid alone: a cell typed is work.
            if (const auto cell = firstOpenCell(*form)) {
                auto [grid, at] = *cell;
                grid->setFocus();
                grid->enterText(at.first, at.second, QStringLiteral("1"));
                expectEscBehaviour(form, grid, rec);
                return;
            }
            // Only a list to look at: it must say so, and Esc closes it.
            QVERIFY2(kitOf(*form)->exitsWithoutAsking(), "nothing to type into, and the form does not say what it holds");
            expectEscBehaviour(form, form.w, rec);
            return;
        }
        box->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(box))
            e->selectAll(); // as the kit does on entering a box: typing replaces its text
        QTest::keyClicks(box, QStringLiteral("12"));
        expectEscBehaviour(form, box, rec);
        if (QTest::currentTestFailed())
            return;

        // A typed grid is work too: a price or a voucher line typed into a cell.
        open(form, name);
        QVERIFY(form);
        if (const auto cell = firstOpenCell(*form)) {
            auto [grid, at] = *cell;
            grid->setFocus();
            grid->enterText(at.first, at.second, QStringLiteral("1"));
            expectEscBehaviour(form, grid, rec);
        }
    }
};

KOVRA_TEST(EscTest)

} // namespace formstest

#include "EscTest.moc"
