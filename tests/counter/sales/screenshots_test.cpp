// The pickers and entry dialogs as a clerk sees them: each fits the screen and
// shows its texts whole. Saved as PNG files when SCREENSHOT_DIR is set.

#include "counter/core/uDatabase.h"
#include "counter/sales/uClothesNoInput.h"
#include "counter/sales/uSal_BrandSelect.h"
#include "counter/sales/uSal_ColorSelect.h"
#include "counter/sales/uSal_EffectSelect.h"
#include "counter/sales/uSal_FlawSelect.h"
#include "counter/sales/uSal_PriceSet.h"
#include "counter/sales/uSal_ServicePlus.h"
#include "counter/sales/uSal_ValueSet.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Seeds an SQLite shop with the lists the dialogs read, then opens each picker or entry dialog in
// its own block and passes it here with a picture name. The dialogs get their data through the
// global dmDatabase, so it is set before the first one is built and cleared before the local
// database object goes. Dialogs that need a choice or a limit to look filled get it before the
// picture is taken.
void save(QWidget& w, const char* name) { testsupport::expectShownWhole(w, name); }

// The buffer writes straight into the byte array, so the result is a PNG in memory, the form in
// which bIcon is stored.
QByteArray swatch(QColor c)
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

TEST(SalesScreenshots, PickersAndEntryDialogs)
{
    testsupport::ScriptedDialogs dialogs;
    testsupport::ShopDb shop(db::Engine::SQLite);
    TdmDatabase dm(shop.folder());
    ASSERT_TRUE(dm.adoCnn.open(shop.settings()));
    dmDatabase = &dm;
    db::Connection& c = shop.conn();
    // sType tells which list a row belongs to, so one table serves all the pickers. An empty icon
    // is bound as a typed null, which stores NULL and not an empty picture.
    auto entry = [&](const char* list, int id, const char* name, const QByteArray& icon = {}) {
        c.exec(QStringLiteral("insert into tBas_Dataset(sType,nID,sName,nFlag,bIcon) values(:t,:i,:n,0,:b)"),
               {{"t", QString::fromUtf8(list)},
                {"i", id},
                {"n", QString::fromUtf8(name)},
                {"b", icon.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(icon)}});
    };
    entry("颜色", 1, "红色", swatch(Qt::red));
    entry("颜色", 2, "蓝色", swatch(Qt::blue));
    // This colour has no icon, so the picker is also shown with a row that has none.
    entry("颜色", 3, "米白");
    entry("品牌", 1, "某牌");
    for (const auto& [id, name] : std::initializer_list<std::pair<int, const char*>>{
             {1, "破洞"}, {2, "油渍"}, {3, "褪色"}, {4, "起球"}, {5, "脱线"}, {6, "缺扣"}})
        entry("瑕疵", id, name);
    entry("洗后效果", 1, "柔顺");
    entry("洗后效果", 2, "去污");
    entry("洗后效果", 3, "定型");
    // Thirteen front areas and one back area; the flaw dialog below is opened for this same K01.
    c.exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,Area1f,Area2f,Area3f,Area4f,Area5f,"
                          "Area6f,Area7f,Area8f,Area9f,Area10f,Area11f,Area12f,Area13f,Area2b) values('K01','衬衫',"
                          "'领口','左肩','右肩','左胸','右胸','左袖','右袖','左袖口','右袖口','左腰','右腰','左下摆',"
                          "'右下摆','后背')"));
    c.exec(QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values('01','去渍',5),"
                          "('02','熨烫',3),('09','保值洗',2)"));
    {
        TfrmSal_ColorSelect f;
        save(f, "sales-color.png");
    }
    {
        TfrmSal_BrandSelect f;
        save(f, "sales-brand.png");
    }
    {
        TfrmSal_EffectSelect f;
        f.show();
        // Item 1 is the second row, so the picture shows a list with a choice made.
        f.lvItemsClick(f.lvItems->item(1));
        save(f, "sales-effect.png");
    }
    {
        TfrmSal_FlawSelect f;
        f.sClothesNo = QStringLiteral("K01");
        f.show();
        f.btnFront[5]->click();
        f.lvFlawsClick(f.lvFlaws->item(1));
        save(f, "sales-flaw.png");
    }
    {
        TfrmSal_PriceSet f;
        // The limits are set before the dialog is first shown.
        f.cBottomPrice = Currency::fromInt(10);
        f.cTopPrice = Currency::fromInt(50);
        save(f, "sales-price.png");
    }
    {
        TfrmClothesNoInput f;
        save(f, "sales-clothesno.png");
    }
    {
        TfrmSal_ValueSet f;
        f.cRate = Currency::fromInt(2);
        save(f, "sales-value.png");
    }
    {
        counter::TtBas_ServicePlus extras(dm.adoCnn);
        extras.LoadRecords();
        // The quantity is changed in the loaded records only, not in the table. The dialog holds a
        // plain pointer to them, so they are declared before it and outlive it.
        extras.Record(0).nQty = 2;
        TfrmSal_ServicePlus f;
        f.ServicePlus = &extras;
        f.show();
        f.lvPlusSelect(2);
        save(f, "sales-serviceplus.png");
    }
    // The database object is a local of this test, so the global must not keep pointing at it.
    dmDatabase = nullptr;
}

} // namespace
