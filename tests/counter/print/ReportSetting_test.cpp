#include "counter/print/uReceiptReports.h"
#include "counter/print/uReportSetting.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The setting form opens the designer as a real modal window; the user
// picks a field, places it, renames a label, sees the preview and saves the
// shop's template.
TEST(ReportSetting, DesignerPlacesAFieldAndSavesTheShopTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    TfrmReportSetting form(folder);
    form.DesignStyle = 4;
    form.show();
    bool designerSeen = false;
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TfrmReportDesigner*>(QApplication::activeModalWidget());
        ASSERT_NE(designer, nullptr);
        designerSeen = true;
        EXPECT_FALSE(designer->lblPreview->pixmap().isNull());
        designer->lstBands->setCurrentRow(0);
        const QList<QTreeWidgetItem*> hits =
            designer->tvFields->findItems(QStringLiteral("sCstName"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(hits.isEmpty());
        designer->tvFields->setCurrentItem(hits.front());
        designer->btnAddField->click();
        const int row = designer->grdElements->rowCount() - 1;
        designer->grdElements->item(row, 2)->setText(QStringLiteral("70")); // y
        // SCREENSHOT_DIR set: the designer with its template, for a person to look at.
        if (const QString shots = qEnvironmentVariable("SCREENSHOT_DIR"); !shots.isEmpty()) {
            designer->grab().save(QDir(shots).filePath(QStringLiteral("report_designer.png")));
            designer->lblPreview->pixmap().save(QDir(shots).filePath(QStringLiteral("report_preview.png")));
        }
        designer->btnSave->click();
        designer->btnClose->click();
    });
    form.btnDesigner->click();
    ASSERT_TRUE(designerSeen);

    reports::Template saved;
    ASSERT_TRUE(reports::LoadTemplate(folder + ReceiptTemplateFileName(), saved));
    const reports::Element& added = saved.bands.front().elements.back();
    EXPECT_EQ(added.type, QStringLiteral("field"));
    EXPECT_EQ(added.pipeline, QStringLiteral("Mast"));
    EXPECT_EQ(added.field, QStringLiteral("sCstName"));
    EXPECT_EQ(added.y, 70);
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
