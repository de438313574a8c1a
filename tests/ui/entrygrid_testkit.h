#pragma once
// Driving an entry grid as the operator does: a cell made current, text
// typed on the grid (the first key opens the cell's editor), Enter.
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zg::test {

inline QModelIndex cellOf(const framework::DbGrid *g, int row, const char *field)
{
    return g->model()->index(row, g->fieldColumn(QString::fromUtf8(field)));
}

/// The text a cell shows.
inline QString cellText(const framework::DbGrid *g, int row, const char *field)
{
    return cellOf(g, row, field).data().toString();
}

/// The editor open on a cell, or none.
inline QLineEdit *cellEditor(const framework::DbGrid *g, int row, const char *field)
{
    return qobject_cast<QLineEdit *>(g->indexWidget(cellOf(g, row, field)));
}

/// Makes a cell current and types `text` (Latin-1) on the grid: the first
/// key opens the editor, the rest go to it; then Enter when asked and the
/// queued commit of the editor is let run.
inline void typeInCell(framework::DbGrid *g, int row, const char *field, const QString &text, bool enter = true)
{
    g->setFocus();
    g->setCurrentIndex(cellOf(g, row, field));
    QTest::keyClick(g, text.at(0).toLatin1());
    QLineEdit *e = cellEditor(g, row, field);
    ASSERT_NE(e, nullptr) << "no editor opened on " << field;
    QTest::keyClicks(e, text.mid(1));
    if (enter)
        QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace zg::test
