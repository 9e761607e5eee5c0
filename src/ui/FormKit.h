#pragma once

#include "common/RunStages.h"
#include "core/Decimal.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/OffThreadRun.h"

#include <QDate>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kovra::db {
struct Column;
}

namespace kovra::ui {

// What a form declares of one of its boxes. The kit builds the control (a
// line edit, date box, combo box, check box or memo) with `name` as its
// objectName, puts it under its caption in the current section, and gives it
// the shared behaviour: Enter moves on, the text is selected on entry, a box
// takes no more characters than its column holds, upper-casing, and a number
// box takes only a number that fits its column.
//
//   kit.field(Field::text("Text2", "Name*").column(schema::column("CUPARTYMST", "PAR_NAME")).upper());
//   kit.field(Field::date("Text16", "DOB"));
//   kit.field(Field::list("Combo1", "Category", ClientLists::categories()));
//   kit.field(Field::number("Text14", "Adjustment").column(schema::column("CUPARTYMST", "ADJUSTAMT")));
//   kit.field(Field::number("Text4", "Amount").withPlaces(2));  // "1500" shows "1500.00" once left
struct Field {
    enum class Kind {
        Text,    // a line edit
        Number,  // a line edit that takes a decimal number
        Date,    // a date box: digits typed, "dd-mm-yyyy" shown, "Invalid Date" refused on leaving
        Combo,   // an editable combo box (type-ahead)
        List,    // a closed combo box: one of its items
        Check,   // a check box (the caption is its text)
        Memo,    // a multi-line box (Enter moves on, Ctrl+Enter breaks the line)
        Label,   // a caption only, for a value shown read-only
        Action,  // a small button among the boxes (a picker's "...", "F3"); runs guarded
    };
    enum class Casing { AsTyped, Upper, Lower };

    QString name;
    QString caption;
    Kind kind = Kind::Text;
    int maxLength = 0;          // characters; 0: no limit
    int precision = 0;          // Number: digits in all (0: no limit)
    int scale = -1;             // Number: places after the point (-1: any)
    int places = -1;            // Number: places its text shows once the box is left (-1: as typed)
    Casing casing = Casing::AsTyped;
    QString mask;               // a QLineEdit input mask, when the box has a fixed shape
    QStringList items;          // Combo/List: fixed items
    std::function<QStringList()> itemSource; // Combo/List: items read when the form fills its lists
    bool readOnly = false;
    QString toolTip;
    int span = 1;               // grid cells the control spans
    bool newRow = false;        // start a new row of the section before this field
    bool secret = false;        // Text: typed characters are not shown
    QString key;                // the value's name in values()/setValues() (a column); empty: none
    std::function<void()> handler; // Action: what the button does
    QKeySequence shortcut;      // Action: a key that clicks it

    static Field text(const QString &name, const QString &caption, int maxLength = 0);
    static Field number(const QString &name, const QString &caption);
    static Field date(const QString &name, const QString &caption);
    static Field combo(const QString &name, const QString &caption, const QStringList &items = {});
    static Field list(const QString &name, const QString &caption, const QStringList &items = {});
    static Field check(const QString &name, const QString &caption);
    static Field memo(const QString &name, const QString &caption, int maxLength = 0);
    static Field label(const QString &name, const QString &caption = QString());
    static Field action(const QString &name, const QString &caption, std::function<void()> handler,
                        const QKeySequence &key = {});

    // Length (text) or digits and places (numbers) from the column's declaration.
    Field &column(const db::Column &c);
    Field &upper() { casing = Casing::Upper; return *this; }
    // A number box whose value, once left and taken, is shown with `n`
    // places ("12.5" -> "12.50", half away from zero); text that is no
    // number, or that the box's handler refuses, stays as typed.
    Field &withPlaces(int n) { places = n; return *this; }
    Field &lower() { casing = Casing::Lower; return *this; }
    Field &withMask(const QString &m) { mask = m; return *this; }
    Field &source(std::function<QStringList()> s) { itemSource = std::move(s); return *this; }
    Field &readonly() { readOnly = true; return *this; }
    Field &tip(const QString &t) { toolTip = t; return *this; }
    Field &spanning(int cells) { span = cells; return *this; }
    Field &onNewRow() { newRow = true; return *this; }
    Field &password() { secret = true; return *this; }
    // The value travels under `k` (e.g. its column) in values()/setValues(),
    // and a Refusal naming `k` focuses this box.
    Field &bind(const QString &k) { key = k; return *this; }
};

// What a form declares of one of its buttons: the kit makes the button, a
// mirror item in the Options menu, the key, and runs the handler guarded (a
// Refusal is shown and its field focused; any other error goes to ShowError).
// The menu item and the key follow the button: disabling, hiding or enabling
// the button (through the kit or on the button itself) does the same to them.
struct Button {
    QString name;
    QString caption;
    QKeySequence key;              // e.g. Qt::Key_F9 for "Save(F9)"
    std::function<void()> handler;
    bool inMenu = true;            // mirrored in the Options menu
    // The handler empties the screen (a Refresh): with unsaved changes it
    // asks "Discard the changes?" first, as Esc does.
    bool discardsTyping = false;

    // The buttons every master form shares, with their captions and keys.
    static Button save(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Save(F9)"));
    // "Refresh(F2)": empties the screen, asking first when there are unsaved changes.
    static Button refresh(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Refresh(F2)"));
    static Button remove(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Delete(Ctrl+D)"));
    // "Exit(Esc)": closes the form as Esc does (asking first when there are unsaved changes).
    static Button exit(const QString &name, const QString &caption = QStringLiteral("Exit(Esc)"));
    // The buttons the report windows share: "Show(F8)", "View(F11)", "Dos Print(F12)", "Export(F7)".
    static Button show(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Show(F8)"));
    static Button view(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("View(F11)"));
    static Button dosPrint(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Dos Print(F12)"));
    static Button exportText(const QString &name, std::function<void()> h, const QString &caption = QStringLiteral("Export(F7)"));
};

// What a form holds instead of typed work, when Esc may close it without
// asking: losing it costs the operator nothing worth a question.
enum class Holds {
    Criteria,    // a run's or a report's choices (dates, codes, a file): asked about only until a
                 // button of the window has run with them, whose run or report has used them
    Display,     // figures or a list shown, nothing typed
    Credentials, // a login's user id and password, never kept
};

// The engine of every form: attach one to a form (a QWidget or a QDialog),
// declare sections, fields and buttons, then build(). No form wires keys,
// menus, focus or error handling by hand.
//
//   class SymbolMst : public QWidget {
//       ui::FormKit m_kit{this, "Symbol Master"};
//   public:
//       SymbolMst(...) {
//           m_kit.section("Symbol");
//           m_kit.field(ui::Field::text("Text1", "Symbol").column(schema::column("CUSYMBOL", "SYMBOL")).upper());
//           m_kit.button({"Command1", "Save(F9)", Qt::Key_F9, [this] { save(); }});
//           m_kit.button({"Command3", "Exit(Esc)", {}, [this] { close(); }});
//           m_kit.build();
//       }
//       void save() {
//           masters::SymbolRecord r{m_kit.text("Text1"), m_kit.number("Text2")};  // a Refusal for bad input
//           masters::saveSymbol(db, r);                                            // refuses before its transaction
//           m_kit.markClean();
//           Messages::current().information("Record Saved Successfully");
//       }
//   };
//
// Keys: Enter moves to the next box (a button takes Enter as a click), Esc
// closes the form when no drop-down is open, each button's key runs it. Every
// way out of the form (Esc, an Exit button, its menu item, the frame's close
// button) asks "Discard the changes?" first while it holds unsaved changes,
// unless the form holds no typed work.
class FormKit : public QObject {
    Q_OBJECT

public:
    FormKit(QWidget *form, const QString &title);
    ~FormKit() override;

    // --- declaring ---
    // A tab page; sections and fields that follow go on it.
    void page(const QString &title, const QString &name = QString());
    // A titled group of fields (a frame); an empty title: an untitled group.
    void section(const QString &title = QString(), int columns = 2, const QString &name = QString());
    // The section just declared stands beside the one before it, not under
    // it (a form of several short masters that would stand taller than the screen).
    void beside();
    QWidget *field(const Field &f);
    void fields(const QList<Field> &list);
    QPushButton *button(const Button &b);
    // A widget of the form's own (a grid, a picture) placed in the current section.
    void widget(QWidget *w, int span = 2);
    // A read-only line left of the buttons (a record's status), set with setText.
    void status(const QString &name);
    // Lays everything out: the sections, the buttons in a row at the foot, the
    // Options menu. Call once, after the declarations.
    void build();

    // --- behaviour switches ---
    // Closing with unsaved changes asks "Discard the changes?" first, unless
    // the form says what it holds instead of typed work: its one word is the
    // reason. Typed are a text or a date typed, a choice of a list or a combo,
    // a tick; choices (Criteria) are asked about too, until they are used.
    void exitsWithoutAsking(Holds what) { m_holdsOnly = what; }
    std::optional<Holds> exitsWithoutAsking() const { return m_holdsOnly; }
    // What closing the form would lose, where the form knows it better than
    // the kit's record of edits (a grid of its own, boxes that a load fills):
    // closing asks only while this says so, whatever the boxes hold.
    void losesOnClosing(std::function<bool()> pending) { m_pending = std::move(pending); }
    // A key that runs a handler without a button (e.g. F3 in a code box).
    void key(const QKeySequence &key, std::function<void()> handler);
    // Called when a box is left with its text changed (the handler is
    // guarded); with `Leave::Always`, every time the box is left. A box's own
    // tidying comes first: a date box's digits are already "dd-mm-yyyy" when
    // the handler reads it, and a date it cannot read calls no handler (the
    // box says "Invalid Date" and keeps the focus). A number box shows its
    // places (Field::withPlaces) only after the handler has taken the value.
    enum class Leave { WhenChanged, Always };
    void onLeave(const QString &name, std::function<void()> handler, Leave when = Leave::WhenChanged);
    // Makes `action` (a menu item, a key) run `button` and follow it: the
    // action is enabled and shown only while the button is. The kit does this
    // for its own buttons and keyed pickers; a form calls it for a menu item
    // of its own that stands for a button.
    void mirror(QAction *action, QAbstractButton *button);
    // Enter in the box runs the handler (guarded) instead of moving on: the
    // last box of a short form, whose Enter means "go".
    void onEnter(const QString &name, std::function<void()> handler);
    // The focus walk through the named controls in this order (after
    // build()); a name the form does not have is passed over.
    void tabOrder(const QStringList &names);

    // --- reading and writing the boxes ---
    QWidget *control(const QString &name) const;
    template <class W>
    W *as(const QString &name) const { return qobject_cast<W *>(control(name)); }
    QString text(const QString &name) const;             // trimmed; for a list, the chosen item
    // Typed values, checked at the boundary: a Refusal names the box.
    std::optional<Decimal> number(const QString &name) const;  // empty: nullopt
    Decimal numberOr(const QString &name, const Decimal &empty) const;
    QDate date(const QString &name) const;               // empty: invalid date
    bool checked(const QString &name) const;
    void setText(const QString &name, const QString &value);
    void setNumber(const QString &name, const std::optional<Decimal> &value, int places = 2);
    void setDate(const QString &name, const QDate &value);
    void setChecked(const QString &name, bool on);
    void setItems(const QString &name, const QStringList &items);
    void setEnabled(const QString &name, bool on);
    // Re-reads every list that has a source.
    void fillLists();
    // Empties every box (check boxes off, lists to their first item).
    void clear();

    // The texts of the bound boxes by their key (see Field::bind); a list
    // with nothing chosen gives empty text, a check box "Y"/"N".
    QMap<QString, QString> values() const;
    // Sets the bound boxes whose keys are given; other boxes keep their text.
    void setValues(const QMap<QString, QString> &values);
    // The control name of a key or control name; empty when neither.
    QString nameOf(const QString &keyOrName) const;
    // The declared fields, in declaration order.
    const QStringList &fieldNames() const { return m_order; }

    // Field rights: the named boxes are disabled, or hidden; the others open.
    // With `governed`, only those boxes are touched.
    void lock(const QSet<QString> &disabled, const QSet<QString> &hidden = {}, const QStringList &governed = {});
    // The caption of a box without its marks ("Name*" -> "Name").
    QString caption(const QString &name) const;
    QMenuBar *menuBar() const { return m_menuBar; }
    // Closes the form as Esc does: not while a drop-down is open. Closing the
    // form, in any way, asks first when there are unsaved changes.
    void exit();

    // Unsaved changes since the last markClean().
    bool isDirty() const { return m_dirty; }
    // Typed work that closing the form would lose: what Esc asks about
    // (unsaved changes, and choices not yet used, of a form that holds more
    // than a display or a login).
    bool holdsUnsavedWork() const
    {
        return m_pending ? m_pending() : m_dirty && (!m_holdsOnly || *m_holdsOnly == Holds::Criteria);
    }
    // A handler of the form (a button, a key, a box left) is running: a run
    // that lets the windows answer while it works is still going.
    bool isRunning() const { return m_running > 0; }
    void markClean() { m_dirty = false; }
    void markDirty() { m_dirty = true; }

    // Runs a handler as the buttons do: a Refusal is shown and its field
    // focused (switching to its tab); any other error goes to ShowError.
    // Returns false when it did not finish.
    bool guarded(const std::function<void()> &handler);
    // A button's handler, guarded; once it has gone through, a window of a
    // run's choices holds none unused.
    void runUsingChoices(const std::function<void()> &handler);
    // Does `what` once, as soon as no window's run goes (the last one has
    // ended), `context` still there: a question about a run goes with it.
    static void onceNoRunGoes(QObject *context, std::function<void()> what);
    // Shows a refusal and moves the focus to its field.
    void refuse(const Refusal &r);
    // A run of the form waits for its day (see ScopedDayWaitWatch): the
    // window says what for, with its buttons out of use, and paints; an
    // empty text, the wait has ended.
    // A wait's step of the window's event processing ends by throwing a
    // Refusal ("... nothing was posted") once the operator has stopped the
    // run (askToStopWait).
    void showDayWait(const QString &waiting);
    // A run of the window waits for its day: what it waits for ("NSE
    // 16-06-2025 is being billed by OPER2").
    bool isWaiting() const { return !m_waitingFor.isEmpty(); }
    QString waitingFor() const { return m_waitingFor; }
    // A way out taken while the run waits asks `question` without stopping the
    // wait; Yes stops the run (nothing of it is posted) and calls `stopped`.
    // The question goes when the wait ends first (for a run off the window's
    // thread, when the run ends), and `withdrawn`, when given, is called
    // then: what the way out asked for is the asker's to take up again.
    // False: no run waits or works.
    bool askToStopWait(const QString &question, std::function<void()> stopped, std::function<void()> withdrawn = {});

    // Inside a handler of the form: runs `work` off the window's thread
    // (ui/OffThreadRun.h). Meanwhile the window says what the run does
    // ("Working: <step>", or what a statement of it waits for), its buttons
    // are out of use, the pointer is busy and the windows paint; every way
    // out of the window (Esc, its Exit button, its frame's close button) asks
    // at once whether to stop the run and close the window, and Esc anywhere
    // in the run's window asks too; of what the operator does nothing else
    // gets through but the main window's LOG OUT and Exit (WaitGate), which
    // ask at once too and are taken once the run has ended. `step`, when
    // given, is told each step the work says, on the window's thread. Throws
    // what the work threw (db::RunStopped with `stopped` once stopped).
    //
    // A run that asks the operator a question of its own ("Keep the day's
    // bills?") goes in stages, each a call of this: what it will do worked
    // out off the thread, the question asked on the window's thread between
    // them (the connection back with it, no transaction open), what was
    // answered done off the thread, and the outcome told. A stop answered Yes
    // as a stage ended holds for the stages after it: each throws at once.
    void runOffThread(db::Database &db, const QString &stopped, std::function<void(db::Database &, const RunSteps &)> work,
                      std::function<void(const QString &step)> step = {});
    template <class T>
    T runOffThread(db::Database &db, const QString &stopped, std::function<T(db::Database &, const RunSteps &)> work,
                   std::function<void(const QString &step)> step = {})
    {
        auto result = std::make_shared<std::optional<T>>();
        runOffThread(
            db, stopped, [result, work = std::move(work)](db::Database &d, const RunSteps &s) { result->emplace(work(d, s)); },
            std::move(step));
        return std::move(**result);
    }
    // The same for work that reads and writes no database (a report's rows
    // already read, written to a file or a printer).
    void runOffThread(const QString &stopped, std::function<void(const RunSteps &)> work,
                      std::function<void(const QString &step)> step = {});
    // A way out of the window asked its run to stop and was answered Yes:
    // the stage at work then, or the last, stopped or finished all the same,
    // and what the run would do next is not to be done. Until the handler ends.
    bool stopAnswered() const { return m_stopKept || m_stopWait; }
    // The stages of a run (common/RunStages.h) as runOffThread works them.
    RunStages stages(db::Database &db, const QString &stopped, std::function<void(const QString &step)> step = {});
    // A run of the form works off the window's thread: what it does now.
    bool isWorking() const { return m_offThread; }
    QString workingOn() const { return m_workingOn; }
    void focus(const QString &name);

    QWidget *form() const { return m_form; }
    // The kit of a form (null when the form has none).
    static FormKit *of(QWidget *form);
    bool isBuilt() const { return m_built; }
    QMenu *optionsMenu() const { return m_options; }
    QTabWidget *tabs() const { return m_tabs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section;
    Section &currentSection();
    QString typed(const QString &name, const QString &text) const;
    QWidget *makeControl(const Field &f);
    void escape();
    // The operator keeps the window: it holds typed work and the answer to
    // "Discard the changes?" was No (or, asked while a run waits, is to come).
    bool closeRefused();
    // The buttons of the window out of use while a run waits or works, and back.
    void holdButtons(bool showLine = true);
    void releaseButtons();
    // The last handler of the window (or a run of it) has ended.
    void runEnded();
    // The question about stopping the run goes unanswered (see askToStopWait).
    void withdrawStopQuestion();
    class OffThreadWindow;
    void runOff(db::Database *db, const QString &stopped, std::function<void(db::Database *, const RunSteps &)> work,
                std::function<void(const QString &step)> step);
    // A refused field's focus: the box left for it was not left by the operator.
    void focus(const QString &name, bool refused);
    bool anyPopupOpen() const;
    // A number box left: its value written with the field's places.
    void showPlaces(const QString &name);
    void followButton(QObject *button);

    QWidget *m_form;
    QString m_title;
    QList<Section *> m_sections;
    QList<QPair<QString, QWidget *>> m_pages; // title -> page widget
    QHash<QString, QWidget *> m_controls;
    QHash<QString, Field> m_fields;
    QStringList m_order;
    QHash<QString, QString> m_keys; // bound key -> control name
    QHash<QString, std::function<void()>> m_leave;
    QHash<QString, std::function<void()>> m_enter;
    QSet<QString> m_leaveAlways;
    QHash<QObject *, QList<QPointer<QAction>>> m_mirrors; // button -> the actions that stand for it
    QHash<QWidget *, QString> m_textOnEntry;
    QList<QPushButton *> m_buttons;
    QLabel *m_status = nullptr;
    QLabel *m_dayWait = nullptr;
    QList<QPointer<QPushButton>> m_heldByWait; // the buttons a wait took out of use
    // The keyboard's place as the buttons were held (a held button has it
    // no more), and where the hold moved it: it goes back once they are released.
    QPointer<QWidget> m_focusBeforeHold, m_focusAfterHold;
    bool m_buttonsHeld = false;
    QList<QPointer<QWidget>> m_exitButtons;    // open while a run waits
    QString m_waitingFor;
    bool m_offThread = false;                  // a run of the form works off the window's thread
    QString m_workingOn;                       // its line ("Working: ..."), while it does
    Messages::Withdraw m_withdrawStop;         // the open question about stopping the wait
    std::function<void()> m_stopWithdrawn;     // told when that question goes unanswered
    bool m_stopAskedOfWait = false;            // that question is about a wait, and goes with it
    bool m_stopWait = false;
    bool m_stopKept = false;                   // the run was stopped as a stage ended: no stage follows
    bool m_closeAfterRun = false;
    bool m_discardAsked = false; // "Discard the changes?" stands, asked while a run waits
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_options = nullptr;
    QTabWidget *m_tabs = nullptr;
    bool m_built = false;
    bool m_dirty = false;
    std::optional<Holds> m_holdsOnly;
    std::function<bool()> m_pending;
    bool m_filling = false;
    int m_running = 0;
};

// While it lives, a run goes that is no form's handler (the main window's
// own, Start Updation): FormKit::onceNoRunGoes waits for it as for a form's.
class RunGoing {
public:
    RunGoing();
    ~RunGoing();
    RunGoing(const RunGoing &) = delete;
    RunGoing &operator=(const RunGoing &) = delete;
};

// Validation messages the kit uses, so that forms and rules say the same.
QString invalidNumberText(const QString &caption);
QString tooLongText(const QString &caption, int maxLength);

} // namespace kovra::ui
