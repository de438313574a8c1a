#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;

namespace zg::framework {

/// A date field: the date typed as YYYY-MM-DD, or chosen in a calendar that
/// drops down from the button at the field's right end or with Alt+Down.
/// The calendar opens on the field's date, or on the working date when the
/// field holds none; Enter, a click or a double click takes the day, Esc or
/// a click outside leaves the field as it was. A chosen day replaces the
/// first ten characters and keeps what follows (the time of a date-time
/// field with an input mask such as "0000-00-00 00:00"); the change is
/// reported as textEdited, as typing would be. A read-only field offers no
/// calendar.
class DateLineEdit : public QLineEdit
{
public:
    explicit DateLineEdit(QWidget *parent = nullptr);

    /// Read-only, and the calendar's button hidden.
    void setReadOnlyField(bool on);
    /// Drops the calendar down (nothing on a read-only field).
    void showCalendar();
    /// The date the field holds, invalid when none.
    QDate date() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void choose(const QDate &d);
    QAction *m_pick;
};

} // namespace zg::framework
