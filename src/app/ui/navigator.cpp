#include "navigator.h"

#include "app/ui/glyphs.h"

#include <QAction>
#include <QEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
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

/// Labels of the navigator are reached with Tab as well: focused they look
/// as when pointed at (underlined), and Enter or Space clicks them.
void takeKeyboard(QLabel *l)
{
    l->setFocusPolicy(Qt::TabFocus);
}

bool isClickKey(const QKeyEvent *e)
{
    return e->modifiers() == Qt::NoModifier &&
           (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
}

void underline(QLabel *l, bool on)
{
    QFont f = l->font();
    f.setUnderline(on);
    l->setFont(f);
}

/// A text link of a navigator page: red with the hand cursor while pointed
/// at, black otherwise; a click runs its command.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, std::function<void()> run, QWidget *parent)
        : QLabel(text, parent), m_run(std::move(run))
    {
        setTextColour(this, Qt::black);
        takeKeyboard(this);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (isClickKey(e))
            m_run();
        else
            QLabel::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QLabel::focusInEvent(e);
        underline(this, true);
        setTextColour(this, Qt::red);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLabel::focusOutEvent(e);
        underline(this, false);
        setTextColour(this, Qt::black);
    }
    void enterEvent(QEnterEvent *) override
    {
        setTextColour(this, Qt::red);
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent *) override
    {
        setTextColour(this, Qt::black);
        unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (rect().contains(e->position().toPoint()))
            m_run();
    }

private:
    std::function<void()> m_run;
};

} // namespace

/// A label of the navigation bar: red with the hand cursor while pointed at,
/// back to its remembered colour when left; a click runs `onClick`.
class Navigator::Label : public QLabel
{
public:
    Label(const QString &text, std::function<void()> click, QWidget *parent)
        : QLabel(text, parent), m_onClick(std::move(click))
    {
        setAlignment(Qt::AlignCenter);
        setMinimumHeight(30);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() + 1);
        setFont(f);
        setTextColour(this, Qt::black);
        takeKeyboard(this);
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
        if (rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (isClickKey(e) && m_onClick)
            m_onClick();
        else
            QLabel::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QLabel::focusInEvent(e);
        underline(this, true);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLabel::focusOutEvent(e);
        underline(this, false);
    }

private:
    std::function<void()> m_onClick;
    QColor m_remembered = Qt::black;
};

Navigator::Navigator(const QList<NavPage> &pages, const EntryLookup &lookup, std::function<void()> quit,
                     QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlNavigator"));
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
        auto *label = new Label(pages[i].title, [this, i] { selectPage(i); }, bar);
        label->setObjectName(QStringLiteral("lblNav%1").arg(i));
        barLayout->addWidget(label);
        m_labels << label;
        m_pages->addWidget(buildPage(pages[i], i, lookup));
    }
    barLayout->addStretch(1);
    auto *quitLabel = new Label(QStringLiteral("退出系统"), std::move(quit), bar);
    quitLabel->setObjectName(QStringLiteral("lblQuit"));
    barLayout->addWidget(quitLabel);

    // Qt lists no installed input methods and cannot hand one to a widget:
    // the platform's input-method framework switches them for the user. So
    // there is no input-method list here, and ImeName stays empty.

    row->addWidget(bar);
    row->addWidget(m_pages, 1);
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
        QAction *entry = lookup(def.menu, b.entry);
        Q_ASSERT(entry);
        auto *btn = new QToolButton(page);
        btn->setText(b.entry);
        btn->setIcon(drawGlyph(b.glyph, tint));
        btn->setIconSize(QSize(48, 48));
        btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        btn->setAutoRaise(true);
        btn->setMinimumWidth(92);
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
            links->addWidget(new LinkLabel(l.text, [entry] { entry->trigger(); }, page), n / 2, n % 2);
            ++n;
        }
        links->setColumnStretch(2, 1);
        pageLayout->addLayout(links);
    }
    pageLayout->addStretch(1);
    return page;
}

void Navigator::selectPage(int index)
{
    if (m_last >= 0 && m_last != index)
        m_labels[m_last]->mark(Qt::black);
    m_labels[index]->mark(Qt::blue);
    m_last = index;
    m_pages->setCurrentIndex(index);
}

int Navigator::currentPage() const
{
    return m_pages->currentIndex();
}

} // namespace zg::app
