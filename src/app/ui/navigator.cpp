/*
 * Builds the start page: a fixed-width bar of bold clickable labels on the left, a stack with one
 * page per NavPage on the right, and a quit label at the bottom of the bar. Each bar label calls
 * selectPage with its own index, which colours that label blue, turns the previous one back to
 * black and shows the page at the same stack index. Page buttons and text links look up their menu
 * entries once while the page is built and then trigger those QActions directly, so the navigator
 * runs the same actions as the menu.
 */
#include "navigator.h"

#include "app/ui/glyphs.h"

#include <QAction>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::app {

namespace {

void setTextColour(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

} // namespace

/// A label of the navigation bar or a text link of a page: red with the
/// hand cursor while pointed at and back to its remembered colour when left;
/// a click, or Enter or Space while it has the focus, runs `onClick`.
class Navigator::Label : public QLabel
{
public:
    // The label starts black and takes the focus only by Tab, so a mouse click does not leave it
    // focused.
    Label(const QString &text, std::function<void()> click, QWidget *parent)
        : QLabel(text, parent), m_onClick(std::move(click))
    {
        setTextColour(this, Qt::black);
        setFocusPolicy(Qt::TabFocus);
    }
    /// Colours the label and remembers the colour for when the pointer leaves.
    void mark(const QColor &c)
    {
        setTextColour(this, c);
        m_remembered = c;
    }

protected:
    void enterEvent(QEnterEvent *) override
    {
        // The current colour is saved before turning red, so the blue that selectPage set comes
        // back when the pointer leaves.
        m_remembered = palette().color(QPalette::WindowText);
        setTextColour(this, Qt::red);
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent *) override
    {
        setTextColour(this, m_remembered);
        unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLabel::mouseReleaseEvent(e);
        // The click counts only if the button is released inside the label; dragging out before
        // the release cancels it.
        if (rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Enter, Return or Space without modifiers clicks; every other key, and these keys with
        // modifiers, go to QLabel.
        const bool click = e->modifiers() == Qt::NoModifier &&
                           (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
        if (click && m_onClick)
            m_onClick();
        else
            QLabel::keyPressEvent(e);
    }
    // Focused by Tab it is underlined, as a link under the pointer is red.
    void focusInEvent(QFocusEvent *e) override
    {
        QLabel::focusInEvent(e);
        underline(true);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLabel::focusOutEvent(e);
        underline(false);
    }

private:
    void underline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }

    std::function<void()> m_onClick;
    QColor m_remembered = Qt::black;
};

/// The look of the navigation bar's labels: centred, bold, a point larger.
Navigator::Label *Navigator::boldLabel(Label *l)
{
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(30);
    QFont f = l->font();
    f.setBold(true);
    // One point is added to whatever size the label's font already has.
    f.setPointSizeF(f.pointSizeF() + 1);
    l->setFont(f);
    return l;
}

Navigator::Navigator(const QList<NavPage> &pages, const EntryLookup &lookup, std::function<void()> quit,
                     QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlNavigator"));
    // The bar keeps a fixed width of 132 and paints its own background in the fixed light colour
    // set below.
    bar->setFixedWidth(132);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, QColor(0xe4, 0xec, 0xf5));
    bar->setPalette(barPal);
    auto *barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 16, 6, 16);
    barLayout->setSpacing(10);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcNavigator"));

    for (int i = 0; i < pages.size(); ++i) {
        // Each label captures its own index i, which is also the index of its page in m_pages,
        // because labels and pages are added in the same loop.
        auto *label = boldLabel(new Label(pages[i].title, [this, i] { selectPage(i); }, bar));
        label->setObjectName(QStringLiteral("lblNav%1").arg(i));
        barLayout->addWidget(label);
        m_labels << label;
        m_pages->addWidget(buildPage(pages[i], i, lookup));
    }
    // The stretch pushes the quit label to the bottom of the bar.
    barLayout->addStretch(1);
    auto *quitLabel = boldLabel(new Label(QStringLiteral("退出系统"), std::move(quit), bar));
    quitLabel->setObjectName(QStringLiteral("lblQuit"));
    barLayout->addWidget(quitLabel);

    // Qt lists no installed input methods and cannot hand one to a widget:
    // the platform's input-method framework switches them for the user. So
    // there is no input-method list here, and ImeName stays empty.

    row->addWidget(bar);
    row->addWidget(m_pages, 1);
    // selectPage indexes m_labels directly, so it is only called when at least one page exists.
    if (!m_labels.isEmpty())
        selectPage(0);
}

QWidget *Navigator::buildPage(const NavPage &def, int index, const EntryLookup &lookup)
{
    const QColor tint(def.tint);
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("page%1").arg(index));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(28, 20, 28, 20);
    pageLayout->setSpacing(18);
    auto *heading = new QLabel(def.title, page);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() + 5);
    hf.setBold(true);
    heading->setFont(hf);
    setTextColour(heading, tint);
    pageLayout->addWidget(heading);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    for (const NavButton &b : def.buttons) {
        // Each button needs an entry that the lookup finds; Q_ASSERT checks this only in debug
        // builds.
        QAction *entry = lookup(def.menu, b.entry);
        Q_ASSERT(entry);
        auto *btn = new QToolButton(page);
        btn->setText(b.entry);
        btn->setIcon(drawGlyph(b.glyph, tint));
        btn->setIconSize(QSize(48, 48));
        btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        btn->setAutoRaise(true);
        btn->setMinimumWidth(92);
        // The button triggers the menu's own QAction rather than running a copy of its handler.
        connect(btn, &QToolButton::clicked, entry, &QAction::trigger);
        buttons->addWidget(btn);
    }
    buttons->addStretch(1);
    pageLayout->addLayout(buttons);

    if (!def.links.isEmpty()) {
        auto *links = new QGridLayout;
        links->setHorizontalSpacing(40);
        links->setVerticalSpacing(10);
        int n = 0;
        for (const NavLink &l : def.links) {
            QAction *entry = lookup(def.menu, l.entry);
            Q_ASSERT(entry);
            // Links fill a grid two columns wide, row by row: the fifth link (n = 4) goes to row
            // 2, column 0.
            links->addWidget(new Label(l.text, [entry] { entry->trigger(); }, page), n / 2, n % 2);
            ++n;
        }
        // The stretch on the empty third column keeps both link columns packed to the left.
        links->setColumnStretch(2, 1);
        pageLayout->addLayout(links);
    }
    pageLayout->addStretch(1);
    return page;
}

void Navigator::selectPage(int index)
{
    // The previously selected label goes back to black; reselecting the same page skips this step.
    if (m_last >= 0 && m_last != index)
        m_labels[m_last]->mark(Qt::black);
    // mark also stores the colour, so hovering over the selected label and leaving it restores
    // blue.
    m_labels[index]->mark(Qt::blue);
    m_last = index;
    m_pages->setCurrentIndex(index);
}

int Navigator::currentPage() const
{
    // The current index of the stack, which is also the index of the label marked blue.
    return m_pages->currentIndex();
}

} // namespace zg::app
