/*
 * Answers whether a role may use a function, adds catalogue rows and opens forms behind that
 * check. The flags come from vUserRight, with the role id bound to fUserID, and IsSuperUser
 * settles the answer before a query runs. OpenForm joins the parts: it asks HasRight, creates the
 * form, runs it modally and then has the caller drop its pointer. SeedRightsCatalogue works apart
 * from this and writes module and function rows.
 */
#include "counter/core/uRights.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QSqlQuery>
#include <memory>

bool HasRight(int roleId, int functionId)
{
    // Tested here too, so the super-user is answered without touching dmDatabase.
    if (IsSuperUser)
        return true;
    return HasRight(dmDatabase->adoCnn, roleId, functionId);
}

bool HasRight(db::Connection& c, int roleId, int functionId)
{
    if (IsSuperUser)
        return true;
    const QVariant run =
        c.scalar(QStringLiteral("Select fRun from vUserRight where fUserID=:fUserID and fFunctionID=:fFunctionID"),
                 {{"fUserID", roleId}, {"fFunctionID", functionId}});
    // An invalid value means that no row came back, so a role without an entry is refused like one
    // whose fRun is 0.
    return run.isValid() && db::Connection::readInt(run) != 0;
}

TFormRights LoadFormRights(db::Connection& c, int roleId, int functionId)
{
    TFormRights r;
    if (IsSuperUser) {
        r.canRun = r.canInsert = r.canEdit = r.canDelete = r.canPrint = true;
        return r;
    }
    bool found = false;
    c.select(QStringLiteral("Select fRun,fInsert,fEdit,fDelete,fPrint from vUserRight "
                            "where fUserID=:fUserID and fFunctionID=:fFunctionID"),
             {{"fUserID", roleId}, {"fFunctionID", functionId}}, [&](const QSqlQuery& q) {
                 // Only the first row counts, as in HasRight; otherwise a duplicate row would
                 // overwrite the flags and the two functions could disagree.
                 if (found)
                     return;
                 found = true;
                 r.canRun = db::Connection::readInt(q.value(0)) != 0;
                 r.canInsert = db::Connection::readInt(q.value(1)) != 0;
                 r.canEdit = db::Connection::readInt(q.value(2)) != 0;
                 r.canDelete = db::Connection::readInt(q.value(3)) != 0;
                 r.canPrint = db::Connection::readInt(q.value(4)) != 0;
             });
    return r;
}

namespace {

struct CatalogueRow {
    int id;
    const char* actionName;
    const char* name; // nullptr: the action name
    bool run, insert, edit, del;
};

// The functions that a newer program checks, in the order they are added.
const CatalogueRow kCatalogue[] = {
    {3010, "修改充值金额", nullptr, true, false, false, false},
    {3011, "直接扣款", nullptr, true, false, false, false},
    {3018, "强制修改卡密码", nullptr, true, false, false, false},
    {5011, "上传下载", nullptr, true, false, false, false},
    {3012, "清卡", nullptr, true, false, false, false},
    {5009, "数据清空", nullptr, true, false, false, false},
    {5010, "直接修改附加服务价格", nullptr, true, false, false, false},
    {2014, "折让金额", nullptr, true, true, true, true},
    {2015, "单件打折", nullptr, true, false, false, false},
    {3016, "修改充值赠送金额", nullptr, true, false, false, false},
    {3014, "手持机导入", nullptr, true, false, false, false},
    {6001, "洗衣工设置", nullptr, true, true, true, true},
    {6002, "工序设置", "工序工设置", true, true, true, true},
    {6003, "洗衣操作", nullptr, true, false, false, false},
    {6004, "洗衣工业绩", nullptr, true, false, false, false},
};

} // namespace

bool SeedRightsCatalogue(db::Connection& c)
{
    QString failedInsert; // the reason a function's insert failed
    try {
        // The guard rolls back unless commit is reached, so an early return or an exception below
        // leaves the catalogue unchanged.
        db::Transaction tx(c);
        counter::TtModule modules(c);
        if (!modules.RecordExists(6)) {
            counter::TtModuleRec m;
            m.fID = 6;
            m.fName = QStringLiteral("洗衣管理");
            if (!modules.InsertRecord(m))
                return false;
        }
        counter::TtFunction functions(c);
        bool allInserted = true;
        for (const CatalogueRow& row : kCatalogue) {
            // A row already there is left as it is, so a repeated run adds only what is missing
            // and keeps changed names or flags.
            if (functions.RecordExists(row.id))
                continue;
            counter::TtFunctionRec f;
            f.fID = row.id;
            // The thousands digit is the module: 3010 / 1000 gives 3 and 6002 / 1000 gives 6, the
            // module ensured above.
            f.fModuleID = row.id / 1000;
            f.fActionName = QString::fromUtf8(row.actionName);
            f.fName = QString::fromUtf8(row.name ? row.name : row.actionName);
            f.fRun = row.run;
            f.fInsert = row.insert;
            f.fEdit = row.edit;
            f.fDelete = row.del;
            // The server may refuse every later statement of this
            // transaction, so the seeding stops here and leaves the catalogue
            // as it was.
            if (!functions.InsertRecord(f)) {
                allInserted = false;
                // Copied while the transaction is still open, since the message is shown only
                // after it has ended.
                failedInsert = c.transactionFailure();
                break;
            }
        }
        if (allInserted)
            return tx.commit();
    } catch (const db::Error&) {
        return false; // rolled back by the guard; the login goes on without a message
    }
    // A failed insert is told as a table write is, once the transaction is over.
    tables::showWriteFailure(db::failureMessage(QStringLiteral("权限目录更新失败"), failedInsert));
    return false;
}

namespace rights_detail {

bool OpenForm(int functionId, const std::function<TfrmBase*()>& create, const std::function<void()>& released)
{
    std::unique_ptr<TfrmBase> form;
    bool allowed = false;
    // The rights query and the form's creation share one guard, since either may throw a database
    // error; allowed and form carry the outcome out.
    if (!TfrmBase::RunShowingDbError(nullptr, [&] {
            allowed = HasRight(dmDatabase->OperatorRoleID, functionId);
            if (allowed)
                form.reset(create());
        })) {
        released();
        return false;
    }
    if (!allowed) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("你没权限"), ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
    ui::execModal(*form);
    // The form is destroyed before released runs, so the caller's pointer is cleared only once the
    // destructor has finished.
    form.reset();
    released();
    return true;
}

} // namespace rights_detail
