/*
 * Builds an entry form from descriptions of its fields and buttons, and then runs its behaviour.
 * Calls to page, section and field create the controls at once, in the order of the calls, and
 * build lays the sections, tabs and buttons out in the form. Controls are looked up by object
 * name, so reading, filling, locking and focusing all go through control(). Edits raise m_dirty,
 * and clear lowers it. One event filter handles Esc, Enter, closing and focus changes, and calls
 * the handlers registered with onEnter and onLeave; a value that cannot be accepted is thrown as a
 * Refusal naming its box.
 */
#include "ui/FormKit.h"

#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "db/TableDecl.h"
#include "ui/EditGrid.h"
#include "ui/InputHelpers.h"
#include "ui/WaitGate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>

namespace kovra::ui {

QString invalidNumberText(const QString &caption)
{
    return caption.isEmpty() ? QStringLiteral("Invalid value!") : QStringLiteral("Invalid value for %1!").arg(caption);
}

QString tooLongText(const QString &caption, int maxLength)
{
    return QStringLiteral("%1 takes at most %2 characters.").arg(caption.isEmpty() ? QStringLiteral("This box") : caption).arg(maxLength);
}


// --- Field ------------------------------------------------------------------

namespace {

Field make(const QString &name, const QString &caption, Field::Kind kind)
{
    Field f;
    f.name = name;
    f.caption = caption;
    f.kind = kind;
    return f;
}

// The caption as messages show it, without mnemonic and star marks: "&Rate *" becomes "Rate".
QString plainCaption(const QString &caption)
{
    QString c = caption;
    c.remove(QLatin1Char('*'));
    c.remove(QLatin1Char('&'));
    return c.trimmed();
}

// "Exit", "E&xit", "Exit(Esc)", "&Exit (Esc)", "EXIT": the button leaves the form.
bool isExitCaption(const QString &caption)
{
    const QString plain = plainCaption(caption).toLower();
    // The bracket is part of the test so that a longer caption such as "Exit report" is not taken
    // for a way out.
    return plain == QLatin1String("exit") || plain.startsWith(QLatin1String("exit(")) || plain.startsWith(QLatin1String("exit ("));
}

} // namespace

Field Field::text(const QString &name, const QString &caption, int maxLength)
{
    Field f = make(name, caption, Kind::Text);
    f.maxLength = maxLength;
    return f;
}
Field Field::number(const QString &name, const QString &caption) { return make(name, caption, Kind::Number); }
Field Field::date(const QString &name, const QString &caption) { return make(name, caption, Kind::Date); }
Field Field::combo(const QString &name, const QString &caption, const QStringList &items)
{
    Field f = make(name, caption, Kind::Combo);
    f.items = items;
    return f;
}
// A List can only be chosen from, where a Combo can also be typed into; makeControl builds both as
// a QComboBox.
Field Field::list(const QString &name, const QString &caption, const QStringList &items)
{
    Field f = make(name, caption, Kind::List);
    f.items = items;
    return f;
}
Field Field::check(const QString &name, const QString &caption) { return make(name, caption, Kind::Check); }
Field Field::memo(const QString &name, const QString &caption, int maxLength)
{
    Field f = make(name, caption, Kind::Memo);
    f.maxLength = maxLength;
    return f;
}
Field Field::label(const QString &name, const QString &caption) { return make(name, caption, Kind::Label); }
Field Field::action(const QString &name, const QString &caption, std::function<void()> handler, const QKeySequence &key)
{
    Field f = make(name, caption, Kind::Action);
    f.handler = std::move(handler);
    f.shortcut = key;
    return f;
}

Button Button::save(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::Key_F9), std::move(h)};
}
Button Button::refresh(const QString &name, std::function<void()> h, const QString &caption)
{
    Button b{name, caption, QKeySequence(Qt::Key_F2), std::move(h)};
    // button() puts a question before the handler when the form holds unsaved work.
    b.discardsTyping = true;
    return b;
}
Button Button::remove(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::CTRL | Qt::Key_D), std::move(h)};
}
Button Button::exit(const QString &name, const QString &caption)
{
    // The kit fills in the handler: it closes the form as Esc does.
    return Button{name, caption, {}, {}};
}
Button Button::show(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::Key_F8), std::move(h)};
}
Button Button::view(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::Key_F11), std::move(h)};
}
Button Button::dosPrint(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::Key_F12), std::move(h)};
}
Button Button::exportText(const QString &name, std::function<void()> h, const QString &caption)
{
    return Button{name, caption, QKeySequence(Qt::Key_F7), std::move(h)};
}

// Takes the entry limits from the database column: a Text column of length 40 gives maxLength 40,
// a Numeric one of 12 with scale 2 gives precision 12 and scale 2. The other column types leave
// the field as it was. It returns the field itself, so that calls can be chained.
Field &Field::column(const db::Column &c)
{
    switch (c.type) {
    case db::ColumnType::Text:
        maxLength = c.length;
        break;
    case db::ColumnType::Numeric:
        precision = c.length;
        scale = c.scale;
        break;
    case db::ColumnType::Integer:
        // Eighteen digits fit a signed 64-bit integer whatever they are; its largest value has
        // nineteen.
        precision = 18;
        scale = 0;
        break;
    default:
        break;
    }
    return *this;
}

// --- FormKit ------------------------------------------------------------------

struct FormKit::Section {
    QString title;
    QString name;
    int columns = 2;
    QWidget *page = nullptr;  // the tab page it belongs to (null: the form)
    QGroupBox *box = nullptr;
    QGridLayout *grid = nullptr;
    // Where the next field goes. col counts fields, not grid cells: each field has one cell for
    // its caption and one for its control.
    int row = 0;
    int col = 0;
    QWidget *last = nullptr; // the control placed last, that an Action button joins
    bool beside = false;     // stands beside the section before it
};

// The form is the kit's parent, so the kit is deleted with it. The filter set on the form itself
// is what lets eventFilter see its Close event.
FormKit::FormKit(QWidget *form, const QString &title) : QObject(form), m_form(form), m_title(title)
{
    form->setWindowTitle(title);
    form->installEventFilter(this);
}

// Sections are plain structs without a parent, so they are deleted here. The boxes and grids they
// point to belong to the form.
FormKit::~FormKit() { qDeleteAll(m_sections); }

// Opens a tab page; the sections opened after it go on that page until page() is called again. The
// tab widget is made with the first page, so a form without pages has none.
void FormKit::page(const QString &title, const QString &name)
{
    if (!m_tabs) {
        m_tabs = new QTabWidget(m_form);
        m_tabs->setObjectName(QStringLiteral("SSTab1"));
    }
    auto *p = new QWidget;
    // Numbered from the count before this page is added: the first unnamed page is "page0" when it
    // comes first.
    p->setObjectName(name.isEmpty() ? QStringLiteral("page%1").arg(m_pages.size()) : name);
    new QVBoxLayout(p);
    m_tabs->addTab(p, title);
    m_pages.append({title, p});
}

// Opens a section, which the controls declared after it join. Its group box already has the form
// as parent, while its place in the layout waits for build().
void FormKit::section(const QString &title, int columns, const QString &name)
{
    auto *s = new Section;
    s->title = title;
    s->name = name;
    s->columns = qMax(1, columns);
    s->page = m_pages.isEmpty() ? nullptr : m_pages.last().second;
    s->box = new QGroupBox(title, m_form); // found by name before the layout is built
    if (!name.isEmpty())
        s->box->setObjectName(name);
    if (title.isEmpty())
        s->box->setFlat(true);
    s->grid = new QGridLayout(s->box);
    s->grid->setHorizontalSpacing(8);
    s->grid->setVerticalSpacing(3);
    s->grid->setContentsMargins(6, 4, 6, 4);
    m_sections.append(s);
}

// Marks the section opened last to stand beside the one before it, so it is called right after
// section(). It does nothing for the first section or when the two are on different pages, because
// a row in build() lies within one page.
void FormKit::beside()
{
    if (m_sections.size() > 1 && m_sections.last()->page == m_sections.at(m_sections.size() - 2)->page)
        m_sections.last()->beside = true;
}

// The section that new controls join. One is opened here when there is none yet, or when page()
// was called after the last one, so that a control does not land on the page before.
FormKit::Section &FormKit::currentSection()
{
    const QWidget *page = m_pages.isEmpty() ? nullptr : m_pages.last().second;
    if (m_sections.isEmpty() || m_sections.last()->page != page)
        section();
    return *m_sections.last();
}

// Creates the control a field describes, with its limits, the signal that marks unsaved work, its
// object name and the event filter. It is in no layout yet and, as a rule, has no parent; field()
// gives it both.
QWidget *FormKit::makeControl(const Field &f)
{
    QWidget *w = nullptr;
    switch (f.kind) {
    case Field::Kind::Text:
    case Field::Kind::Number: {
        auto *e = new QLineEdit;
        if (f.maxLength > 0)
            e->setMaxLength(f.maxLength);
        if (!f.mask.isEmpty())
            e->setInputMask(f.mask);
        if (f.kind == Field::Kind::Number) {
            // Digits before the point are what the column's precision leaves.
            const int places = f.scale < 0 ? 6 : f.scale;
            // Precision 8 and scale 2 give at most six digits, then a point with at most two, so
            // 123456.78 can be typed and 1234567 cannot. Without a precision the digits are not
            // limited, and a negative scale allows six places. At least one digit is left before
            // the point even where precision equals scale, for the 0 of 0.25.
            const QString whole = f.precision > 0 ? QStringLiteral("{0,%1}").arg(qMax(1, f.precision - qMax(0, f.scale))) : QStringLiteral("*");
            const QString frac = places > 0 ? QStringLiteral("(\\.\\d{0,%1})?").arg(places) : QString();
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d") + whole + frac), e));
            e->setAlignment(Qt::AlignRight);
        }
        if (f.casing != Field::Casing::AsTyped) {
            const bool up = f.casing == Field::Casing::Upper;
            connect(e, &QLineEdit::textEdited, e, [e, up](const QString &t) {
                const QString c = up ? t.toUpper() : t.toLower();
                if (c != t) {
                    const int pos = e->cursorPosition();
                    // setText does not emit textEdited, so this does not call itself again. It
                    // does move the cursor to the end, which would disturb typing in the middle of
                    // a word, hence the saved position.
                    e->setText(c);
                    e->setCursorPosition(pos);
                }
            });
        }
        // textEdited comes from the operator's editing and not from setText, so a form filled by
        // the program does not count as unsaved work.
        connect(e, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
        e->setReadOnly(f.readOnly);
        if (f.secret)
            e->setEchoMode(QLineEdit::Password);
        w = e;
        break;
    }
    case Field::Kind::Date: {
        auto *d = new DateBox;
        connect(d, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
        d->setReadOnly(f.readOnly);
        w = d;
        break;
    }
    case Field::Kind::Combo:
    case Field::Kind::List: {
        auto *c = new QComboBox;
        c->setEditable(f.kind == Field::Kind::Combo);
        // Long items do not widen the form: the list drops down as wide as they need.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(4);
        c->addItems(f.items);
        if (c->lineEdit()) {
            if (f.maxLength > 0)
                c->lineEdit()->setMaxLength(f.maxLength);
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { m_dirty = true; });
            if (f.casing == Field::Casing::Upper)
                connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString &t) {
                    if (t != t.toUpper()) {
                        const int pos = c->lineEdit()->cursorPosition();
                        c->setEditText(t.toUpper());
                        c->lineEdit()->setCursorPosition(pos);
                    }
                });
        }
        // Emitted when the operator chooses an item, not when setCurrentIndex does.
        connect(c, &QComboBox::activated, this, [this] { m_dirty = true; });
        c->setEnabled(!f.readOnly);
        w = c;
        break;
    }
    case Field::Kind::Check: {
        // The caption stands on the check box itself, so field() adds no label for it.
        auto *b = new QCheckBox(f.caption);
        connect(b, &QCheckBox::clicked, this, [this] { m_dirty = true; });
        b->setEnabled(!f.readOnly);
        w = b;
        break;
    }
    case Field::Kind::Memo: {
        auto *m = new QPlainTextEdit;
        m->setTabChangesFocus(true);
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 2 + 12);
        // textChanged also comes from setPlainText, so the focus decides: a change counts as the
        // operator's only while the memo has the keyboard.
        connect(m, &QPlainTextEdit::textChanged, this, [this, m] {
            if (m->hasFocus())
                m_dirty = true;
        });
        if (f.maxLength > 0)
            connect(m, &QPlainTextEdit::textChanged, m, [m, max = f.maxLength] {
                // QPlainTextEdit has no maximum length to set, so the excess is cut after each
                // change. setPlainText brings the signal round once more, but by then the text is
                // within max and nothing follows.
                const QString t = m->toPlainText();
                if (t.size() > max) {
                    m->setPlainText(t.left(max));
                    m->moveCursor(QTextCursor::End);
                }
            });
        m->setReadOnly(f.readOnly);
        w = m;
        break;
    }
    case Field::Kind::Label:
        w = new QLabel;
        break;
    case Field::Kind::Action: {
        auto *b = new QPushButton(f.caption);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus); // Tab passes over it: its key or a click runs it
        const int wide = b->fontMetrics().horizontalAdvance(f.caption) + 24;
        b->setMaximumWidth(qMax(32, wide));
        connect(b, &QPushButton::clicked, this, [this, h = f.handler] {
            if (h)
                runUsingChoices(h);
        });
        // The key belongs to an action of the form, so it works from whichever box of the form has
        // the focus, and mirror() makes it click the button.
        if (!f.shortcut.isEmpty()) {
            auto *a = new QAction(m_form);
            a->setObjectName(QStringLiteral("key") + f.name);
            a->setShortcut(f.shortcut);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            mirror(a, b);
            m_form->addAction(a);
        }
        w = b;
        break;
    }
    }
    w->setObjectName(f.name);
    if (!f.toolTip.isEmpty())
        w->setToolTip(f.toolTip);
    w->installEventFilter(this);
    // The edit inside an editable combo is a widget of its own and is filtered too; eventFilter
    // finds the combo again as its parent.
    if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
        c->lineEdit()->installEventFilter(this);
    return w;
}

// Creates a field's control, registers it by name and key, and places it in the current section. A
// field takes span places in a row of s.columns. Registration comes before placing, so that a
// control that joins the one before it and returns early is known as well.
QWidget *FormKit::field(const Field &f)
{
    Section &s = currentSection();
    QWidget *w = makeControl(f);
    m_controls.insert(f.name, w);
    m_fields.insert(f.name, f);
    m_order.append(f.name);
    if (!f.key.isEmpty())
        m_keys.insert(f.key, f.name);
    const int cellsPerField = 2;
    // A picker's button, or a caption-less label (a name shown beside a box),
    // sits beside the box before it, in the same cell.
    const bool besideLast = (f.kind == Field::Kind::Action && f.caption.size() <= 3)
        || (f.kind == Field::Kind::Label && f.caption.isEmpty() && f.span == 1);
    if (besideLast && s.last) {
        // The two share a small widget that takes over the grid place of the earlier control,
        // which therefore leaves the grid first. s.col does not move, since no new place is used.
        int index = s.grid->indexOf(s.last);
        if (index >= 0) {
            int r, c, rs, cs;
            s.grid->getItemPosition(index, &r, &c, &rs, &cs);
            s.grid->removeWidget(s.last);
            auto *cell = new QWidget;
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(s.last, 1);
            h->addWidget(w);
            s.grid->addWidget(cell, r, c, rs, cs);
            // The pair is complete: another small button or bare label after it gets a place of
            // its own.
            s.last = nullptr;
            return w;
        }
    }
    if (f.newRow && s.col > 0) {
        ++s.row;
        s.col = 0;
    }
    // A field that would pass the right edge starts the next row: with two columns and one taken,
    // a span of 2 goes to the start of the row below.
    if (s.col + f.span > s.columns) {
        ++s.row;
        s.col = 0;
    }
    // The second field of a row has its caption in cell 2 and its control in cell 3. A first field
    // with span 2 has its caption in cell 0 and its control across cells 1 to 3.
    const int gridCol = s.col * cellsPerField;
    if (f.kind == Field::Kind::Check || f.kind == Field::Kind::Action) {
        s.grid->addWidget(w, s.row, gridCol + 1, 1, f.span * cellsPerField - 1,
                          f.kind == Field::Kind::Action ? Qt::AlignLeft : Qt::Alignment());
    } else {
        if (!f.caption.isEmpty()) {
            auto *l = new QLabel(f.caption);
            l->setBuddy(w);
            l->setObjectName(QStringLiteral("lbl") + f.name);
            s.grid->addWidget(l, s.row, gridCol, Qt::AlignRight | Qt::AlignVCenter);
        }
        s.grid->addWidget(w, s.row, gridCol + 1, 1, f.span * cellsPerField - 1);
    }
    // Nothing joins a check box, so a small button after one takes its own place.
    s.last = f.kind == Field::Kind::Check ? nullptr : w;
    s.col += f.span;
    if (s.col >= s.columns) {
        ++s.row;
        s.col = 0;
    }
    // Has to follow the registration above, because setItems finds the control by its name.
    if (f.itemSource)
        setItems(f.name, f.itemSource());
    return w;
}

// Only makes the label and registers it, so that text() and setText() reach it; build() puts it to
// the left of the buttons.
void FormKit::status(const QString &name)
{
    m_status = new QLabel;
    m_status->setObjectName(name);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_controls.insert(name, m_status);
}

void FormKit::fields(const QList<Field> &list)
{
    for (const auto &f : list)
        field(f);
}

// Places a widget made by the form across a row of its own in the current section; what is
// declared next starts the row below. A widget with an object name can then be reached like a
// field's control, but it is no field, so clear() and values() pass it over.
void FormKit::widget(QWidget *w, int span)
{
    Section &s = currentSection();
    if (s.col > 0) {
        ++s.row;
        s.col = 0;
    }
    s.grid->addWidget(w, s.row, 0, 1, qMax(2, span * 2));
    ++s.row;
    if (!w->objectName().isEmpty())
        m_controls.insert(w->objectName(), w);
    // What the operator types into a form's own grid or box is unsaved work too.
    QList<EditGrid *> grids = w->findChildren<EditGrid *>();
    // findChildren looks below w and not at w itself, so w is tested separately, here and for the
    // line edits.
    if (auto *g = qobject_cast<EditGrid *>(w))
        grids.append(g);
    for (auto *g : grids)
        connect(g, &EditGrid::cellChanged, this, [this] { m_dirty = true; });
    QList<QLineEdit *> boxes = w->findChildren<QLineEdit *>();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        boxes.append(e);
    for (auto *e : boxes)
        connect(e, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
}

// Makes a push button, the action for its key and menu entry, and the chain that runs its handler.
// Without a handler the button closes the form. The wrappers are added from the inside out: first
// the way out while a run waits, then the question about unsaved work, and last the choice of how
// the handler is run. build() places the button.
QPushButton *FormKit::button(const Button &b)
{
    auto *p = new QPushButton(b.caption, m_form);
    p->setObjectName(b.name);
    p->setAutoDefault(false);
    p->installEventFilter(this);
    m_buttons.append(p);
    m_controls.insert(b.name, p);
    std::function<void()> handler = b.handler;
    if (!handler) {
        handler = [this] { exit(); };
        m_exitButtons << p; // a way out, open while a run waits
    } else if (isExitCaption(b.caption)) {
        // An Exit of the form's own is a way out too: while a run waits it
        // asks as Esc does; otherwise it does what the form says.
        handler = [this, h = std::move(handler)] {
            if (isWaiting())
                exit();
            else
                h();
        };
        m_exitButtons << p;
    }
    if (b.discardsTyping)
        handler = [this, h = std::move(handler)] {
            // Asked only when there is something to lose; any answer but yes leaves the typing as
            // it is and the handler does not run.
            if (holdsUnsavedWork() && !Messages::current().ask(QStringLiteral("Discard the changes?"), QStringLiteral("Confirm")))
                return;
            h();
        };
    // exits is worked out once, here, so the button must already be in m_exitButtons, which the
    // branches above see to.
    auto run = [this, exits = m_exitButtons.contains(p), h = std::move(handler)] {
        // (while the window's run works off its thread, its exit asks as Esc does)
        if (exits && isWorking())
            exit();
        else if (exits)
            guarded(h);
        else
            runUsingChoices(h);
    };
    connect(p, &QPushButton::clicked, this, run);
    auto *action = new QAction(QString(b.caption).remove(QLatin1Char('&')), m_form);
    action->setObjectName(QStringLiteral("mnu") + b.name);
    if (!b.key.isEmpty()) {
        action->setShortcut(b.key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // The key and the menu item click the button and follow it, so that a
    // disabled or hidden button is run through neither.
    mirror(action, p);
    m_form->addAction(action);
    if (b.inMenu) {
        // The menu bar is made for the first button that asks for a menu entry; build() hands it
        // to the layout.
        if (!m_options) {
            m_menuBar = new QMenuBar(m_form);
            m_menuBar->setObjectName(QStringLiteral("menuBar"));
            m_options = m_menuBar->addMenu(QStringLiteral("&Options"));
            m_options->setObjectName(QStringLiteral("mnuOptions"));
        }
        m_options->addAction(action);
    }
    return p;
}

// A key with no button behind it: its action follows no button's state, and it runs the handler
// through guarded().
void FormKit::key(const QKeySequence &key, std::function<void()> handler)
{
    auto *action = new QAction(m_form);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, h = std::move(handler)] { guarded(h); });
    m_form->addAction(action);
}

// Enter in this box then runs the handler instead of moving on to the next box. Registering the
// same name again replaces the handler.
void FormKit::onEnter(const QString &name, std::function<void()> handler) { m_enter.insert(name, std::move(handler)); }

void FormKit::tabOrder(const QStringList &names)
{
    QWidget *previous = nullptr;
    for (const QString &name : names) {
        QWidget *w = control(name);
        // A name without a control is passed over, and its neighbours in the list are joined to
        // each other.
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Registers what runs when a box is left. With Leave::Always it runs even if the text is
// unchanged; otherwise only after a change, or when the entry into the box was not seen.
// Registering a name again replaces both the handler and the mode, hence the remove.
void FormKit::onLeave(const QString &name, std::function<void()> handler, Leave when)
{
    m_leave.insert(name, std::move(handler));
    if (when == Leave::Always)
        m_leaveAlways.insert(name);
    else
        m_leaveAlways.remove(name);
}

// Ties an action to a button: triggering it clicks the button, and followButton copies the
// button's state to it. A button may have several such actions.
void FormKit::mirror(QAction *action, QAbstractButton *button)
{
    connect(action, &QAction::triggered, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
    // The filter and the clean-up are set up with the button's first action only. When the button
    // is destroyed its pointer serves just as the key to remove, so a later object at the same
    // address does not inherit its actions.
    if (!m_mirrors.contains(button)) {
        button->installEventFilter(this);
        connect(button, &QObject::destroyed, this, [this, button] { m_mirrors.remove(button); });
    }
    m_mirrors[button].append(action);
    followButton(button);
}

void FormKit::followButton(QObject *button)
{
    const auto it = m_mirrors.constFind(button);
    // eventFilter calls this for whatever it watches, so boxes and the form itself end here.
    if (it == m_mirrors.constEnd())
        return;
    auto *b = static_cast<QAbstractButton *>(button);
    // Hidden by the form; not merely not shown yet, or on a tab not in front
    // (whose picker keys come back with the tab).
    const bool shown = !(b->testAttribute(Qt::WA_WState_ExplicitShowHide) && b->testAttribute(Qt::WA_WState_Hidden));
    for (const QPointer<QAction> &a : *it) {
        // An action can be destroyed before its button; its pointer then reads null.
        if (!a)
            continue;
        a->setEnabled(b->isEnabled());
        a->setVisible(shown);
    }
}

// Lays out what was declared, from top to bottom: menu bar, sections, tabs, the waiting label,
// then the status label and buttons in one row. Only the first call does anything, so sections,
// status and buttons have to be declared before it.
void FormKit::build()
{
    if (m_built)
        return;
    m_built = true;
    // A main window (the report viewer) lays its own out: the kit's go in its central widget.
    QWidget *host = m_form;
    if (auto *main = qobject_cast<QMainWindow *>(m_form); main && main->centralWidget())
        host = main->centralWidget();
    QBoxLayout *outer = qobject_cast<QBoxLayout *>(host->layout());
    if (!outer)
        outer = new QVBoxLayout(host);
    if (m_menuBar)
        outer->setMenuBar(m_menuBar);
    QHBoxLayout *row = nullptr; // the row of sections standing side by side
    for (int i = 0; i < m_sections.size(); ++i) {
        Section *s = m_sections.at(i);
        QBoxLayout *into = s->page ? static_cast<QVBoxLayout *>(s->page->layout()) : outer;
        // A row opens at a section that stands beside nothing but whose follower does. With A,
        // then B and C beside, then D: A opens the row, B and C join it, and D sets row back to
        // null and stands alone.
        const bool rowStarts = !s->beside && i + 1 < m_sections.size() && m_sections.at(i + 1)->beside;
        if (rowStarts) {
            row = new QHBoxLayout;
            into->addLayout(row);
        } else if (!s->beside) {
            row = nullptr;
        }
        if (row)
            row->addWidget(s->box, 0, Qt::AlignTop);
        else
            into->addWidget(s->box);
    }
    // The stretch at the foot holds the sections at the top of a page that is taller than they
    // are.
    for (const auto &p : std::as_const(m_pages))
        static_cast<QVBoxLayout *>(p.second->layout())->addStretch();
    if (m_tabs)
        outer->addWidget(m_tabs);
    // What a run waits for, shown only while it waits.
    m_dayWait = new QLabel(host);
    m_dayWait->setObjectName(QStringLiteral("DayWait"));
    m_dayWait->setWordWrap(true);
    m_dayWait->hide();
    outer->addWidget(m_dayWait);
    if (!m_buttons.isEmpty() || m_status) {
        auto *row = new QHBoxLayout;
        if (m_status)
            row->addWidget(m_status, 1);
        row->addStretch();
        for (auto *b : std::as_const(m_buttons))
            row->addWidget(b);
        outer->addLayout(row);
    }
    outer->addStretch();
}

// --- values -------------------------------------------------------------------

QWidget *FormKit::control(const QString &name) const
{
    // The kit's own controls come first, then any widget of that name inside the form, so boxes
    // the form made itself answer to the same calls. Null when there is neither.
    QWidget *w = m_controls.value(name);
    if (!w)
        w = m_form->findChild<QWidget *>(name);
    return w;
}

// What a box holds, refused (naming the box) when no column could keep it:
// a NUL character, pasted in, would otherwise reach the database.
QString FormKit::typed(const QString &name, const QString &text) const
{
    if (text.contains(QChar(0))) {
        const QString caption = plainCaption(m_fields.value(name).caption);
        throw Refusal(db::Database::nulText(caption.isEmpty() ? QStringLiteral("The box") : QStringLiteral("\"%1\"").arg(caption)),
                      name);
    }
    return text;
}

// The trimmed text of a control, whatever its type. A check box reads as "Y" or "N", and an
// unknown name or another type of widget as empty text, without a refusal. A box holding a NUL
// throws from typed().
QString FormKit::text(const QString &name) const
{
    QWidget *w = control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return typed(name, e->text().trimmed());
    if (auto *c = qobject_cast<QComboBox *>(w))
        return typed(name, c->currentText().trimmed());
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return typed(name, m->toPlainText().trimmed());
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text().trimmed();
    if (auto *b = qobject_cast<QCheckBox *>(w))
        return b->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    return QString();
}

namespace {

// Whether a number fits the field's column: digits before the point within
// precision - scale.
bool fitsColumn(const Field &f, const Decimal &d)
{
    // Without a precision there is no column to measure against.
    if (f.precision <= 0)
        return true;
    const int whole = f.precision - qMax(0, f.scale);
    const QString digits = d.abs().toFixed(0);
    // Precision 5 and scale 2 leave three digits, so 123 fits and 1234 does not. Where precision
    // equals scale no digit is left, yet the lone 0 of 0.25 is let through.
    return digits.size() <= whole || (whole == 0 && digits == QLatin1String("0"));
}

} // namespace

// An empty box gives no value, so that it can be told from a zero. Text that is no number, or too
// large for the column, throws a Refusal. The validator does not make this check needless: its
// pattern accepts a lone "-", and text set by the program goes past it.
std::optional<Decimal> FormKit::number(const QString &name) const
{
    const QString t = text(name);
    if (t.isEmpty())
        return std::nullopt;
    const auto d = Decimal::parse(t);
    const Field f = m_fields.value(name);
    if (!d || !fitsColumn(f, *d))
        throw Refusal(invalidNumberText(plainCaption(f.caption)), name);
    return d;
}

// Rewrites a number with the field's own count of places once its box is left: with places 2, "5"
// becomes "5.00". Text that cannot be read, or does not fit the column, stays as typed, and
// number() refuses it when it is asked for.
void FormKit::showPlaces(const QString &name)
{
    const Field f = m_fields.value(name);
    auto *e = qobject_cast<QLineEdit *>(control(name));
    if (f.kind != Field::Kind::Number || f.places < 0 || !e)
        return;
    const auto d = Decimal::parse(e->text().trimmed());
    if (!d || !fitsColumn(f, *d))
        return;
    // Even with equal text setText would move the cursor and clear the undo history, so it is
    // called only for a difference.
    if (const QString shown = d->toFixed(f.places); shown != e->text())
        e->setText(shown);
}

// The fallback stands for an empty box only; a number that cannot be read is still refused.
Decimal FormKit::numberOr(const QString &name, const Decimal &empty) const { return number(name).value_or(empty); }

// An empty box gives a null date, and text that cannot be read throws a Refusal, so a caller that
// needs a date has to test for null itself.
QDate FormKit::date(const QString &name) const
{
    const QString t = text(name);
    if (t.isEmpty())
        return QDate();
    const auto d = DateText::parse(t);
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), name);
    return *d;
}

bool FormKit::checked(const QString &name) const
{
    auto *b = qobject_cast<QCheckBox *>(control(name));
    return b && b->isChecked();
}

// Fills a control by its type, and does nothing when no control has the name. For line edits,
// combos and check boxes the signals that raise m_dirty are not emitted by this.
void FormKit::setText(const QString &name, const QString &value)
{
    QWidget *w = control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(value);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // A matching item is selected, so that the index agrees with the text. Failing that, an
        // editable combo shows the value as typed text, and an empty value in a List clears the
        // choice.
        const int i = c->findText(value);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(value);
        else if (!value.isEmpty()) {
            // A stored value missing from the list is shown as it is, never
            // replaced by another item.
            c->addItem(value);
            c->setCurrentIndex(c->count() - 1);
        } else
            c->setCurrentIndex(-1);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(value);
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        l->setText(value);
    } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
        // "Y" is what text() returns for a ticked box, so the two agree; anything but "Y" or "1"
        // clears the tick.
        b->setChecked(value == QLatin1String("Y") || value == QLatin1String("1"));
    }
}

// No value empties the box and does not show a zero, which number() reads back as no value.
void FormKit::setNumber(const QString &name, const std::optional<Decimal> &value, int places)
{
    setText(name, value ? value->toFixed(places) : QString());
}

void FormKit::setDate(const QString &name, const QDate &value) { setText(name, DateText::format(value)); }

void FormKit::setChecked(const QString &name, bool on)
{
    if (auto *b = qobject_cast<QCheckBox *>(control(name)))
        b->setChecked(on);
}

void FormKit::setItems(const QString &name, const QStringList &items)
{
    auto *c = qobject_cast<QComboBox *>(control(name));
    if (!c)
        return;
    // Read before clear(), which takes the items and the current choice away, so that the box can
    // show the same text again afterwards.
    const QString keep = c->currentText();
    c->clear();
    c->addItems(items);
    const int i = c->findText(keep);
    if (i >= 0)
        c->setCurrentIndex(i);
    else if (c->isEditable())
        c->setEditText(keep);
}

void FormKit::setEnabled(const QString &name, bool on)
{
    if (QWidget *w = control(name))
        w->setEnabled(on);
}

// Asks the fields that have an item source for their items again, for lists that have changed
// since the fields were made.
void FormKit::fillLists()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it->itemSource)
            setItems(it.key(), it->itemSource());
}

// Empties the fields declared through field(); the status label and the form's own widgets keep
// what they show. A List goes back to its first item, or to no choice when it has none.
void FormKit::clear()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QWidget *w = control(it.key());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->isEditable() ? c->setEditText(QString()) : c->setCurrentIndex(c->count() ? 0 : -1);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->clear();
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            b->setChecked(false);
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->clear();
    }
    // Stays last, because clearing a memo that has the focus raises m_dirty on the way.
    m_dirty = false;
}

// Reads the fields that have a key into a map from key to text, the counterpart of setValues. Line
// edits and combos are given untrimmed, while the other controls go through text() and are
// trimmed. A NUL in a box throws here too.
QMap<QString, QString> FormKit::values() const
{
    QMap<QString, QString> v;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        QWidget *w = control(it.value());
        if (auto *c = qobject_cast<QComboBox *>(w))
            v.insert(it.key(), typed(it.value(), !c->isEditable() && c->currentIndex() < 0 ? QString() : c->currentText()));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            v.insert(it.key(), typed(it.value(), e->text())); // as typed: a rule decides what blanks mean
        else
            v.insert(it.key(), text(it.value()));
    }
    return v;
}

void FormKit::setValues(const QMap<QString, QString> &values)
{
    // The earlier value is put back, not plain false, so that a call made inside another does not
    // end the outer one's filling.
    const bool filling = m_filling;
    m_filling = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString name = m_keys.value(it.key());
        // A key that belongs to no field is passed over, so the map may hold more than the form
        // shows.
        if (!name.isEmpty())
            setText(name, it.value());
    }
    m_filling = filling;
}

QString FormKit::nameOf(const QString &keyOrName) const
{
    // A key wins over a control name of the same spelling; when neither is known the result is
    // empty, which focus() takes as nothing to do.
    if (m_keys.contains(keyOrName))
        return m_keys.value(keyOrName);
    return control(keyOrName) ? keyOrName : QString();
}

QString FormKit::caption(const QString &name) const { return plainCaption(m_fields.value(name).caption); }

// Applies a rule's outcome to the governed fields, or to all fields in declared order when
// governed is empty. Each one is enabled unless it is in disabled. A field declared read-only is
// left alone, so that a rule cannot open it. A hidden field loses its caption label too; a name
// not in hidden has its visibility left as it was.
void FormKit::lock(const QSet<QString> &disabled, const QSet<QString> &hidden, const QStringList &governed)
{
    for (const QString &name : governed.isEmpty() ? m_order : governed) {
        QWidget *w = control(name);
        const Field &f = m_fields[name];
        if (!w || f.readOnly)
            continue;
        w->setEnabled(!disabled.contains(name));
        if (hidden.contains(name)) {
            w->setVisible(false);
            if (auto *l = m_form->findChild<QLabel *>(QStringLiteral("lbl") + name))
                l->setVisible(false);
        }
    }
}

void FormKit::exit() { escape(); }

// --- behaviour ----------------------------------------------------------------

void FormKit::refuse(const Refusal &r)
{
    // The window may close while the operator reads the message: its boxes
    // are not touched then.
    const QPointer<QWidget> form(m_form);
    r.show();
    if (form && !IsPutAway(*form))
        focus(r.field(), true);
}

void FormKit::focus(const QString &name) { focus(name, false); }

// Takes a key or a control name and does nothing when neither is known. With refused set,
// FocusRefusedBox moves the focus instead of a plain setFocus.
void FormKit::focus(const QString &name, bool refused)
{
    if (name.isEmpty())
        return;
    QWidget *w = control(nameOf(name));
    if (!w)
        return;
    // The page comes to the front first, since a box on a hidden page does not get the keyboard
    // until it is shown.
    if (m_tabs) {
        for (const auto &p : std::as_const(m_pages))
            if (p.second->isAncestorOf(w))
                m_tabs->setCurrentWidget(p.second);
    }
    if (refused)
        FocusRefusedBox(w);
    else
        w->setFocus(Qt::OtherFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
}

bool FormKit::anyPopupOpen() const
{
    if (QApplication::activePopupWidget())
        return true;
    for (auto *c : m_form->findChildren<QComboBox *>())
        if (c->view() && c->view()->isVisible())
            return true;
    return false;
}

void FormKit::escape()
{
    // While a list or menu is open, Esc is meant for it and not for the form.
    if (anyPopupOpen())
        return;
    m_form->close(); // the close asks, whatever way out it came from
}

// Sees the events of the form, its fields and its buttons before they do. Returning true ends an
// event here, as for a refused close or a handled key; false passes it on to the widget.
bool FormKit::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Close:
        // Every way out (Esc, an Exit button or menu item, the frame's close
        // button, a form's own close()) comes here: one question for them all.
        // A dialog's OK or Cancel closes it without this event.
        if (watched == m_form && isWaiting()) {
            // A yes only sets m_closeAfterRun, so this close is refused whatever the answer.
            askToStopWait(QStringLiteral("%1 is waiting: %2.\nStop its run and close the window? Yes: nothing of the run is posted "
                                         "and the window closes. No: the run goes on waiting.")
                              .arg(m_form->windowTitle(), m_waitingFor),
                          [this] { m_closeAfterRun = true; });
            event->ignore();
            return true;
        }
        if (watched == m_form && isWorking()) {
            askToStopWait(QStringLiteral("%1 is running%2.\nStop its run and close the window? Yes: what the run has not finished "
                                         "is undone and the window closes. No: the run goes on.")
                              .arg(m_form->windowTitle(), m_workingOn.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_workingOn)),
                          [this] { m_closeAfterRun = true; });
            event->ignore();
            return true;
        }
        // Reached only when no run is waiting or working, so the operator is not asked about
        // unsaved work in the middle of one.
        if (watched == m_form && closeRefused()) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        followButton(watched);
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            escape();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && w && w != m_form) {
            if (auto *b = qobject_cast<QPushButton *>(w)) {
                b->click();
                return true;
            }
            if (qobject_cast<QPlainTextEdit *>(w) && (k->modifiers() & Qt::ControlModifier))
                return false; // Ctrl+Enter breaks the line in a memo
            QWidget *box = w;
            // Enter in the edit of a combo counts as Enter in the combo, whose name the handlers
            // are registered under. While its list is open the key goes through, to choose the
            // item.
            if (auto *c = qobject_cast<QComboBox *>(w->parentWidget())) {
                if (c->view() && c->view()->isVisible())
                    return false;
                box = c;
            }
            if (const auto enter = m_enter.find(box->objectName()); enter != m_enter.end()) {
                const auto handler = enter.value(); // the handler may close the form
                guarded(handler);
                return true;
            }
            EnterToTab(k->key(), box);
            return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        QWidget *box = w;
        if (auto *c = qobject_cast<QComboBox *>(w ? w->parentWidget() : nullptr))
            box = c;
        if (!box || !m_fields.contains(box->objectName()))
            break;
        // What the box held on entry; FocusOut compares with it to tell whether anything changed.
        m_textOnEntry.insert(box, text(box->objectName()));
        if (auto *e = qobject_cast<QLineEdit *>(watched)) {
            auto reason = static_cast<QFocusEvent *>(event)->reason();
            // The selection waits for the event loop, because a mouse press that brought the focus
            // has yet to place the cursor and would undo it. Returning to the window or closing a
            // popup is not listed, so the cursor then stays where it was.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason
                || reason == Qt::ShortcutFocusReason || reason == Qt::MouseFocusReason)
                QTimer::singleShot(0, e, [e] { e->selectAll(); });
        }
        break;
    }
    case QEvent::FocusOut: {
        // A box left while a run waits (for a way out of the window) starts
        // nothing: it would reach the run's open transaction.
        if (WaitGate::active())
            break;
        QWidget *box = w;
        if (auto *c = qobject_cast<QComboBox *>(w ? w->parentWidget() : nullptr))
            box = c;
        // box differs from watched when the event comes from a combo's inner edit; only the
        // combo's own event counts, so one leaving is not handled twice.
        if (!box || box != watched || !m_fields.contains(box->objectName()))
            break;
        // Switching windows, opening a drop-down, a refusal taking the focus
        // to its box or the window closing is not leaving the box.
        if (!IsLeavingTheBox(*static_cast<QFocusEvent *>(event), *box))
            break;
        // A box left without its entry seen (focus set by the program) counts as changed.
        const bool seen = m_textOnEntry.contains(box);
        // Taken out of the map, so that leaving again without a new entry counts as unseen.
        const QString before = m_textOnEntry.take(box);
        const QString name = box->objectName();
        // The box tidies its text before the form's handler reads it; a date
        // it cannot read is the box's to refuse, and nothing follows from it.
        if (auto *d = qobject_cast<DateBox *>(box); d && !d->normalise())
            break;
        // The handler may close the form, and the kit with it.
        const QPointer<FormKit> self(this);
        const QPointer<QWidget> alive(box);
        bool taken = true;
        // A box entered with "10" and left with "10" runs nothing unless it was registered with
        // Leave::Always; left with "12", it runs its handler.
        if (m_leave.contains(name) && (!seen || m_leaveAlways.contains(name) || text(name) != before))
            taken = guarded(m_leave.value(name));
        // The places are filled in after the handler, which thus reads the number as typed, and
        // only when guarded() returned true.
        if (taken && self && alive)
            showPlaces(name);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kovra::ui
