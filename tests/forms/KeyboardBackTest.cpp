#include "RealInput.h"
#include "TestMain.h"

#include "app/forms/LoginForm.h"
#include "app/forms/Main.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <memory>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::test::realinput;

// Every kind of box closed from every kind of window, as an operator closes
// it under a real X server: the keyboard is back in the window it came from
// (the window system's focus window, and the box that had the focus), and
// Alt and a letter open the menus. After Start Updation's message the
// keyboard went to no window: Alt and a letter opened no menu, and a letter
// or an arrow moved the main window's exchange list (NSE to MCX) instead.
namespace keyboardbacktest {

// The windows a box comes from, and the boxes (each row: "window / box").
const QStringList kRows = {
    QStringLiteral("the login / a message"),
    QStringLiteral("the main window / a message"),
    QStringLiteral("the main window / a modal window"),
    QStringLiteral("a window / a message"),
    QStringLiteral("a window / a question"),
    QStringLiteral("a window / a dialog"),
    QStringLiteral("a window / a file dialog"),
    QStringLiteral("a report window / a report viewer"),
    QStringLiteral("a report viewer / a file dialog"),
    QStringLiteral("a modal window / a message"),
    QStringLiteral("a modal window / a file dialog"),
};

QWidget *shownNamed(const QWidget &in, const char *name)
{
    auto *w = in.findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisible() && w->window()->windowHandle() && w->window()->windowHandle()->isExposed() ? w : nullptr;
}

QString named(const QWidget *w)
{
    if (!w)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 of %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->window()->windowTitle());
}

// The window the X server gives the keys to.
WId xFocus()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    p.waitForFinished(10000);
    return WId(p.readAllStandardOutput().trimmed().toULongLong());
}

// An operator at the main window: the steps that open windows and boxes
// and close them, and what became of the keyboard.
struct Operator {
    app::Main &m;
    QPointer<QWidget> expected; // where the keyboard should come back to
    QString where;              // where it was found
    bool back = false;
    bool menuOpened = false;

    // the menu item `item` chosen from its top menu with clicks; `noting`,
    // the keyboard comes back to where it was
    Script::Step menuItem(const QString &item, bool noting = false)
    {
        Script::Step chosen = menuItemChosen(m, item);
        return [this, noting, chosen] {
            if (noting && !expected)
                expected = QApplication::focusWidget();
            return chosen();
        };
    }
    // a click on a widget the step finds; the keyboard comes back to it when
    // a click gives it the focus, else to where it was
    Script::Step clickOn(std::function<QWidget *()> find)
    {
        return [this, find] {
            QWidget *w = find();
            if (!w)
                return false;
            expected = (w->focusPolicy() & Qt::ClickFocus) ? w : QApplication::focusWidget();
            click(w);
            return true;
        };
    }
    // keys pressed where the keyboard is, which stays there
    Script::Step keys(const char *key)
    {
        return [this, key] {
            expected = QApplication::focusWidget();
            press(key);
            return true;
        };
    }
    // text typed, a tab or a line's end as the Tab or Enter key
    Script::Step typed(const QString &text)
    {
        return [text] {
            QString part;
            for (const QChar c : QString(text + QChar(0))) {
                if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QChar(0)) {
                    part += c;
                    continue;
                }
                if (!part.isEmpty())
                    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), std::exchange(part, {})});
                if (c != QChar(0))
                    press(c == QLatin1Char('\t') ? "Tab" : "Return");
            }
            return true;
        };
    }
    // the box the step finds closed with `key` (closedWhenShown)
    static Script::Step closed(const char *key, std::function<QWidget *()> find)
    {
        return closedWhenShown(std::move(find), [key](QWidget *) { press(key); });
    }
    // the keyboard back in the main window's X window, in the box it came
    // from; told after five seconds when it is not
    Script::Step keyboardBack()
    {
        auto since = std::make_shared<QElapsedTimer>();
        return [this, since] {
            if (!since->isValid())
                since->start();
            QWindow *window = QGuiApplication::focusWindow();
            const WId x = xFocus();
            where = QStringLiteral("focus window: %1, X focus %2 (the main window %3), focus widget: %4, expected: %5")
                        .arg(window ? window->title() : QStringLiteral("none"))
                        .arg(x)
                        .arg(m.winId())
                        .arg(named(QApplication::focusWidget()), named(expected));
            back = expected && window == m.windowHandle() && x == m.winId() && QApplication::focusWidget() == expected;
            return back || since->elapsed() > 5000;
        };
    }
    // Alt+M opens the Master menu, and Esc closes it
    Script::Step altOpensTheMenus()
    {
        auto pressed = std::make_shared<QElapsedTimer>();
        auto closing = std::make_shared<bool>(false);
        return [this, pressed, closing] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!pressed->isValid()) {
                press("alt+m");
                pressed->start();
                return false;
            }
            if (popup && popup->isVisible()) {
                if (!std::exchange(*closing, true)) {
                    menuOpened = popup->title() == QLatin1String("&Master");
                    press("Escape");
                }
                return false;
            }
            return menuOpened || pressed->elapsed() > 5000;
        };
    }
};

QWidget *messageBox() { return boxesShown().value(0); }

QWidget *fileDialog()
{
    return qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
}

class KeyboardBackChild : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBoxGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("row");
        for (const QString &row : kRows)
            QTest::newRow(qPrintable(row)) << row;
    }
    void aBoxGivesTheKeyboardBack()
    {
        QFETCH(QString, row);
        const QString window = row.section(QStringLiteral(" / "), 0, 0);
        const QString box = row.section(QStringLiteral(" / "), 1);
        LoggedCompany c;
        OnScreenBoxes boxes;
        BoxWatch watch;
        Driver d;
        // the dialogs run as the program runs them; the login typed into
        // for its own row
        const bool typedLogin = window == QLatin1String("the login");
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            if (qobject_cast<app::DbList *>(&dialog) || (!typedLogin && qobject_cast<app::login *>(&dialog)))
                return d.run(dialog);
            return dialog.exec();
        });
        app::Main m;
        Operator op{m};
        Script s;
        const auto tradeImport = [&m] { return shownNamed(m, "FrmFAndOTradeImport"); };
        const auto viewer = [&m]() -> QWidget * {
            for (ui::FrmMG13 *v : m.findChildren<ui::FrmMG13 *>())
                if (v->isVisible())
                    return v;
            return nullptr;
        };
        const auto inTradeImport = [tradeImport](const char *name) {
            return [tradeImport, name]() -> QWidget * {
                QWidget *form = tradeImport();
                return form ? shownNamed(*form, name) : nullptr;
            };
        };
        const auto dateHasTheKeyboard = [inTradeImport] {
            QWidget *date = inTradeImport("Text1")();
            return date && date->hasFocus();
        };
        // the window the box comes from, the keyboard in it
        if (typedLogin) {
            const auto login = [&m] { return shownNamed(m, "login"); };
            s.add(QStringLiteral("the login shown"), [login] { return login() && QApplication::focusWidget(); });
            s.add(QStringLiteral("a wrong password typed"), op.typed(QStringLiteral("ADMIN\tWRONG1A\n")));
            s.add(QStringLiteral("the refusal closed with Enter"), op.closed("Return", messageBox));
            s.add(QStringLiteral("the keyboard where the refusal says"), [&op, login] {
                op.expected = login() ? login()->findChild<QWidget *>(QStringLiteral("Text1")) : nullptr;
                return true;
            });
        } else if (window == QLatin1String("the main window")) {
            s.add(QStringLiteral("the main window in front"), [&] { return QApplication::focusWidget() != nullptr; });
        } else if (window == QLatin1String("a window")) {
            s.add(QStringLiteral("Trade Import opened from the toolbar"), op.clickOn([&m] {
                return m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(2));
            }));
            s.add(QStringLiteral("its trade date has the keyboard"), dateHasTheKeyboard);
        } else if (window == QLatin1String("a modal window")) {
            s.add(QStringLiteral("Trade Import opened from the menu"), op.menuItem(QStringLiteral("import_sm1")));
            s.add(QStringLiteral("its trade date has the keyboard"), dateHasTheKeyboard);
        } else {
            s.add(QStringLiteral("Client Master Printing opened"), op.menuItem(QStringLiteral("partylist")));
            s.add(QStringLiteral("its window has the keyboard"), [&m] {
                QWidget *form = shownNamed(m, "partylist");
                return form && form->isAncestorOf(QApplication::focusWidget());
            });
            if (window == QLatin1String("a report viewer")) {
                // every client, of every group and exchange: a report with
                // pages, which Export writes
                s.add(QStringLiteral("every client chosen"), [&m] {
                    QWidget *form = shownNamed(m, "partylist");
                    auto *group = form ? form->findChild<QComboBox *>(QStringLiteral("Combo1")) : nullptr;
                    auto *exchange = form ? form->findChild<QComboBox *>(QStringLiteral("Combo2")) : nullptr;
                    if (!group || !exchange)
                        return false;
                    group->setEditText(QString());
                    exchange->setCurrentText(QStringLiteral("BOTH"));
                    return true;
                });
                s.add(QStringLiteral("Show(F8)"), op.keys("F8"));
                s.add(QStringLiteral("the viewer has the keyboard"), [viewer] { return viewer() && viewer()->isAncestorOf(QApplication::focusWidget()); });
            }
        }
        // the box, and how the operator closes it
        if (typedLogin) {
            s.add(QStringLiteral("the right password typed"), op.typed(QStringLiteral("ADMIN\tADMIN1A\n")));
        } else if (box == QLatin1String("a message") && window == QLatin1String("the main window")) {
            s.add(QStringLiteral("Start Updation"), op.menuItem(QStringLiteral("m_stupd"), true));
            s.add(QStringLiteral("its message closed with Enter"), op.closed("Return", messageBox));
        } else if (box == QLatin1String("a message")) {
            s.add(QStringLiteral("a date that is none typed and left"), op.typed(QStringLiteral("99999999\t")));
            s.add(QStringLiteral("\"Invalid Date\" closed with Enter"), op.closed("Return", messageBox));
            s.add(QStringLiteral("the keyboard in the date box, as the refusal says"), [&] {
                op.expected = inTradeImport("Text1")();
                return true;
            });
        } else if (box == QLatin1String("a modal window")) {
            s.add(QStringLiteral("Trade Import opened from the menu"), op.menuItem(QStringLiteral("import_sm1"), true));
            s.add(QStringLiteral("it closed with Esc"), op.closed("Escape", tradeImport));
        } else if (box == QLatin1String("a question")) {
            s.add(QStringLiteral("a date typed"), op.typed(QStringLiteral("16-06-2025")));
            s.add(QStringLiteral("Esc"), op.keys("Escape"));
            s.add(QStringLiteral("\"Discard the changes?\" answered No with Esc"), op.closed("Escape", messageBox));
        } else if (box == QLatin1String("a dialog")) {
            s.add(QStringLiteral("Daily Trade Import from the window's menu"), [&] {
                QWidget *form = tradeImport();
                auto *bar = form ? form->findChild<QMenuBar *>(QStringLiteral("menuBar")) : nullptr;
                QAction *item = form ? form->findChild<QAction *>(QStringLiteral("m_tradeimp")) : nullptr;
                if (!bar || !item)
                    return false;
                op.expected = QApplication::focusWidget();
                clickAt(bar->mapToGlobal(bar->actionGeometry(item).center()));
                return true;
            });
            s.add(QStringLiteral("it closed with Esc"), op.closed("Escape", [&m] { return shownNamed(m, "tradeimp"); }));
        } else if (box == QLatin1String("a file dialog") && window != QLatin1String("a report viewer")) {
            s.add(QStringLiteral("File..."), op.clickOn(inTradeImport("Command2")));
            s.add(QStringLiteral("the file dialog closed with Esc"), op.closed("Escape", fileDialog));
        } else if (box == QLatin1String("a file dialog")) {
            s.add(QStringLiteral("the viewer's Options, Export"), [&, opened = std::make_shared<bool>(false)] {
                auto *v = qobject_cast<QMainWindow *>(viewer());
                auto *options = v ? v->findChild<QMenu *>(QStringLiteral("mnuOptions")) : nullptr;
                QAction *item = v ? v->findChild<QAction *>(QStringLiteral("mnuExport")) : nullptr;
                if (!options || !item)
                    return false;
                if (QApplication::activePopupWidget() == options) {
                    op.expected = QApplication::focusWidget();
                    clickAt(options->mapToGlobal(options->actionGeometry(item).center()));
                    return true;
                }
                if (!std::exchange(*opened, true))
                    clickAt(v->menuBar()->mapToGlobal(v->menuBar()->actionGeometry(options->menuAction()).center()));
                return false;
            });
            s.add(QStringLiteral("the file dialog closed with Esc"), op.closed("Escape", fileDialog));
        } else {
            s.add(QStringLiteral("Show(F8)"), op.keys("F8"));
            s.add(QStringLiteral("the viewer closed with Esc"), op.closed("Escape", viewer));
        }
        s.add(QStringLiteral("the keyboard back"), op.keyboardBack());
        // the menus are out of use while a modal window is open, and their
        // keys type nothing into its boxes (Alt+M typed an "m")
        const bool menus = window != QLatin1String("a modal window");
        QString altTyped = QStringLiteral("(not pressed)");
        if (menus) {
            s.add(QStringLiteral("Alt+M"), op.altOpensTheMenus());
        } else {
            s.add(QStringLiteral("Alt+M in a box of the modal window"), [&, pressed = std::make_shared<QElapsedTimer>()] {
                auto *box = qobject_cast<QLineEdit *>(inTradeImport("Text7")());
                if (!box)
                    return false;
                if (!pressed->isValid()) {
                    click(box);
                    press("alt+m");
                    pressed->start();
                    return false;
                }
                if (pressed->elapsed() < 500)
                    return false;
                altTyped = box->text();
                return true;
            });
        }
        // a date the box refuses is mended, so that no box is asked once
        // the row is over; a modal window's loop ends before the row does
        s.add(QStringLiteral("every window closed"), [&] {
            if (box == QLatin1String("a message") && window.endsWith(QLatin1String("window")) && window != QLatin1String("the main window")) {
                auto *date = qobject_cast<QLineEdit *>(inTradeImport("Text1")());
                if (date && date->text() != QLatin1String("16-06-2025"))
                    date->setText(QStringLiteral("16-06-2025"));
            }
            if (menus)
                return true;
            for (QMessageBox *b : boxesShown())
                b->done(QMessageBox::Yes);
            if (auto *form = qobject_cast<QDialog *>(tradeImport()))
                form->reject();
            return !tradeImport();
        });
        s.start();
        if (typedLogin) {
            m.setMachine(testMachine());
            m.resize(1200, 900);
            m.show();
            QVERIFY(QTest::qWaitForWindowExposed(&m));
            m.activateWindow();
            m.startUp();
        } else {
            QVERIFY(showLoggedIn(m, d));
        }
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 120000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | shown: ") + watch.shown.join(QStringLiteral(" | "))));
        QVERIFY2(op.back, qPrintable(op.where));
        if (menus)
            QVERIFY2(op.menuOpened, "Alt+M opened no menu");
        else
            QCOMPARE(altTyped, QString());
        QVERIFY2(watch.stacked.isEmpty(), qPrintable(watch.stacked.join(QStringLiteral(" || "))));
    }
};

int keyboardBack(const QStringList &args) { return runChildTests<KeyboardBackChild>("keyboardBack", args); }

} // namespace keyboardbacktest
using namespace keyboardbacktest;

KOVRA_CHILD(keyboardBack, keyboardBack)

class KeyboardBackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows in a child under an X server of its own (its rows, and its
    // start and end).
    void everyBoxGivesTheKeyboardBack()
    {
        expectUnderX({QStringLiteral("keyboardBack"), QStringLiteral("aBoxGivesTheKeyboardBack")}, int(kRows.size()) + 2);
    }
};

KOVRA_TEST(KeyboardBackTest)
#include "KeyboardBackTest.moc"
