#pragma once

#include "framework/reportsources.h"
#include "framework/rights.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <functional>

class QPushButton;

namespace zg::db {
class Connection;
}

namespace zg::framework {

class DbGrid;

/// Base of every window: date formats, icon, key preview, the font of the
/// program. Module forms and dialogs are QDialogs shown modally by their
/// opener; the main window is the one exception (a QMainWindow).
class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);
};

/// The equipment of every module form: the standard actions with their
/// captions, hints and shortcuts, keyboard navigation, the module's caption
/// and rights from the dictionary, the system log on show and close, the
/// print menu.
///
/// Life of a form: the opener creates it, calls SetConnection, sets any
/// properties and calls exec(). On show, InitView() runs (module name,
/// rights, caption; derived forms override it, call the base first and stop
/// when RightsRefused() is set), then "进入" + module name is logged. On close
/// "正常退出" + module name is logged. Without the module's base right the
/// form shows "您没有授权使用该功能！ " and closes itself once the current
/// event has finished.
class TfrmCommonBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCommonBase(QWidget *parent = nullptr);
    ~TfrmCommonBase() override;

    void SetConnection(db::Connection *c) { m_conn = c; }
    db::Connection *connection() const { return m_conn; }

    QString ModuleCode() const { return m_moduleCode; }
    void setModuleCode(const QString &code) { m_moduleCode = code; }
    QString ViewId() const { return m_viewId; }
    void setViewId(const QString &id) { m_viewId = id; }
    QString ModuleName() const { return m_moduleName; }
    bool RightsRefused() const { return m_rightsRefused; }

    /// The standard action by its name ("acNew", "acSave", ...), or nullptr.
    QAction *action(const QString &name) const { return m_actions.value(name); }
    /// Enables or disables a standard action; a disabled action's tool tip
    /// (and that of its buttons) says why it cannot act, and so does a
    /// message when its shortcut is pressed; an enabled one shows its hint
    /// again.
    void setActionState(const QString &name, bool enabled, const QString &whyNot);
    /// 1 when the operator was granted the rights-controlled action, else 0
    /// (the tag the bill forms respect when they enable actions later).
    int actionTag(const QString &name) const;

    /// `S_Module.ModuleName` of ModuleCode, empty when none.
    QString GetModuleName() const;
    /// Fills a print menu from the module's templates: one item per
    /// template named "R<RptId>", a separator, and "设计报表..." named "New".
    void BuildPrintMenu(QMenu *menu);
    /// Prints with the template a print-menu item names ("R" + RptId, or
    /// "Std" for the built-in standard template), or opens the template
    /// manager for "New", through the print handler the program registered
    /// (setPrintHandler). Without one it says that printing is not there.
    virtual void PrintTemplate(QAction *item);
    /// What the form's templates print: reportSources() with the variables
    /// of SetReportVariables().
    ReportSources printData();
    /// The form's built-in "标准样式" (template bytes) for a module that has
    /// no stored template; empty: none.
    virtual QByteArray standardTemplate() { return {}; }

    /// True for a system manager or when the operator holds any right in the
    /// module or pseudo-module.
    bool HasModuleRight(const QString &moduleCode) const;
    /// Appends to the system log with the current operator.
    void WriteLog(const QString &text) const;

    /// Rebuilds the grid's columns from the view's field list.
    void BuildGridColumns(DbGrid *grid, const QString &viewId);
    /// Stores the grid's current columns (order, widths, visibility, captions)
    /// as the view's field list, for every operator of the account set.
    void SaveGridLayout(DbGrid *grid, const QString &viewId);
    /// Opens the column chooser for the grid.
    void ChooseColumns(DbGrid *grid);

    /// The name the form's window size is remembered under: the class and
    /// the module code, so that one dialog class serving several modules
    /// keeps a size per module.
    virtual QString windowSizeKey() const;

protected:
    /// Module name, rights, caption. Derived forms set ModuleCode/ViewId
    /// before calling it and stop loading when RightsRefused() is set.
    virtual void InitView();
    /// Enables the rights-controlled actions the operator was granted.
    virtual void ApplyRights();
    /// Handler of the print-menu items: prints through PrintTemplate. Lists
    /// and bills check first that there is something to print.
    virtual void PrintMenuClick(QAction *item);
    /// The form's rows and data sets for its templates; none here.
    virtual ReportSources reportSources() { return {}; }
    /// Sets the report variables before a template runs; none here.
    virtual void SetReportVariables(ReportSources &) {}
    /// The size the form opens with on a screen whose available area is
    /// `available`, unless a size was remembered for it: the size the form
    /// was given in its constructor, otherwise its size hint. Lists and
    /// edit dialogs size themselves for the screen.
    virtual QSize preferredWindowSize(const QRect &available);

    /// Whether opening and closing the form is written to the system log
    /// ("进入…", "正常退出…"). A window that works for another form's module
    /// (the template manager of a bill's print menu) turns it off, so the
    /// log shows the module entered once.
    void setVisitsLogged(bool logged) { m_visitsLogged = logged; }

    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void createActions();
    bool navigate(QWidget *focus, QKeyEvent *e);
    /// Gives the form its remembered or preferred size on its screen and
    /// puts it over its opener, inside the screen.
    void applyWindowSize();

    db::Connection *m_conn = nullptr;
    QString m_moduleCode;
    QString m_viewId;
    QString m_moduleName;
    bool m_rightsRefused = false;
    bool m_shown = false;
    bool m_closeLogged = false;
    bool m_visitsLogged = true;
    QHash<QString, QAction *> m_actions;
    QHash<QString, int> m_tags;
};

/// What runs a print-menu item of a form: installed once at start-up by the
/// printing forms (the framework itself knows no templates).
using PrintHandler = std::function<void(TfrmCommonBase &form, QAction *item)>;
void setPrintHandler(PrintHandler handler);

/// A push button that runs `action` (none: a plain button) and follows its
/// enabled state and tool tip, so that a disabled button tells why.
QPushButton *actionButton(QWidget *parent, const QString &name, const QString &text, QAction *action);

/// A dialog of the framework (selection, condition, edit dialogs, logins).
class TfrmDialogBase : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmDialogBase(QWidget *parent = nullptr);
};

} // namespace zg::framework
