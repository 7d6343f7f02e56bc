#pragma once
// Saving the shop-wide settings, this POS's peripherals and its tag ranges:
// every row is deleted and inserted again, all in one transaction.

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"

#include <vector>

struct TShopSettings {
    counter::TtSys_GeneralSetRec general;
    counter::TtSys_PrintSetRec print;
    counter::TtSys_DocSetRec doc;
    counter::TtSys_IOSetRec io;
    std::vector<counter::TtBas_BarcodeSetRec> ranges; // in list order
};

// Saves the settings of POS posNo. Rows of other POS stay untouched. The order
// and refund counters never go back: a number another POS took since the
// settings were loaded is not given out again; likewise a tag range whose
// end is unchanged keeps the start its tags have reached. On failure everything is
// rolled back, one message "保存失败：" with the step and the database's reason
// is shown, and failedStep (when given) names the step that failed
// ("常设置失败", "打印设置失败", "单号设置失败", "外设设置失败", "条码保存失败",
// "数据提交失败", or the database's text).
bool SaveShopSettings(db::Connection& c, int posNo, const TShopSettings& settings, QString* failedStep = nullptr);
