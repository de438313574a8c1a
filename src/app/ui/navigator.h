#pragma once

#include "app/menudata.h"

#include <QList>
#include <QWidget>
#include <functional>

class QAction;
class QStackedWidget;

namespace zg::app {

/// The picture navigator of the main window: a bar of labels on the left
/// ("进货管理" ... "系统维护", "退出系统") and one page per label on the
/// right, with picture buttons and text links that run menu entries.
///
/// Pointing at a label turns it red with the hand cursor and leaving gives
/// back its colour; a click brings its page to the front and marks it blue
/// (the label clicked before turns black). Links are red while pointed at.
/// Labels and links are reached with Tab too (underlined while focused) and
/// clicked with Enter or Space. The first page is in front at the start.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    /// The menu entry a button or link runs: (menu title, entry caption).
    using EntryLookup = std::function<QAction *(const QString &menu, const QString &caption)>;

    /// Builds the pages. Every button and link must name an entry that
    /// `lookup` finds (the menu file's check makes sure); `quit` runs for
    /// "退出系统".
    Navigator(const QList<NavPage> &pages, const EntryLookup &lookup, std::function<void()> quit,
              QWidget *parent = nullptr);

    /// Brings a page to the front and marks its label.
    void selectPage(int index);
    int currentPage() const;

private:
    class Label;
    static Label *boldLabel(Label *l);
    QWidget *buildPage(const NavPage &def, int index, const EntryLookup &lookup);

    QStackedWidget *m_pages = nullptr;
    QList<Label *> m_labels;
    int m_last = -1;
};

} // namespace zg::app
