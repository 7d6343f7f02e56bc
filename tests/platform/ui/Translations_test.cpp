// Qt's own texts in Chinese: the translations the program loads at start.

#include "platform/ui/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

// Yes and No may carry a shortcut mark: "是(&Y)" loses its & and is cut to its first character,
// "是", so the check holds wherever the mark stands.
TEST(QtTranslations, StandardButtonsSpeakChinese)
{
    std::unique_ptr<QTranslator> t(ui::installQtTranslations(*qApp));
    ASSERT_TRUE(t) << "Qt's translations are not installed (qt6-translations-l10n)";
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(u'&').left(1), QStringLiteral("是"));
        EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(u'&').left(1), QStringLiteral("否"));
    }
    // Taken out before t deletes it, and after the box is gone, so that later tests in this
    // program find the application without it.
    QCoreApplication::removeTranslator(t.get());
}
