/*
 * Holds the printing messages shown to users as inline functions that return fixed Chinese text;
 * some fill in their arguments through QString::arg.
 */
#pragma once

#include <QString>

/// The messages of printing, kept in one place.
namespace zg::printing::msg {

inline QString damaged(const QString &why)
{
    // The reason is appended after the fixed text, on a new line.
    return QStringLiteral("打印模板已损坏或不是本系统的模板，无法使用。\n原因：") + why;
}
inline QString newerVersion(int v)
{
    // v is the format version number read from the template.
    return QStringLiteral("打印模板的格式版本 %1 比本程序新，请升级程序后再使用。").arg(v);
}
inline QString unknownName(const QString &name, const QString &where)
{
    // arg(where, name) fills %1 with where and %2 with name, so the expression comes before the
    // unknown name in the message.
    return QStringLiteral("打印模板中的表达式 [%1] 用到了未知的字段或变量“%2”，请在报表设计中修改。").arg(where, name);
}
inline QString badExpression(const QString &expr, const QString &why)
{
    return QStringLiteral("打印模板中的表达式 [%1] 写法有误：%2").arg(expr, why);
}
inline QString templateMissing() { return QStringLiteral("没有找到该打印模板，可能已被其他用户删除。"); }
inline QString protectedTemplate() { return QStringLiteral("报表[标准样式]不允许删除！ "); }
inline QString confirmDelete() { return QStringLiteral("您真的要删除该报表吗？ "); }
inline QString useAsModel(const QString &name) { return QStringLiteral("您要用 [%1] 作为模板吗？").arg(name); }
inline QString nothingToPrint() { return QStringLiteral("没有可打印的数据！ "); }
inline QString standardName() { return QStringLiteral("标准样式"); }
inline QString pdfFailed(const QString &file) { return QStringLiteral("无法写入PDF文件：%1").arg(file); }
inline QString fileReadFailed(const QString &file) { return QStringLiteral("无法读取文件：%1").arg(file); }
inline QString fileWriteFailed(const QString &file) { return QStringLiteral("无法写入文件：%1").arg(file); }

} // namespace zg::printing::msg
