#pragma once

#include <QString>
#include <functional>

namespace zg {

/// Kinds of the program's message box: 1 "提示", 2 "警告", 3 "错误".
enum class MsgKind { Info = 1, Warning = 2, Error = 3 };

/// Where messages to the operator go. The desktop program installs a sink that
/// shows a message box; tests install one that records the texts.
using MsgSink = std::function<void(const QString &text, MsgKind kind, const QString &caption)>;
using ConfirmSink = std::function<bool(const QString &text, const QString &caption)>;

/// Shows a message through the current sink. Without a sink the text goes to
/// stderr, so headless tools still report what happened.
void ShowMsg(const QString &text, MsgKind kind);
/// Same with an explicit caption (the script runner uses an empty caption).
void ShowMsgCaption(const QString &text, MsgKind kind, const QString &caption);
/// Asks a yes/no question; without a sink the answer is "no".
bool ConfirmMsg(const QString &text, const QString &caption = QStringLiteral("提示"));

/// Replaces the sinks; returns the previous ones.
MsgSink setMsgSink(MsgSink sink);
ConfirmSink setConfirmSink(ConfirmSink sink);

/// The standard caption of a kind.
QString captionOf(MsgKind kind);

} // namespace zg
