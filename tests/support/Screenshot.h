#pragma once
// Screenshot checks of a window, as a clerk would see it on the counter's
// 1366x768 screen: the window fits the screen, every text it shows lies
// inside it with room for its text, and the picture renders. The picture is
// saved as PNG when SCREENSHOT_DIR is set, for a person to look at.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

inline void expectShownWhole(QWidget& w, const char* name)
{
    SCOPED_TRACE(name);
    w.show();
    const QSize screen(1366, 768);
    EXPECT_LE(w.width(), screen.width());
    EXPECT_LE(w.height(), screen.height());
    auto inside = [&](QWidget* child, const QString& text) {
        if (!child->isVisible() || text.isEmpty())
            return;
        const QRect r(child->mapTo(&w, QPoint(0, 0)), child->size());
        EXPECT_TRUE(w.rect().contains(r)) << text.toStdString() << " lies outside its window";
        const int needed = child->fontMetrics().horizontalAdvance(text.section(u'\n', 0, 0).remove(u'&'));
        EXPECT_GE(child->width() + 2, needed) << text.toStdString() << " is cut off";
    };
    for (QLabel* l : w.findChildren<QLabel*>())
        if (!l->wordWrap() && l->textFormat() != Qt::RichText && !l->text().contains(u'<'))
            inside(l, l->text());
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        inside(b, b->text());
    const QPixmap p = w.grab();
    EXPECT_FALSE(p.isNull());
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty())
        p.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

} // namespace testsupport
