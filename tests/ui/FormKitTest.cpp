#include "TestMain.h"

#include "core/Messages.h"
#include "db/Database.h"
#include "db/TableDecl.h"
#include "TestDb.h"
#include "ui/EditGrid.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/MessageBoxes.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>

using namespace kovra;
using namespace kovra::ui;

namespace {

// A small master form as the forms declare theirs: two tabs, a code, a name
// of 10 characters, an amount of NUMERIC(6,2), a date and a closed list.
struct Sample : QWidget {
    FormKit kit{this, QStringLiteral("Sample")};
    int saved = 0;
    Sample()
    {
        kit.page(QStringLiteral("Main"));
        kit.section(QStringLiteral("Identity"));
        kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Code*")).upper());
        kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Name")).column(db::Column::text(QStringLiteral("N"), 10)));
        kit.page(QStringLiteral("Money"));
        kit.field(Field::number(QStringLiteral("Text3"), QStringLiteral("Amount")).column(db::Column::numeric(QStringLiteral("A"), 6, 2)));
        kit.field(Field::date(QStringLiteral("Text4"), QStringLiteral("From")));
        kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Kind"), {QStringLiteral("A"), QStringLiteral("B")}));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Save(F9)"), QKeySequence(Qt::Key_F9), [this] { save(); }});
        kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
        kit.build();
    }
    void save()
    {
        if (kit.text(QStringLiteral("Text1")).isEmpty())
            throw Refusal(QStringLiteral("Enter the code"), QStringLiteral("Text1"));
        kit.number(QStringLiteral("Text3"));
        kit.date(QStringLiteral("Text4"));
        ++saved;
        kit.markClean();
    }
};

// Two date boxes, a code box whose leaving refuses any code, and a button
// that reads the first date, in a window of a main window.
struct TwoDates : QWidget {
    FormKit kit{this, QStringLiteral("Two dates")};
    TwoDates()
    {
        kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From")));
        kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
        kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Code")));
        kit.onLeave(QStringLiteral("Text3"), [this] {
            if (!kit.text(QStringLiteral("Text3")).isEmpty())
                throw Refusal(QStringLiteral("Unknown code"), QStringLiteral("Text3"));
        });
        kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] {
                        kit.date(QStringLiteral("Text1"));
                    }});
        auto *grid = new EditGrid;
        grid->setObjectName(QStringLiteral("Grid1"));
        grid->setHeadings({QStringLiteral("Code")});
        grid->setLockNewRows(false);
        grid->setRowCount(2);
        QObject::connect(grid, &EditGrid::cellChanged, this, [this, grid](int row, int col) {
            kit.guarded([&] {
                if (!grid->text(row, col).isEmpty())
                    throw Refusal(QStringLiteral("Unknown code"));
            });
        });
        kit.widget(grid);
        kit.build();
    }
};

// A file box with its "..." picker (of a file to open or to save, or of a
// folder) and "Proceed(F9)".
struct FileImport : QWidget {
    FormKit kit{this, QStringLiteral("File import")};
    QString picked = QStringLiteral("(nothing picked)");
    int proceeded = 0;
    FileImport(const QString &picker, const QString &start)
    {
        kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File")));
        kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this, picker, start] {
            if (picker == QLatin1String("open"))
                picked = pickFileToOpen(this, QString(), start);
            else if (picker == QLatin1String("save"))
                picked = pickFileToSave(this, QString(), start);
            else
                picked = pickFolder(this, QString(), start);
        }));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), QKeySequence(Qt::Key_F9), [this] { ++proceeded; }});
        kit.build();
    }
};

// A run's choices as the import and report windows declare them: an
// exchange (a combo), a date, a kind (a closed list), and "Proceed(F9)",
// which refuses a date before 2025.
struct RunChoices : QWidget {
    FormKit kit{this, QStringLiteral("Run choices")};
    RunChoices(Holds holds)
    {
        kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), {QStringLiteral("NSE"), QStringLiteral("MCX")}).upper());
        kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
        kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Kind"), {QStringLiteral("Daily"), QStringLiteral("Expiry")}));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), QKeySequence(Qt::Key_F9), [this] {
                        if (kit.date(QStringLiteral("Text1")).year() < 2025)
                            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
                    }});
        kit.button(Button::exit(QStringLiteral("Command2")));
        kit.exitsWithoutAsking(holds);
        kit.build();
    }
};

// The program's message boxes, each counted and closed with Enter a moment
// after it shows.
struct BoxesClosedWithEnter : MessageBoxes {
    Messages *previous = &Messages::current();
    QTimer enter;
    QStringList shown;
    BoxesClosedWithEnter()
    {
        Messages::install(this);
        enter.setInterval(40);
        QObject::connect(&enter, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        enter.start();
    }
    ~BoxesClosedWithEnter() override { Messages::install(previous); }
    void show(const QString &text, const QString &title, Icon icon) override
    {
        shown << text;
        MessageBoxes::show(text, title, icon);
    }
};

} // namespace

class FormKitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void declaredControlsKeepTheirNamesAndColumnLimits()
    {
        Sample f;
        auto *name = f.findChild<QLineEdit *>(QStringLiteral("Text2"));
        QVERIFY(name);
        QCOMPARE(name->maxLength(), 10);
        auto *code = f.findChild<QLineEdit *>(QStringLiteral("Text1"));
        QTest::keyClicks(code, QStringLiteral("ab1"));
        QCOMPARE(code->text(), QStringLiteral("AB1"));
        // A number box takes only what fits NUMERIC(6,2).
        auto *amount = f.findChild<QLineEdit *>(QStringLiteral("Text3"));
        QTest::keyClicks(amount, QStringLiteral("12345abc.678"));
        QCOMPARE(amount->text(), QStringLiteral("1234.67"));
        // The Options menu mirrors the buttons.
        QCOMPARE(f.kit.optionsMenu()->actions().size(), 2);
        QCOMPARE(f.kit.optionsMenu()->actions().first()->text(), QStringLiteral("Save(F9)"));
    }

    // A refusal is shown and the focus goes to its box, switching tabs.
    void refusalFocusesItsFieldOnItsTab()
    {
        ScopedRecorder rec;
        Sample f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.kit.tabs()->setCurrentIndex(1);
        f.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Enter the code"));
        QCOMPARE(f.saved, 0);
        QCOMPARE(f.kit.tabs()->currentIndex(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), f.findChild<QWidget *>(QStringLiteral("Text1")));

        // A bad date typed past the box's own check is refused at the boundary.
        f.kit.setText(QStringLiteral("Text1"), QStringLiteral("X"));
        f.kit.setText(QStringLiteral("Text4"), QStringLiteral("31-02-2024"));
        f.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date"));
        QCOMPARE(f.kit.tabs()->currentIndex(), 1);
        f.kit.setText(QStringLiteral("Text4"), QStringLiteral("29-02-2024"));
        QTest::keyClick(&f, Qt::Key_F9);
        QCOMPARE(f.saved, 1);
    }

    void enterMovesOnAndEscAsksBeforeDiscarding()
    {
        ScopedRecorder rec;
        auto *f = new Sample;
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        auto *code = f->findChild<QLineEdit *>(QStringLiteral("Text1"));
        code->setFocus();
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClicks(code, QStringLiteral("a"));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f->findChild<QWidget *>(QStringLiteral("Text2")));
        QVERIFY(f->kit.isDirty());
        rec.answers = {false};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(f->isVisible());
        QVERIFY(rec.shown.last().question);
        rec.answers = {true};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
        delete f;
    }

    void everyWayOutAsksWhileTypedWorkWouldBeLost_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"Esc", "Exit button", "Exit in the Options menu", "the frame's close button"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    // Only Esc asked: the Exit button, its menu item and the frame's close
    // button closed the window and the typed work was lost.
    void everyWayOutAsksWhileTypedWorkWouldBeLost()
    {
        QFETCH(QString, way);
        ScopedRecorder rec;
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        for (const bool typed : {false, true}) {
            auto *f = new Sample;
            f->setAttribute(Qt::WA_DeleteOnClose, false);
            QMdiSubWindow *frame = area.addSubWindow(f);
            frame->show();
            auto *code = f->findChild<QLineEdit *>(QStringLiteral("Text1"));
            f->kit.tabs()->setCurrentIndex(0);
            code->setFocus();
            QTRY_VERIFY(code->hasFocus());
            if (typed)
                QTest::keyClicks(code, QStringLiteral("c1"));
            const auto leave = [way, code, frame, exit = f->findChild<QPushButton *>(QStringLiteral("Command2")),
                                menuExit = f->kit.optionsMenu()->actions().last()] {
                if (way == QLatin1String("Esc"))
                    QTest::keyClick(code, Qt::Key_Escape);
                else if (way == QLatin1String("Exit button"))
                    exit->click();
                else if (way == QLatin1String("Exit in the Options menu"))
                    menuExit->trigger();
                else
                    frame->close();
            };
            rec.clear();
            if (typed) {
                rec.answers = {false};
                leave();
                QCOMPARE(rec.texts(), QStringList{QStringLiteral("Discard the changes?")});
                QVERIFY(f->isVisible() && frame->isVisible());
                QCOMPARE(code->text(), QStringLiteral("C1"));
                rec.clear();
                rec.answers = {true};
            }
            leave();
            QCOMPARE(rec.shown.size(), typed ? 1 : 0);
            QVERIFY(!f->isVisible());
            delete frame;
        }
    }

    // A run's or a report's choices typed (an exchange, a date) were lost on
    // Esc without a word: the kit took only a master's boxes for typed work.
    // Every typing and choosing counts, on every window but a display's or a
    // login's; a run's choices are asked about until a run has used them.
    void aRunsChoicesAreAskedAboutUntilARunHasUsedThem_data()
    {
        QTest::addColumn<QString>("done"); // what the operator did, as keys
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "" << false << false;
        QTest::newRow("an exchange chosen with a key") << "Combo1:down" << false << true;
        QTest::newRow("an exchange typed") << "Combo1:MCX" << false << true;
        QTest::newRow("a date typed") << "Text1:16062025" << false << true;
        QTest::newRow("a kind chosen with a key") << "Combo2:down" << false << true;
        QTest::newRow("a date typed, the run refused") << "Text1:16-06-2024 F9" << false << true;
        QTest::newRow("a date typed, the run done") << "Text1:16-06-2025 F9" << false << false;
        QTest::newRow("a date typed, the run done, another typed") << "Text1:16-06-2025 F9 Combo1:down" << false << true;
        QTest::newRow("a display's date typed") << "Text1:16062025" << true << false;
    }
    void aRunsChoicesAreAskedAboutUntilARunHasUsedThem()
    {
        QFETCH(QString, done);
        QFETCH(bool, display);
        QFETCH(bool, asks);
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        RunChoices f(display ? Holds::Display : Holds::Criteria);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QWidget *at = f.findChild<QWidget *>(QStringLiteral("Combo1"));
        for (const QString &step : done.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("F9")) {
                QTest::keyClick(at, Qt::Key_F9);
                continue;
            }
            at = f.findChild<QWidget *>(step.section(QLatin1Char(':'), 0, 0));
            at->setFocus();
            QTRY_VERIFY(at->hasFocus());
            const QString keys = step.section(QLatin1Char(':'), 1);
            if (keys == QLatin1String("down"))
                QTest::keyClick(at, Qt::Key_Down);
            else
                QTest::keyClicks(at, keys);
        }
        const QStringList before = rec.texts();
        rec.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(rec.texts().contains(QStringLiteral("Discard the changes?")) == asks, qPrintable((before + rec.texts()).join(QLatin1String(" | "))));
        QCOMPARE(f.isVisible(), asks); // answered No
    }

    // A handler that refuses from inside a transaction: the transaction is
    // rolled back before the refusal is shown, and nothing stays open.
    void aRefusalIsShownOnlyAfterItsTransactionEnds()
    {
        test::TestDb t;
        t->exec(QStringLiteral("CREATE TABLE {KITPROBE} (N INTEGER)"));
        ScopedRecorder rec;
        Sample f;
        bool ran = f.kit.guarded([&] {
            db::Transaction tx(t.db());
            t->exec(QStringLiteral("INSERT INTO {KITPROBE} (N) VALUES (1)"));
            throw Refusal(QStringLiteral("Not today"), QStringLiteral("Text1"));
        });
        QVERIFY(!ran);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Not today")});
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(t->transactionDepth(), 0);
        QCOMPARE(db::Database::openTransactions(), 0);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {KITPROBE}")).toInt(), 0);
        // Any other failure goes to the error handler, after the rollback as well.
        rec.clear();
        ran = f.kit.guarded([&] {
            db::Transaction tx(t.db());
            t->exec(QStringLiteral("INSERT INTO {NO_SUCH_TABLE} (N) VALUES (1)"));
        });
        QVERIFY(!ran);
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(t->transactionDepth(), 0);
    }

    // Field values travel under their keys; a refusal naming a key focuses its box.
    void boundValuesAndKeysOfRefusals()
    {
        ScopedRecorder rec;
        struct Bound : QWidget {
            FormKit kit{this, QStringLiteral("Bound")};
            Bound()
            {
                kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Code")).bind(QStringLiteral("CODE")));
                kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Kind"), {QStringLiteral(" "), QStringLiteral("A")})
                              .bind(QStringLiteral("KIND")));
                kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Other")));
                kit.build();
            }
        } f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.kit.setValues({{QStringLiteral("CODE"), QStringLiteral("C1")}, {QStringLiteral("KIND"), QStringLiteral(" ")}});
        const auto v = f.kit.values();
        QCOMPARE(v.value(QStringLiteral("CODE")), QStringLiteral("C1"));
        QCOMPARE(v.value(QStringLiteral("KIND")), QStringLiteral(" ")); // a blank item is a value, not nothing
        QVERIFY(!v.contains(QStringLiteral("Text2")));
        f.kit.guarded([] { throw Refusal(QStringLiteral("Bad code"), QStringLiteral("CODE")); });
        QTRY_COMPARE(QApplication::focusWidget(), f.findChild<QWidget *>(QStringLiteral("Text1")));
        // Field rights close only the boxes they govern.
        f.kit.lock({QStringLiteral("Text1")}, {QStringLiteral("Text2")}, {QStringLiteral("Text1"), QStringLiteral("Text2")});
        QVERIFY(!f.kit.control(QStringLiteral("Text1"))->isEnabled());
        QVERIFY(f.kit.control(QStringLiteral("Combo1"))->isEnabled());
        QVERIFY(f.kit.control(QStringLiteral("Text2"))->isHidden());
    }

    // Esc with a drop-down open closes the drop-down, never the form.
    void escWithADropDownOpenKeepsTheForm()
    {
        ScopedRecorder rec;
        Sample f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.kit.tabs()->setCurrentIndex(1);
        auto *combo = f.findChild<QComboBox *>(QStringLiteral("Combo1"));
        combo->setFocus();
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());
        QVERIFY(f.isVisible());
        QVERIFY(rec.shown.isEmpty());
    }

    // A form's handler for leaving a date box used to run before the box had
    // made a date of its digits, and read them raw.
    void aLeaveHandlerReadsTheDateTheBoxMade()
    {
        ScopedRecorder rec;
        Sample f;
        QStringList seen;
        f.kit.onLeave(QStringLiteral("Text4"), [&] { seen << f.kit.text(QStringLiteral("Text4")); });
        auto *date = f.findChild<QLineEdit *>(QStringLiteral("Text4"));
        QFocusEvent out(QEvent::FocusOut);
        date->setText(QStringLiteral("050124"));
        QApplication::sendEvent(date, &out);
        QCOMPARE(seen, QStringList{QStringLiteral("05-01-2024")});
        QCoreApplication::processEvents(); // the box's own check of that leaving
        QVERIFY(rec.shown.isEmpty());
        // A date the box cannot make is the box's to refuse: the form hears nothing of it.
        date->setText(QStringLiteral("310224"));
        QApplication::sendEvent(date, &out);
        QCOMPARE(seen.size(), 1);
        QTRY_COMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Date")});
    }

    // A number box given its places shows them once left, after the form's
    // handler has taken the value; a value the box cannot read, or that the
    // handler refuses, stays as typed.
    void aNumberBoxShowsItsPlacesWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("whole") << "1500" << "1500.00" << QStringList();
        QTest::newRow("one place") << "12.5" << "12.50" << QStringList();
        QTest::newRow("a half, away from zero") << "-2.675" << "-2.68" << QStringList();
        QTest::newRow("empty") << "" << "" << QStringList();
        QTest::newRow("a sign alone") << "-" << "-" << QStringList();
        QTest::newRow("refused by the form") << "1000000" << "1000000" << QStringList{QStringLiteral("Too much")};
    }
    void aNumberBoxShowsItsPlacesWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, told);
        ScopedRecorder rec;
        QWidget form;
        FormKit kit(&form, QStringLiteral("Places"));
        kit.field(Field::number(QStringLiteral("Text1"), QStringLiteral("Price")).withPlaces(2));
        kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Code")));
        kit.build();
        QStringList read;
        kit.onLeave(QStringLiteral("Text1"), [&] {
            read << kit.text(QStringLiteral("Text1"));
            if (const auto d = Decimal::parse(kit.text(QStringLiteral("Text1"))); d && *d > Decimal(999999))
                throw Refusal(QStringLiteral("Too much"), QStringLiteral("Text1"));
        });
        auto *box = kit.as<QLineEdit>(QStringLiteral("Text1"));
        box->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        QCOMPARE(box->text(), shown);
        QCOMPARE(read, QStringList{typed});
        QCOMPARE(rec.texts(), told);
        QVERIFY(!kit.isDirty());
    }

    // How a box whose text is refused was left, and what the operator was
    // told. A date box checked every loss of the focus, the showing of its
    // own message box among them, after its window had closed too: two
    // "Invalid Date" boxes stacked up, and OK on them ended the program in
    // the widgets library. A box refuses its text with one message, and a
    // window that closes leaves no message behind.
    void aRefusedBoxSaysItOnceAndNothingOnceItsWindowCloses_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QStringList>("told");
        const QStringList invalid{QStringLiteral("Invalid Date")};
        QTest::newRow("date, Tab into another bad date") << "Text1" << "abc" << "tab" << invalid;
        QTest::newRow("date, a click on a button that reads it") << "Text1" << "abc" << "click" << invalid;
        QTest::newRow("date, the window closed") << "Text1" << "abc" << "close" << QStringList();
        // going to the menus is not leaving the box: a box shown then stood
        // with the menu open, unpainted, and neither took a key
        QTest::newRow("date, the menus opened with Alt and a letter") << "Text1" << "abc" << "menus" << QStringList();
        QTest::newRow("code, the window closed") << "Text3" << "X1" << "close" << QStringList();
        QTest::newRow("grid cell, the window closed") << "Grid1" << "X1" << "close" << QStringList();
    }

    void aRefusedBoxSaysItOnceAndNothingOnceItsWindowCloses()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        QFETCH(QStringList, told);
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        QMenu *master = main.menuBar()->addMenu(QStringLiteral("&Master"));
        master->addAction(QStringLiteral("Client Master"));
        main.resize(1000, 700);
        auto *form = new TwoDates;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->kit.setText(QStringLiteral("Text2"), QStringLiteral("31-02-2024"));
        QPointer<QMdiSubWindow> sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        main.show();
        sub->show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QPointer<QWidget> edit = form->findChild<QLineEdit *>(box);
        if (auto *grid = form->findChild<EditGrid *>(box)) {
            grid->setFocus(Qt::TabFocusReason);
            grid->setActiveCell(1, 1);
            grid->editActive();
            QTRY_VERIFY(QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()));
            edit = QApplication::focusWidget();
        }
        edit->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), edit.data());
        BoxesClosedWithEnter boxes;
        QTest::keyClicks(edit, typed);
        if (left == QLatin1String("tab"))
            QTest::keyClick(edit, Qt::Key_Tab);
        else if (left == QLatin1String("click"))
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        else if (left == QLatin1String("menus")) {
            QTest::keyClick(edit, Qt::Key_M, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), master);
            QTest::qWait(100);
            master->hide();
            sub->close();
        } else
            sub->close();
        // (a box told later than this would be a second one)
        QTest::qWait(400);
        QTRY_COMPARE(boxes.shown, told);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (left == QLatin1String("close") || left == QLatin1String("menus")) {
            QTRY_VERIFY(!sub);
        } else {
            QTRY_COMPARE(QApplication::focusWidget(), edit.data());
            sub->close();
            QTRY_VERIFY(!sub);
            QTest::qWait(100);
            QCOMPARE(boxes.shown, told);
        }
    }

    // A disabled or hidden button's Options-menu item and key used to stay
    // live; they follow the button, whoever changes it.
    void menuItemsAndKeysFollowTheirButtons()
    {
        ScopedRecorder rec;
        Sample f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *save = f.findChild<QPushButton *>(QStringLiteral("Command1"));
        QAction *item = f.kit.optionsMenu()->actions().first();
        f.kit.setText(QStringLiteral("Text1"), QStringLiteral("X"));
        QVERIFY(item->isEnabled());
        f.kit.setEnabled(QStringLiteral("Command1"), false);
        QVERIFY(!item->isEnabled());
        QTest::keyClick(&f, Qt::Key_F9);
        QCOMPARE(f.saved, 0);
        save->setEnabled(true);
        QVERIFY(item->isEnabled());
        save->hide();
        QVERIFY(!item->isVisible());
        QTest::keyClick(&f, Qt::Key_F9);
        QCOMPARE(f.saved, 0);
        save->show();
        QVERIFY(item->isVisible());
        QTest::keyClick(&f, Qt::Key_F9);
        QCOMPARE(f.saved, 1);
    }

    // A picker's key follows its button too, and a picker on a tab behind
    // comes back to life with its tab.
    void aPickerKeyFollowsItsButtonAndItsTab()
    {
        ScopedRecorder rec;
        struct Picking : QWidget {
            FormKit kit{this, QStringLiteral("Picking")};
            int picked = 0;
            Picking()
            {
                kit.page(QStringLiteral("First"));
                kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Code")));
                kit.page(QStringLiteral("Second"));
                kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Branch")));
                kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("F3"), [this] { ++picked; }, QKeySequence(Qt::Key_F3)));
                kit.build();
            }
        } f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.kit.tabs()->setCurrentIndex(1);
        QTest::keyClick(&f, Qt::Key_F3);
        QCOMPARE(f.picked, 1);
        f.kit.setEnabled(QStringLiteral("Command1"), false);
        QTest::keyClick(&f, Qt::Key_F3);
        QCOMPARE(f.picked, 1);
        f.kit.setEnabled(QStringLiteral("Command1"), true);
        QTest::keyClick(&f, Qt::Key_F3);
        QCOMPARE(f.picked, 2);
    }

    // F9 did nothing after a message box was closed with Enter until the form
    // was clicked: the box gives the focus back to the box it came from.
    void aMessageBoxClosedWithEnterGivesTheFocusBack()
    {
        QMainWindow main;
        main.setObjectName(QStringLiteral("Main"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(1000, 700);
        auto *form = new Sample;
        form->kit.setText(QStringLiteral("Text1"), QStringLiteral("C1"));
        form->kit.setText(QStringLiteral("Text3"), QStringLiteral("1"));
        form->kit.setText(QStringLiteral("Text4"), QStringLiteral("01-04-2024"));
        int told = 0;
        form->kit.button({QStringLiteral("Command9"), QStringLiteral("Tell(F6)"), QKeySequence(Qt::Key_F6), [&] {
                              ++told;
                              Messages::current().information(QStringLiteral("Saved"));
                          }});
        QMdiSubWindow *sub = area->addSubWindow(form);
        main.show();
        sub->show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        auto *code = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        form->kit.tabs()->setCurrentIndex(0);
        code->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), code);
        MessageBoxes boxes;
        Messages *previous = &Messages::current();
        Messages::install(&boxes);
        const auto closeWithEnter = [] { test::whenModalShows([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }); };
        closeWithEnter();
        QTest::keyClick(code, Qt::Key_F6);
        QCOMPARE(told, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::focusWidget(), code);
        closeWithEnter();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        Messages::install(previous);
        QCOMPARE(told, 2);
    }

    void aFilePickerGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("closing"); // "chosen", "typed" (a name and Enter), "cancelled", "Esc"
        for (const char *picker : {"open", "save", "folder"})
            for (const char *closing : {"chosen", "typed", "cancelled", "Esc"})
                QTest::addRow("a file to %s, %s", picker, closing) << QString::fromLatin1(picker) << QString::fromLatin1(closing);
    }

    // Once the "..." file picker closed, the window's keys did nothing until
    // it was clicked (a file picked, F9 ran nothing); its list of files cut
    // the type and the date of a file.
    void aFilePickerGivesTheFocusBack()
    {
        QFETCH(QString, picker);
        QFETCH(QString, closing);
        const bool chosen = closing == QLatin1String("chosen") || closing == QLatin1String("typed");
        QTemporaryDir dir;
        // a file that is there to be opened, or one to be written
        const QString file = QDir(dir.path()).filePath(picker == QLatin1String("open") ? QStringLiteral("prices.csv") : QStringLiteral("export.csv"));
        if (picker == QLatin1String("open")) {
            QFile(file).open(QIODevice::WriteOnly);
            QFile(QDir(dir.path()).filePath(QStringLiteral("NSE_CLOSING_PRICES_16062025_REVISED.csv"))).open(QIODevice::WriteOnly);
        }
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(1000, 700);
        main.show();
        ui::setWorkArea(area);
        const auto noArea = qScopeGuard([] { ui::setWorkArea(nullptr); });
        QVERIFY(QTest::qWaitForWindowActive(&main));
        auto *form = new FileImport(picker, dir.path());
        ui::showWindow(form);
        // the operator's choice, once the picker shows (and again, until
        // the picker has read its folder and takes it)
        QStringList cut;
        int looks = 0;
        bool typed = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&] {
            QFileDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    dialog = d;
            if (!dialog)
                return;
            // the files' names, sizes, types and dates and the places beside
            // them are seen whole (they were cut where the window had room),
            // once the picker has read its folder and laid them out
            if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView")); list && picker == QLatin1String("open")) {
                if (list->model()->rowCount(list->rootIndex()) < 2)
                    return;
                QStringList cutNow;
                for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
                    for (int c = 0; c < list->model()->columnCount(list->rootIndex()); ++c) {
                        const QModelIndex cell = list->model()->index(r, c, list->rootIndex());
                        // the name's cell holds its icon too
                        const int icon = c == 0 ? list->iconSize().width() + 8 : 0;
                        if (list->visualRect(cell).width() < list->fontMetrics().horizontalAdvance(cell.data().toString()) + 6 + icon)
                            cutNow << cell.data().toString();
                    }
                auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
                for (int r = 0; places && r < places->model()->rowCount(); ++r) {
                    const QModelIndex place = places->model()->index(r, 0);
                    if (places->visualRect(place).width()
                        < places->fontMetrics().horizontalAdvance(place.data().toString()) + places->iconSize().width() + 8)
                        cutNow << place.data().toString();
                }
                if (!cutNow.isEmpty() && ++looks < 25)
                    return;
                cut = cutNow;
            }
            if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                dialog->grab().save(QDir(pictures).filePath(QStringLiteral("picker_%1.png").arg(picker)));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (closing == QLatin1String("cancelled")) {
                dialog->reject();
            } else if (closing == QLatin1String("Esc")) {
                QTest::keyClick(name, Qt::Key_Escape);
            } else if (closing == QLatin1String("typed")) {
                // as the operator types it, the picker's completer offering
                // names meanwhile; an Enter that only took the offered name
                // is followed by another
                if (!typed) {
                    // a slow run may show the picker before it is the active
                    // window: the keys would reach the window behind it
                    if (!dialog->isActiveWindow()) {
                        dialog->activateWindow();
                        return;
                    }
                    name->setFocus();
                    name->clear();
                    QTest::keyClicks(name, picker == QLatin1String("folder") ? QDir(dir.path()).canonicalPath() : file);
                    typed = true;
                }
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : name, Qt::Key_Return);
            } else {
                if (picker != QLatin1String("folder"))
                    name->setText(file);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        answer.start();
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Command5")), Qt::LeftButton);
        answer.stop();
        QCOMPARE(cut, QStringList());
        QCOMPARE(form->picked, !chosen ? QString() : picker == QLatin1String("folder") ? QDir(dir.path()).canonicalPath() : file);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY2(form->isAncestorOf(QApplication::focusWidget()), qPrintable(QDebug::toString(QApplication::focusWidget())));
        QTest::keyClick(&main, Qt::Key_F9);
        QCOMPARE(form->proceeded, 1);
    }

    // Enter answers a question with its default: Yes, or No for a question
    // whose step the operator should take only on purpose.
    void enterAnswersAQuestionWithItsDefault()
    {
        BoxesClosedWithEnter boxes;
        QVERIFY(Messages::current().ask(QStringLiteral("Post them?"), QStringLiteral("Confirm")));
        QVERIFY(!Messages::current().ask(QStringLiteral("Post them once more?"), QStringLiteral("Confirm"),
                                         Messages::Answers::YesNoDefaultNo));
    }

    // A message box used to cut its title off when the text was short.
    void messageBoxesShowTheirWholeTitle()
    {
        const QString title = QStringLiteral("Bill Already Posted! U are not allowed to Modify Branchcode");
        QMessageBox box(QMessageBox::Warning, title, QStringLiteral("No"), QMessageBox::Ok);
        widenForTitle(box);
        QVERIFY(box.sizeHint().width() >= box.fontMetrics().horizontalAdvance(title) + 100);
    }
};

KOVRA_TEST(FormKitTest)
#include "FormKitTest.moc"
