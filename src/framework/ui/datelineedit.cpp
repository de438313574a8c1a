/*
 * Gives the date field its calendar button and drop-down calendar. showCalendar builds a
 * CalendarPopup on the field's date, or else on the working date, and places it below the field,
 * or above it near the screen's bottom. A click or an activation in the popup passes the day to
 * choose. choose writes the day over the text's first ten characters and reports the change as
 * textEdited. The popup deletes itself when closed and takes Esc for itself, so the window's
 * Escape shortcut does not fire.
 */
#include "datelineedit.h"

#include "framework/appcontext.h"
#include "framework/messages.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>

namespace zg::framework {

namespace {

/// A small calendar sheet for the date fields' button.
QIcon calendarIcon()
{
    // The pixmap is transparent outside the sheet, with a red band across its top and two rows of
    // dots below it.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x44, 0x55, 0x66));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0xc6, 0x28, 0x28));
    for (int y : {8, 11})
        for (int x : {3, 6, 9, 12})
            p.drawPoint(x, y);
    return QIcon(pm);
}

/// The calendar that drops down under a date field; Esc closes it without
/// a choice, as a click outside does.
class CalendarPopup : public QFrame
{
public:
    CalendarPopup(QWidget *field, const QDate &shown, std::function<void(const QDate &)> chosen)
        : QFrame(field, Qt::Popup)
    {
        setObjectName(QStringLiteral("calPopup"));
        // The popup is freed after each pick or dismissal, so each showCalendar builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calDate"));
        m_calendar->setSelectedDate(shown);
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        // Both signals pass the day and then close the popup: activated comes from Enter or a
        // double click, clicked from a single click.
        auto pick = [this, chosen](const QDate &d) {
            chosen(d);
            close();
        };
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        // Esc belongs to the calendar, not to the dialog's "退出" shortcut.
        for (QWidget *w : findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    // The filter sits on every child because the focused inner widget gets the key first.
    // Accepting Esc's ShortcutOverride keeps the window's Escape shortcut from running. The
    // KeyPress that follows then closes the popup, and any other event goes on to QFrame.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        const bool esc = (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
                         static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape;
        if (!esc)
            return QFrame::eventFilter(o, e);
        if (e->type() == QEvent::KeyPress)
            close();
        e->accept();
        return true;
    }

private:
    QCalendarWidget *m_calendar;
};

} // namespace

DateLineEdit::DateLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // The trailing action is the calendar button, and triggering it opens the popup.
    m_pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_pick->setObjectName(QStringLiteral("acPickDate"));
    m_pick->setToolTip(msg::kPickDate);
    connect(m_pick, &QAction::triggered, this, [this] { showCalendar(); });
}

void DateLineEdit::setReadOnlyField(bool on)
{
    // The button is hidden here, and showCalendar also checks isReadOnly, so Alt+Down does nothing
    // on a read-only field.
    setReadOnly(on);
    m_pick->setVisible(!on);
}

QDate DateLineEdit::date() const
{
    // Only the first ten characters are parsed, so a date-time text still yields its day. Any text
    // not in yyyy-MM-dd form gives an invalid date.
    return QDate::fromString(text().left(10), QStringLiteral("yyyy-MM-dd"));
}

void DateLineEdit::showCalendar()
{
    if (isReadOnly())
        return;
    // With no valid date in the field, the calendar opens on the application's working date, or on
    // today when that is not set.
    QDate shown = date();
    if (!shown.isValid())
        shown = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
    auto *popup = new CalendarPopup(this, shown, [this](const QDate &d) { choose(d); });
    popup->adjustSize();
    // The popup goes below the field by default. If it would pass the screen's usable bottom, it
    // moves above the field's top edge. Its left edge is pulled in so that its right edge stays on
    // screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(qMin(at.x(), area.right() - popup->width()));
    }
    popup->move(at);
    popup->show();
    // The calendar gets focus so that arrow keys and Enter act on it at once.
    popup->calendar()->setFocus();
}

void DateLineEdit::choose(const QDate &d)
{
    // The day replaces the date part; a time after it stays.
    const QString day = d.toString(QStringLiteral("yyyy-MM-dd"));
    // With a text such as "YYYY-MM-DD 08:30", " 08:30" is kept after the new day. A text of ten
    // characters or fewer is replaced whole.
    const QString rest = text().size() > 10 ? text().mid(10) : QString();
    setText(day + rest);
    // setText does not emit textEdited, so it is emitted here for listeners that react only to the
    // operator's edits.
    emit textEdited(text());
    setFocus();
}

void DateLineEdit::keyPressEvent(QKeyEvent *e)
{
    // Alt+Down opens the calendar. Every other key is handled as a normal line-edit key.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace zg::framework
