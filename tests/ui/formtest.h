#pragma once
// Shared pieces of the form tests: typing into edits as the operator does,
// answering modal dialogs, reading grid columns, and a fixture that opens an
// account set with a logged-in system manager and records the questions the
// forms ask.
#include "common/testenv.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/ui/dbgrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace zg::test {

/// Types a text into a line edit as the operator would (Chinese included):
/// the edit gets the focus first.
inline void type(QWidget *w, const QString &text)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->setText(text);
    emit e->textEdited(text);
}

/// The text of a line edit; a marker when the widget is none.
inline QString textOf(QWidget *w)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    return e ? e->text() : QStringLiteral("<no line edit>");
}

/// Clicks a check box or radio button on its indicator (the widget may be
/// much wider than its indicator and text).
inline void clickBox(QWidget *box)
{
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

/// Runs `body` on the next modal dialog of type T once it is open and
/// active (focus moves, such as leaving an edit, need the active window).
template <class T>
void whenModal(std::function<void(T *)> body)
{
    QTimer::singleShot(0, [body] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *d = qobject_cast<T *>(modal);
        ASSERT_NE(d, nullptr) << "no modal dialog of the expected kind: "
                              << (modal ? modal->metaObject()->className() : "none");
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        body(d);
    });
}

/// Makes a window the active one, as it is for the operator (shortcuts and
/// focus need it).
inline void activate(QWidget *w)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

/// The displayed texts of a grid column, top to bottom.
inline QStringList gridColumn(framework::DbGrid *grid, const char *field)
{
    QStringList out;
    const int col = grid->fieldColumn(QString::fromUtf8(field));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, col).data().toString().trimmed();
    return out;
}

/// An account set of its own with the system manager "01" logged in;
/// questions the forms ask are recorded and answered with `answer`.
class FormTest : public BackendTest
{
protected:
    void openAccountSet(const QString &stem)
    {
        m_savedCtx = appContext();
        c = newAccountDatabase(stem);
        c->exec(QStringLiteral("DELETE FROM B_Operator"));
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (1, '01', '系统管理员', 1)"));
        appContext().OperatorCode = QStringLiteral("01");
        appContext().OperatorName = QStringLiteral("系统管理员");
        m_previousConfirm = setConfirmSink([this](const QString &text, const QString &caption) {
            questions << text;
            questionCaptions << caption;
            return answer;
        });
        m_open = true;
    }
    void TearDown() override
    {
        if (m_open) {
            setConfirmSink(m_previousConfirm);
            appContext() = m_savedCtx;
        }
        c.reset();
        BackendTest::TearDown();
    }

    /// Logs an operator of B_Operator in by code.
    void login(const char *code)
    {
        appContext().OperatorCode = QString::fromUtf8(code);
        appContext().OperatorName =
            c->scalar(QStringLiteral("SELECT Name FROM B_Operator WHERE Code = :c"), {{QStringLiteral("c"), QString::fromUtf8(code)}})
                .toString();
    }

    std::unique_ptr<db::Connection> c;
    QStringList questions;
    QStringList questionCaptions;
    bool answer = true;

private:
    AppContext m_savedCtx;
    ConfirmSink m_previousConfirm;
    bool m_open = false;
};

} // namespace zg::test
