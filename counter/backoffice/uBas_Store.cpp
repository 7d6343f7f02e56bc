/*
 * Keeps the numbered hooks of each storage place in step with the place's record. Posting a place
 * first moves its hooks if its number changed, then creates or deletes hook rows to fit the range,
 * all on the transaction of the post, so a refusal leaves both place and hooks as they were. Both
 * steps and the repair take the hook table's lock before they read, and all three judge a hook by
 * the same garment count. The repair runs in a transaction of its own and rewrites each hook's
 * stored count, order and usable flag.
 */
#include "counter/backoffice/uBas_Store.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_Store.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QStringList>
#include <QToolBar>

#include <algorithm>
#include <set>

using counter::TtBas_HangPoint;
using counter::TtBas_HangPointRec;

// The query returns one row per order, so the total is the sum of the groups. With two garments of
// one order and one of another on the hook, the result is 3 and docNo names whichever order came
// back last; the query sets no order among them. docNo is cleared first, so a hook without
// garments never keeps the caller's old text.
int CountHookGarments(db::Connection& c, const QString& stkNo, int hookNo, QString& docNo)
{
    int count = 0;
    docNo.clear();
    c.select(QStringLiteral("select c.sDocNo, count(*) as Qty from tSal_Clothes c "
                            "inner join tSal_RecMast m on c.sDocNo=m.sDocNo "
                            "where c.sStkNo=:sStkNo and c.nHookNo=:nHookNo and c.nTakeFlag=0 and m.nIsClose=0 "
                            "group by c.sDocNo"),
             {{"sStkNo", stkNo}, {"nHookNo", hookNo}}, [&](const QSqlQuery& q) {
                 count += db::Connection::readInt(q.value(1));
                 docNo = db::Connection::readText(q.value(0));
             });
    return count;
}

namespace {

// Inside the save's transaction, before the hooks are counted. The table's
// exclusive lock conflicts with the row locks and writes a counter takes on
// hooks (hanging, moving, a new order, a pickup), so a garment hung meanwhile
// either finished and is counted, or waits until the place's hooks are saved.
void lockHooks(db::Connection& c) { c.lockTableForWrite(TtBas_HangPoint::Definition().schema.table); }

} // namespace

// Works in three passes: sort the existing rows into kept and dropped, refuse if a dropped one is
// in use, then delete and insert. A false result with occupied left empty means a failed write,
// which is how the caller tells it from a refusal.
bool GenerateHooks(db::Connection& c, const QString& stkNo, int start, int end, QList<int>* occupied)
{
    TtBas_HangPoint hooks(c);
    const db::Where ofPlace(QStringLiteral(" where sStkNo=:sStkNo order by nHookNo"), {{"sStkNo", stkNo}});
    try {
        // The lock has to come before LoadRecords; rows read earlier could already be out of date
        // when the garments are counted.
        lockHooks(c);
        hooks.LoadRecords(ofPlace);
        std::set<int> present;
        QList<int> drop, busy;
        for (int i = 0; i < hooks.Count(); ++i) {
            const int no = hooks.Record(i).nHookNo;
            present.insert(no);
            if (no >= start && no <= end)
                continue;
            // Only hooks outside the range get here, so the garment query isn't spent on hooks
            // that stay. With end below start no number passes the test above and each existing
            // hook is a candidate for deletion.
            drop << no;
            QString doc;
            if (CountHookGarments(c, stkNo, no, doc) > 0)
                busy << no;
        }
        // Checked after the whole loop and before the first delete, so the user gets the complete
        // list of occupied hooks and a refusal has written nothing.
        if (!busy.isEmpty()) {
            if (occupied)
                *occupied = busy;
            return false;
        }
        for (int no : drop)
            if (!hooks.DeleteRecords({QStringLiteral(" where sStkNo=:sStkNo and nHookNo=:nHookNo"),
                                      {{"sStkNo", stkNo}, {"nHookNo", no}}}))
                return false;
        // Fills only the gaps. With hooks 1 to 5 present and a range of 3 to 7, hooks 1 and 2 were
        // deleted above, 3 to 5 are skipped here with their counts untouched, and 6 and 7 are
        // inserted.
        for (int no = start; no <= end; ++no) {
            if (present.count(no))
                continue;
            TtBas_HangPointRec h;
            h.sStkNo = stkNo;
            h.nHookNo = no;
            h.nQty = 0;
            h.nHangFlag = 1;
            if (!hooks.InsertRecord(h))
                return false;
        }
    } catch (const db::Error& e) {
        tables::tellWriteFailure(c, e.text());
        return false;
    }
    return true;
}

// Reads the hook numbers of the old place, keeps those with garments as the reason to refuse, and
// otherwise renames the place in the hook rows and in the garment kinds.
bool MoveHooks(db::Connection& c, const QString& from, const QString& to, QList<int>* occupied)
{
    // An unchanged number needs no move, and must not be refused because garments hang on the
    // place: an ordinary edit of a place in use comes through here.
    if (from == to)
        return true;
    try {
        lockHooks(c);
        QList<int> busy;
        c.select(QStringLiteral("select nHookNo from tBas_HangPoint where sStkNo=:sStkNo order by nHookNo"),
                 {{"sStkNo", from}}, [&](const QSqlQuery& q) { busy << db::Connection::readInt(q.value(0)); });
        // Drops the empty hooks from the list, so what is left are the occupied ones. The counts
        // run after the select has finished, not from inside its row callback. If hooks 1, 2 and 3
        // exist and only 2 holds a garment, busy ends as just 2.
        busy.erase(std::remove_if(busy.begin(), busy.end(),
                                  [&](int no) {
                                      QString doc;
                                      return CountHookGarments(c, from, no, doc) == 0;
                                  }),
                   busy.end());
        if (!busy.isEmpty()) {
            if (occupied)
                *occupied = busy;
            return false;
        }
        c.exec(QStringLiteral("update tBas_HangPoint set sStkNo=:to where sStkNo=:from"), {{"to", to}, {"from", from}});
        // The garment kinds hung on the place by default follow it too.
        c.exec(QStringLiteral("update tBas_ClothesType set sStkNo=:to where sStkNo=:from"),
               {{"to", to}, {"from", from}});
    } catch (const db::Error& e) {
        tables::tellWriteFailure(c, e.text());
        return false;
    }
    return true;
}

// Recounts from the garments instead of correcting the stored numbers, so running it again on
// unchanged garments gives the same result. Errors are thrown to the one handler at the end, which
// leaves the transaction uncommitted and passes the text out through error.
bool RepairHooks(db::Connection& c, const std::function<void(int, int)>& progress, QString& error)
{
    try {
        TtBas_HangPoint hooks(c);
        db::Transaction tx(c);
        // Every hook under the hook table's lock, which a counter hanging or
        // moving garments takes too, and read only once held: a garment hung
        // meanwhile is counted, or waits until the hooks are written.
        lockHooks(c);
        hooks.LoadRecords({QStringLiteral(" order by sStkNo, nHookNo")});
        counter::TtBas_Store stores(c);
        counter::TtBas_StoreRec place;
        QString lastPlace;
        bool havePlace = false;
        for (int i = 0; i < hooks.Count(); ++i) {
            TtBas_HangPointRec h = hooks.Record(i);
            // The hooks are sorted by place, so one lookup serves all hooks of a place. havePlace
            // covers the first hook: lastPlace starts empty, and a hook with an empty place number
            // would otherwise match it without a lookup. Resetting place keeps the previous
            // place's capacity from carrying over.
            if (!havePlace || h.sStkNo != lastPlace) {
                place = {};
                stores.GetRecord(h.sStkNo, place);
                lastPlace = h.sStkNo;
                havePlace = true;
            }
            // Fills two fields in one call: the count is returned and the order number is written
            // straight into the record, becoming empty for an empty hook.
            h.nQty = CountHookGarments(c, h.sStkNo, h.nHookNo, h.sDocNo);
            // Usable means there is room for at least one more. With a capacity of 3, a count of 2
            // gives 1 and a count of 3 gives 0; with a capacity of 0 even an empty hook gets 0.
            h.nHangFlag = h.nQty < place.nCanHangQty ? 1 : 0;
            if (!hooks.UpdateHook(h))
                throw db::Error(db::failureMessage(QStringLiteral("更新数据失败"), c.transactionFailure()));
            // Called before the commit, so reaching the total doesn't yet mean the new counts are
            // stored.
            if (progress)
                progress(i + 1, hooks.Count());
        }
        if (!tx.commit())
            throw db::Error(db::failureMessage(QStringLiteral("更新数据失败"), tx.failure()));
    } catch (const db::Error& e) {
        error = e.text();
        return false;
    }
    return true;
}

namespace {
TTableFormBox box(const char* caption, const char* field, TTableFormBox::Kind kind = TTableFormBox::Edit)
{
    return TTableFormBox::Of(caption, field, kind);
}
} // namespace

// Built once, on the first call, and shared by every form of this class afterwards. The field
// names here have to agree with the ones read in the validation and before the post.
const TTableFormDesc& TfrmBas_Store::Description()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmBas_Store");
        f.table = counter::TtBas_Store::Definition().schema;
        f.sql = QStringLiteral("Select * from tBas_Store order by sStkNo");
        f.grid = {{QStringLiteral("编号"), QStringLiteral("sStkNo"), 60},
                  {QStringLiteral("名称"), QStringLiteral("sStkName"), 140}};
        TTableFormBox port = box("输送线端口", "nCom", TTableFormBox::Lookup);
        // The text counts from one but the stored value from zero: COM1 is kept as 0 and COM8 as
        // 7.
        for (int i = 0; i < 8; ++i)
            port.items.emplace_back(QStringLiteral("COM%1").arg(i + 1), i);
        f.boxes = {box("编号", "sStkNo"),
                   box("名称", "sStkName"),
                   box("使用输送线", "nBeltFlag", TTableFormBox::Check),
                   box("起始挂衣号", "nStartPoint"),
                   box("终止挂衣号", "nEndPoint"),
                   box("最大挂衣数", "nCanHangQty"),
                   box("自动运转否", "nAutoBelt", TTableFormBox::Check),
                   port};
        f.required = {{QStringLiteral("sStkNo"), QStringLiteral("编号不能为空，请重新输入！")},
                      {QStringLiteral("sStkName"), QStringLiteral("名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("sStkNo");
        f.keySql = QStringLiteral("Select * from tBas_Store where sStkNo=:sStkNo");
        f.duplicateMessage = QStringLiteral("编号重复，请重新输入");
        f.newRow = {{QStringLiteral("nBeltFlag"), 0}, {QStringLiteral("nAutoBelt"), 0}};
        return f;
    }();
    return d;
}

TfrmBas_Store::TfrmBas_Store(QWidget* owner, int functionId, const QString& titleText)
    : TfrmTableForm(owner, functionId, titleText, Description())
{
    // The hook count follows the range; it is shown, never typed.
    edtPointQty = new QLineEdit(this);
    edtPointQty->setObjectName(QStringLiteral("nPointQty"));
    edtPointQty->setReadOnly(true);
    // Position 5 counts from zero and follows the five entries of f.boxes that end with nEndPoint,
    // which puts the count right below the range. A change to the order of the boxes has to be
    // matched here.
    Panel()->insertRow(5, QStringLiteral("挂衣点数"), edtPointQty);
    acRepair = new QAction(QStringLiteral("修正"), this);
    acRepair->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar->insertAction(acExit, acRepair);
    connect(acRepair, &QAction::triggered, this, &TfrmBas_Store::ToolButton1Click);
    // The rows were read before the box existed: show the current one's count.
    edtPointQty->setText(QBaseInfo.DisplayText(QStringLiteral("nPointQty")));
}

// Recalculates the hook count when either end of the range changes. The changed end is taken from
// value, the other one from the dataset. Both ends belong to the range, hence the one added: 1 to
// 100 gives 100 hooks, and 5 to 5 gives 1.
bool TfrmBas_Store::QBaseInfoValidate(const QString& field, const QVariant& value)
{
    if (!TfrmTableForm::QBaseInfoValidate(field, value))
        return false;
    const bool isStart = field.compare(QLatin1String("nStartPoint"), Qt::CaseInsensitive) == 0;
    if (isStart || field.compare(QLatin1String("nEndPoint"), Qt::CaseInsensitive) == 0) {
        const int start =
            db::Connection::readInt(isStart ? value : QBaseInfo.FieldValue(QStringLiteral("nStartPoint")));
        const int end = db::Connection::readInt(isStart ? QBaseInfo.FieldValue(QStringLiteral("nEndPoint")) : value);
        QBaseInfo.AssignField(QStringLiteral("nPointQty"), end - start + 1);
    }
    return true;
}

void TfrmBas_Store::dsBaseInfoStateChange()
{
    TfrmTableForm::dsBaseInfoStateChange();
    // The pointer is null until the constructor body creates the box, so a state change before
    // that is passed over; the constructor sets the text itself.
    if (edtPointQty)
        edtPointQty->setText(QBaseInfo.DisplayText(QStringLiteral("nPointQty")));
}

// The move must come before the generation. GenerateHooks looks for rows under the new number, so
// without the move it would find none and insert a second set beside the old ones. Returning false
// stops the post.
bool TfrmBas_Store::QBaseInfoBeforePost()
{
    if (!TfrmTableForm::QBaseInfoBeforePost())
        return false;
    const QString stkNo = QBaseInfo.FieldValue(QStringLiteral("sStkNo")).toString();
    const int start = db::Connection::readInt(QBaseInfo.FieldValue(QStringLiteral("nStartPoint")));
    const int end = db::Connection::readInt(QBaseInfo.FieldValue(QStringLiteral("nEndPoint")));
    const auto refuse = [this](const QString& text, const QList<int>& occupied) {
        QStringList names;
        for (int no : occupied)
            names << QString::number(no);
        ui::showMessage(text + names.join(QStringLiteral("、")), this);
        return false;
    };
    QList<int> occupied;
    // A new number takes the place's hooks along; not while garments hang on
    // them, since the garments name the place by its number.
    const QVariant was = QBaseInfo.OriginalValue(QStringLiteral("sStkNo"));
    // Inside the post's transaction a failed write is told here, once, with its reason.
    db::Connection& c = QBaseInfo.Connection();
    // A null original value means a place being inserted, which has no hooks to bring along. When
    // the number is unchanged MoveHooks returns at once.
    if (!was.isNull() && !MoveHooks(c, was.toString(), stkNo, &occupied)) {
        if (occupied.isEmpty()) {
            ui::showMessage(db::failureMessage(QStringLiteral("修改挂衣点失败！"), c.transactionFailure()), this);
            return false;
        }
        return refuse(QStringLiteral("以下挂衣号上还有衣物，不能修改编号："), occupied);
    }
    // occupied can be used again, because MoveHooks fills it only when it refuses, and that case
    // has already returned.
    if (GenerateHooks(c, stkNo, start, end, &occupied))
        return true;
    if (!occupied.isEmpty())
        return refuse(QStringLiteral("以下挂衣号上还有衣物，不能删除："), occupied);
    ui::showMessage(db::failureMessage(QStringLiteral("生成挂衣点失败！"), c.transactionFailure()), this);
    return false;
}

// RepairHooks knows nothing of the window; it reports through the callback and the error text, and
// this method turns both into a progress bar and a closing message.
void TfrmBas_Store::ToolButton1Click()
{
    db::Connection& c = QBaseInfo.Connection();
    QProgressDialog bar(this);
    bar.setWindowTitle(QStringLiteral("进度条"));
    // No cancel button, since the repair has no way to be stopped halfway. The zero duration below
    // shows the bar at once instead of after Qt's usual delay.
    bar.setCancelButton(nullptr);
    bar.setMinimumDuration(0);
    QString error;
    const bool ok = RepairHooks(
        c,
        [&](int done, int total) {
            bar.setMaximum(total);
            bar.setValue(done);
        },
        error);
    bar.close();
    ui::showMessage(ok ? QStringLiteral("处理完成") : error, this);
}
