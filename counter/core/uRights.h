#pragma once
// Rights: every feature has a function number, every user group (role) holds
// per function a set of flags, read from the view vUserRight. The super-user
// (IsSuperUser) is granted everything.

#include <QString>
#include <functional>

class QWidget;
class TfrmBase;
namespace db {
class Connection;
}

// The function numbers the program checks. The first digit is the area:
// 1 base data, 2 counter work, 3 members and cards, 4 queries and reports,
// 5 system, 6 washing centre.
namespace FunctionNo {
constexpr int CodeLists = 1001, GarmentTypes = 1002, Garments = 1003, Services = 1004, GarmentPrices = 1005,
              Extras = 1006, Discounts = 1007, StoragePlaces = 1008, CardTypes = 1009, VoucherTypes = 1010,
              CardDiscounts = 1011, CustomerTypes = 1012;
constexpr int Receiving = 2001, Sending = 2002, Hanging = 2003, Pickup = 2004, ShiftClose = 2005, Transfer = 2006,
              StockTake = 2007, DailyReminders = 2008, CashDrawer = 2009, ReWash = 2010, Void = 2011, Refund = 2012,
              TicketLost = 2013, DiscountByAmount = 2014, DiscountPerGarment = 2015;
constexpr int CardIssue = 3001, Blacklist = 3002, CardReissue = 3003, CardReturn = 3004, MemberArchive = 3005,
              CardQuery = 3006, CardStatement = 3007, PointsRedemption = 3008, ChangeTopUpAmount = 3010,
              DirectDeduction = 3011, ClearCard = 3012, HandheldImport = 3014, ChangeTopUpGift = 3016, TopUp = 3017,
              ForceCardPassword = 3018;
constexpr int BusinessSummary = 4001, ClosingQuery = 4002, OrderQuery = 4003, StorageQuery = 4004, GarmentQuery = 4005,
              MemberReports = 4006, GarmentReports = 4007;
constexpr int SystemSettings = 5001, CompanyData = 5002, ChainShops = 5003, UserGroups = 5004, Rights = 5005,
              Operators = 5006, Backup = 5007, Restore = 5008, DataClearing = 5009, EditExtraPrice = 5010,
              CentreExchange = 5011, ClockOverride = 5012, CardReaderSettings = 5013;
constexpr int Washers = 6001, WorkSteps = 6002, StepEntry = 6003, WasherPerformance = 6004;
} // namespace FunctionNo

// fRun of the role's first vUserRight row for the function; false without a
// row; true whenever IsSuperUser is set. A failing query throws db::Error.
bool HasRight(int roleId, int functionId); // on dmDatabase->adoCnn
bool HasRight(db::Connection& c, int roleId, int functionId);

// The five flags a maintenance form acts on, for one role and function.
struct TFormRights {
    bool canRun = false;
    bool canInsert = false;
    bool canEdit = false;
    bool canDelete = false;
    bool canPrint = false;
};
// All true for the super-user; all false when the role has no row for the
// function. A failing query throws db::Error.
TFormRights LoadFormRights(db::Connection& c, int roleId, int functionId);

// Adds the catalogue rows (module 6 and the functions a newer program checks)
// that are missing, in one transaction. False when it rolled back: a failed
// query, or an insert that failed (told in one "数据信息" box with its reason); the
// catalogue is then as it was and the next login tries again. Never throws.
bool SeedRightsCatalogue(db::Connection& c);

namespace rights_detail {
// Checks the right of dmDatabase->OperatorRoleID; when granted makes the form,
// shows it modally and frees it. Refused: "你没权限" captioned "提示". A failing
// rights query or form creation shows the database's text; nothing opens.
bool OpenForm(int functionId, const std::function<TfrmBase*()>& create, const std::function<void()>& released);
} // namespace rights_detail

// Opens TForm (a TfrmBase descendant made with (owner, number, caption))
// modally when the logged-in role holds the right; formVar points at the form
// while it is shown. True when the form was shown.
template <class TForm>
bool OpenFormWithRight(QWidget* owner, int functionId, TForm*& formVar, const QString& caption)
{
    return rights_detail::OpenForm(
        functionId,
        [&]() -> TfrmBase* {
            formVar = new TForm(owner, functionId, caption);
            return formVar;
        },
        [&] { formVar = nullptr; });
}

template <class TForm>
bool OpenFormWithRight(QWidget* owner, int functionId, const QString& caption)
{
    TForm* form = nullptr;
    return OpenFormWithRight<TForm>(owner, functionId, form, caption);
}
