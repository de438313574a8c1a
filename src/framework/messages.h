#pragma once

#include <QString>

namespace zg::framework::msg {

// Texts the operator sees from more than one form or area, each under one
// name. Texts of one area stay with that area (masterlistmsg, partnermsg,
// refmsg, ...); those return these where they show the same text.

// Captions of message boxes.
inline const QString kCaptionHint = QStringLiteral("提示");
inline const QString kCaptionError = QStringLiteral("错误");

inline const QString kSaveSucceeded = QStringLiteral("保存数据成功！ ");
/// A failed save; some forms add the reason after it.
inline const QString kSaveFailed = QStringLiteral("保存数据失败！");
/// The same with the trailing blank the account-set and rights forms show.
inline const QString kSaveFailedBlank = QStringLiteral("保存数据失败！ ");
inline const QString kSameCodeExists = QStringLiteral("保存数据失败！已存在相同的代码！");
inline const QString kConfirmDelete = QStringLiteral("你真的要删除该资料吗？");
inline const QString kNothingToExport = QStringLiteral("没有可以导出的数据！");

// Captions of controls several forms show.
inline const QString kSuspended = QStringLiteral("暂停使用");
inline const QString kFilterByCode = QStringLiteral("按代码过滤");
inline const QString kFilterByName = QStringLiteral("按名称过滤");

// Why a button cannot act (tool tips of disabled buttons and the messages
// of buttons pressed too early): no button stays silent.
inline const QString kNoRightForAction = QStringLiteral("您没有该项操作的授权。");
inline const QString kNothingToSave = QStringLiteral("资料没有修改，不需要保存。");
inline const QString kViewOnly = QStringLiteral("查看状态下不能修改资料，请在列表中按“修改(F3)”打开。");
inline const QString kFinishRecordFirst = QStringLiteral("请先保存正在编辑的资料。");
inline const QString kSavedAlready = QStringLiteral("资料已保存。");
inline const QString kChooseTypeFirst = QStringLiteral("请先选择一个类别！");
inline const QString kListNotLoaded = QStringLiteral("列表没有打开，请检查数据字典。");
inline const QString kPickDate = QStringLiteral("选择日期（Alt+↓）");

} // namespace zg::framework::msg
