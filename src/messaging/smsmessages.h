/*
 * Gathers every operator-facing text of the messaging window and its gateway client as inline
 * functions that return fixed Chinese strings, some with a number or a detail filled in. The
 * window also compares some of them back: the list filter matches row statuses against sent() and
 * failed(), and an import error is checked against noPhoneColumn(). Changing the wording therefore
 * also changes what those comparisons match.
 */
#pragma once

#include <QString>

/// The texts the messaging window and its gateway client show.
namespace zg::messaging::smsmsg {

inline QString caption() { return QStringLiteral("短信管理"); }
inline QString connected() { return QStringLiteral("连接服务器成功"); }
inline QString connectFailed() { return QStringLiteral("连接服务器失败"); }
inline QString connectTimedOut() { return QStringLiteral("连接服务器超时"); }
inline QString wrongAccount() { return QStringLiteral("登录失败，帐号有误"); }
inline QString loggedInElsewhere() { return QStringLiteral("登录失败，相同帐号已在别处登录"); }
inline QString notConnectedState() { return QStringLiteral("未连接"); }
inline QString connecting() { return QStringLiteral("正在连接短信服务器…"); }
inline QString remaining(qint64 n)
{
    // A negative count, as remaining() gives -1 when the gateway does not tell, shows the "not
    // obtained" text instead of a number; 0 shows as 0.
    return n < 0 ? QStringLiteral("可用短信数:未取得") : QStringLiteral("可用短信数:%1").arg(n);
}
inline QString cannotConnect() { return QStringLiteral("无法连接到短信服务器！请确认输入的信息正确."); }
inline QString askSend() { return QStringLiteral("是否真的要发送？"); }
inline QString sendCaption() { return QStringLiteral("发送"); }
inline QString badTime() { return QStringLiteral("输入的时间格式错误！"); }
inline QString openFileFailed(const QString &why) { return QStringLiteral("打开文件出错！原因：") + why; }
inline QString noPhoneColumn() { return QStringLiteral("没有找到“电话号码”列"); }
inline QString sent() { return QStringLiteral("成功"); }
inline QString failed() { return QStringLiteral("失败"); }
inline QString emptyMessage() { return QStringLiteral("请输入短信内容！"); }
inline QString emptyList() { return QStringLiteral("接收人列表中没有电话号码！"); }
inline QString askClear() { return QStringLiteral("确定要清空全部接收的短信吗？"); }
inline QString askDelete() { return QStringLiteral("确定要删除当前短信吗？"); }
inline QString readFailed(const QString &why) { return QStringLiteral("读取短信失败！原因：") + why; }
inline QString storeFailed(const QString &why) { return QStringLiteral("保存接收的短信失败！原因：") + why; }
inline QString saveSettingsFailed() { return QStringLiteral("保存设置失败！无法写入连接配置文件。"); }
inline QString received(int n) { return QStringLiteral("收到 %1 条短信").arg(n); }

// The gateway client's reasons.
inline QString timedOut() { return QStringLiteral("连接服务器超时：短信服务器在规定时间内没有应答，请稍后再试或检查网络与代理设置。"); }
inline QString unreachable(const QString &detail)
{
    // The detail is appended in full-width parentheses only when it is non-empty, so an empty
    // detail leaves the base sentence alone.
    return QStringLiteral("无法连接短信服务器，请检查服务器地址、网络与代理设置。") +
           (detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail));
}
inline QString unreadableAnswer() { return QStringLiteral("短信服务器的应答无法识别。"); }
inline QString refused(int status, const QString &said)
{
    // The status number always appears; the gateway's own words follow after a full-width colon
    // only when it said something, e.g. refused(403, {}) ends the sentence with （403）.
    return QStringLiteral("短信服务器拒绝了请求（%1）").arg(status) + (said.isEmpty() ? QString() : QStringLiteral("：") + said);
}
inline QString badServer() { return QStringLiteral("短信服务器地址无效，须为 https 地址。"); }
inline QString socks4Unsupported() { return QStringLiteral("不支持SOCK 4和SOCK 4A代理，请改用SOCK 5或HTTP 1.1。"); }
inline QString notConnected() { return QStringLiteral("尚未连接短信服务器。"); }

} // namespace zg::messaging::smsmsg
