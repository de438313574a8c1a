/*
 * Routes operator messages and yes/no questions to replaceable callbacks held in function-local
 * statics. ShowMsg adds the kind's standard caption and passes on to ShowMsgCaption, which prints
 * to stderr when no message sink is set; ConfirmMsg answers false without a confirm sink.
 */
#include "showmsg.h"

#include <cstdio>

namespace zg {

namespace {
MsgSink &msgSink()
{
    static MsgSink sink;
    return sink;
}
ConfirmSink &confirmSink()
{
    static ConfirmSink sink;
    return sink;
}
} // namespace

QString captionOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Info: return QStringLiteral("提示");
    case MsgKind::Warning: return QStringLiteral("警告");
    case MsgKind::Error: return QStringLiteral("错误");
    }
    return {};
}

void ShowMsgCaption(const QString &text, MsgKind kind, const QString &caption)
{
    if (msgSink()) {
        msgSink()(text, kind, caption);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void ShowMsg(const QString &text, MsgKind kind)
{
    ShowMsgCaption(text, kind, captionOf(kind));
}

bool ConfirmMsg(const QString &text, const QString &caption)
{
    if (confirmSink())
        return confirmSink()(text, caption);
    return false;
}

MsgSink setMsgSink(MsgSink sink)
{
    // The previous sink is handed back so a caller, such as a test, can put it back afterwards.
    MsgSink old = std::move(msgSink());
    msgSink() = std::move(sink);
    return old;
}

ConfirmSink setConfirmSink(ConfirmSink sink)
{
    ConfirmSink old = std::move(confirmSink());
    confirmSink() = std::move(sink);
    return old;
}

} // namespace zg
