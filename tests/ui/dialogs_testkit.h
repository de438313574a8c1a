#pragma once

// Helpers of the start-up dialog tests: a registry on a fresh data folder
// with the demo account set, a recorder of messages and questions, and a
// driver that answers modal dialogs as they appear.

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "common/testenv.h"
#include "db/connection.h"
#include "db/showmsg.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zg::test {

/// Messages and yes/no questions, with the answer the test wants.
struct Conversation
{
    struct Msg
    {
        QString text;
        MsgKind kind;
        QString caption;
    };
    QList<Msg> messages;
    QStringList questions;
    bool answer = true;

    Conversation()
    {
        setMsgSink([this](const QString &t, MsgKind k, const QString &c) { messages.append({t, k, c}); });
        setConfirmSink([this](const QString &t, const QString &) {
            questions << t;
            return answer;
        });
    }
    ~Conversation()
    {
        setMsgSink({});
        setConfirmSink({});
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Msg &m : messages)
            out << m.text;
        return out;
    }
};

/// Acts on modal dialogs in the order they are expected, identified by
/// object name. A modal dialog nobody expects is recorded and rejected, so
/// a test fails instead of waiting forever.
class ModalDriver
{
public:
    using Action = std::function<void(QDialog *)>;

    ModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void expect(const QString &objectName, Action act) { m_queue.push_back({objectName, std::move(act)}); }
    bool allDone() const { return m_queue.empty(); }
    QStringList seen;       ///< object names of every modal dialog that came up
    QStringList unexpected; ///< those nobody expected

private:
    void poll()
    {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (d == m_last) {
            // The action left the dialog open: close it so the test goes on
            // and reports the failure instead of waiting forever.
            unexpected << d->objectName() + QStringLiteral(" (still open)");
            d->reject();
            return;
        }
        m_last = d;
        seen << d->objectName();
        if (!m_queue.empty() && m_queue.front().first == d->objectName()) {
            Action act = std::move(m_queue.front().second);
            m_queue.pop_front();
            act(d);
            return;
        }
        unexpected << d->objectName();
        d->reject();
    }

    QTimer m_timer;
    QPointer<QDialog> m_last;
    std::deque<std::pair<QString, Action>> m_queue;
};

inline void click(QWidget *parent, const char *buttonName)
{
    auto *b = parent->findChild<QPushButton *>(QLatin1String(buttonName));
    ASSERT_NE(b, nullptr) << buttonName;
    QTest::mouseClick(b, Qt::LeftButton);
}

/// A fresh SQLite data folder with the registry and the demo account set,
/// the shared connection on msdb, an empty application context and a
/// recorder of messages.
class DialogsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>(Backend::Sqlite);
        QString err;
        ASSERT_TRUE(conn.open(server->settings(), QStringLiteral("msdb"), &err)) << err.toStdString();
        registry = std::make_unique<app::AccountRegistry>(server->settings());
        ASSERT_TRUE(app::EnsureDemoAccountSet(conn, *registry));
        appContext() = AppContext{};
    }
    void TearDown() override
    {
        registry.reset();
        conn.close();
        appContext() = AppContext{};
    }

    /// Opens the registered account set `dbName` on the shared connection as
    /// the chooser does.
    void openAccountSet(const QString &dbName)
    {
        const auto row = registry->byDbName(dbName);
        ASSERT_TRUE(row.has_value()) << dbName.toStdString();
        ASSERT_TRUE(conn.use(dbName));
        ASSERT_TRUE(app::LoadAccountOptions(conn, *registry, row->accSetId, appContext()));
    }

    /// Adds an operator (empty password) to account database `dbName`.
    void addOperator(const QString &dbName, int id, const QString &code, const QString &name, bool manager)
    {
        db::Connection c;
        ASSERT_TRUE(c.open(server->settings(), dbName));
        // Replaces the seeded operator when the id or code is the same.
        c.exec(QStringLiteral("DELETE FROM B_Operator WHERE OperatorId = :i OR Code = :c"),
               {{QStringLiteral("i"), id}, {QStringLiteral("c"), code}});
        c.exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (:i, :c, :n, :m)"),
               {{QStringLiteral("i"), id},
                {QStringLiteral("c"), code},
                {QStringLiteral("n"), name},
                {QStringLiteral("m"), manager ? 1 : 0}});
    }

    std::unique_ptr<TestServer> server;
    db::Connection conn;
    std::unique_ptr<app::AccountRegistry> registry;
    Conversation talk;
};

} // namespace zg::test
