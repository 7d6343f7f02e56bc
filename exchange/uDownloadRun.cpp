/*
 * Brings the centre's base data, pictures, blacklist and card types into the shop's database. Run
 * goes through fourteen captioned steps and then the shop information, reporting to the observer
 * as it goes. Most steps hand one table class to DownloadTable, while the blacklist has a
 * transaction of its own because it also touches the cards. A step that returns false is counted
 * and the run goes on; a db::Error that escapes a step stops the run, and tables committed before
 * it stay as they are.
 */
#include "exchange/uDownloadRun.h"
#include "exchange/uDownloadTable.h"

#include "exchange/uSystBas_Clothes1.h"
#include "exchange/uSystBas_ClothesPrice1.h"
#include "exchange/uSystBas_ClothesType1.h"
#include "exchange/uSystBas_Dataset1.h"
#include "exchange/uSystBas_Service1.h"
#include "exchange/uSystBas_ServicePlus1.h"
#include "exchange/uSystBas_ServiceRate1.h"
#include "exchange/uSystBas_ShopInfo1.h"
#include "exchange/uSystBas_TicketType1.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "exchange/uSystCst_CardRate1.h"
#include "exchange/uSystCst_CardType1.h"
#include "exchange/uSystCst_CustomerType1.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QSqlQuery>

namespace exchange {

namespace {

// A refused write of a step: its failure text ends the table's transaction.
struct StepRefused {
    QString text;
};

// What the step functions share during one Run. Apart from the flag it holds references, so it
// must not outlive the call.
struct Ctx {
    db::Connection& shop;
    db::Connection& centre;
    const QString& shopNo;
    const DownloadOptions& options;
    DownloadObserver& observer;
    DownloadResult& result;
    bool pictureFileWritten = false;
};

// The centre's pictures of a table copied onto the local rows of the same
// key, inside the caller's transaction. A NULL picture at the centre leaves
// the local one; a centre row without a local row is passed over.
void copyPictures(Ctx& x, const QString& select, const QString& update, const QStringList& key)
{
    struct Picture {
        QVariantList key;
        QByteArray bytes;
    };
    // The centre's pictures are all read into memory before the first local update, so the select
    // is finished by the time the shop is written.
    std::vector<Picture> pictures;
    x.centre.select(select, {}, [&](const QSqlQuery& q) {
        // The select must list the key columns in the order of key and the picture right after
        // them: with sType,nID as key the picture is value 2.
        const QVariant v = q.value(key.size());
        if (v.isNull())
            return;
        Picture p;
        for (qsizetype i = 0; i < key.size(); ++i)
            p.key << q.value(static_cast<int>(i));
        p.bytes = v.toByteArray();
        pictures.push_back(std::move(p));
    });
    for (const Picture& p : pictures) {
        db::Params params{{QStringLiteral("bIcon"), p.bytes}};
        for (qsizetype i = 0; i < key.size(); ++i)
            params.push_back({key[i], p.key[i]});
        x.shop.exec(update, params);
        // Just the first picture of a table with a single key column goes to the file, so the code
        // list with its two-column key never supplies it, although it runs first.
        if (!x.options.firstPictureFile.isEmpty() && !x.pictureFileWritten && key.size() == 1) {
            QFile f(x.options.firstPictureFile);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(p.bytes);
            // Set even if the file could not be opened, so there is one attempt in a run and a
            // failed one does not fail the step.
            x.pictureFileWritten = true;
        }
    }
}

void garmentPictures(Ctx& x)
{
    copyPictures(x, QStringLiteral("Select sClothesNo,bIcon from tBas_Clothes "),
                 QStringLiteral("update tBas_Clothes set bIcon=:bIcon where sClothesNo=:sClothesNo"),
                 {QStringLiteral("sClothesNo")});
}

void codeListPictures(Ctx& x)
{
    copyPictures(x, QStringLiteral("select sType,nID,bIcon from tBas_DataSet "),
                 QStringLiteral("update tBas_DataSet set bIcon=:bIcon where sType=:sType and nID=:nID"),
                 {QStringLiteral("sType"), QStringLiteral("nID")});
}

// One base-data table, its pictures inside its transaction.
template <class C>
void tableStep(Ctx& x, const QString& failure, void (*pictures)(Ctx&) = nullptr)
{
    // Stays empty for a table without pictures. The lambda holds references to x and pictures,
    // which is enough because it is passed to a call that ends before this function does.
    std::function<void()> inside;
    if (pictures)
        inside = [&] { pictures(x); };
    if (!DownloadTable<C>(x.shop, x.centre, x.options.replace, x.observer, failure, inside))
        ++x.result.failedSteps;
}

// The order is that of the step numbers in Run, where step n shows entry n - 1; inserting a
// caption means renumbering the steps after it.
const char* const kCaptions[] = {
    "下载代码设置...",     "下载衣物类别...", "下载衣物...",     "下载服务...",     "下载衣物价格...",
    "下载附加服务设置...", "下载服务折扣...", "下载会员类型...", "下载黑名单...",   "下载卡类型...",
    "下载券类型...",       "下载卡折扣...",   "下载衣物图片...", "下载其它图片...",
};

} // namespace

TDownloadRun::TDownloadRun(db::Connection& shop, db::Connection& centre, QString shopNo)
    : shop_(shop), centre_(centre), shopNo_(std::move(shopNo))
{
}

QStringList TDownloadRun::Captions()
{
    QStringList out;
    for (const char* c : kCaptions)
        out << QString::fromUtf8(c);
    return out;
}

QString TDownloadRun::DoneCaption() { return QStringLiteral("下载完毕"); }

// Loads the centre's list first, then deletes and refills the shop's list in one transaction, so a
// failure leaves the old list in place. The load stands outside the try: its db::Error goes to the
// caller and not to StepFailed.
bool TDownloadRun::DownloadBlacklist(DownloadObserver& observer, bool replaceAll)
{
    TtCst_CardHanged obj(centre_);
    obj.LoadRecords();
    // The same object now works on the shop: the loaded records stay, while RecordExists and
    // InsertRecord below go to the local table.
    obj.Connection = &shop_;
    observer.RowsLoaded(obj.Count());
    TtCst_Card cards(shop_);
    db::Transaction tx(shop_);
    try {
        // Without replaceAll the local rows of nType 1 survive the delete, and the existence test
        // below then keeps them from being inserted twice.
        shop_.exec(TtCst_CardHanged::Definition().texts.remove +
                   (replaceAll ? QString() : QStringLiteral(" where nType <> 1")));
        for (int i = 0; i < obj.Count(); ++i) {
            TtCst_CardHangedRec& r = obj.Record(i);
            // A row that came without a shop number gets this shop's number before it is written.
            if (r.sShopNo.isEmpty())
                r.sShopNo = shopNo_;
            // Passes over card numbers already in the local table, whether kept from before or
            // repeated in the centre's list; their cards are not touched either.
            if (!obj.RecordExists({r.sCardNo})) {
                // InsertRecord reports a database error by returning false, so it has to be turned
                // into a throw here to reach the rollback.
                if (!obj.InsertRecord(r))
                    throw StepRefused{QStringLiteral("下载黑名单失败")};
                // Cards get SetValid with 0 just in a full replacement, and not for rows of nType
                // 2.
                if (replaceAll && r.nType != 2 && !cards.SetValid(r.sCardNo, 0))
                    throw StepRefused{QStringLiteral("下载黑名单失败")};
            }
            observer.RowDone();
        }
        if (!tx.commit())
            throw StepRefused{QStringLiteral("本地数据库提交失败")};
        return true;
    } catch (const StepRefused& e) {
        tx.rollback();
        observer.StepFailed(e.text);
    } catch (const db::Error& e) {
        tx.rollback();
        observer.StepFailed(e.text());
    }
    return false;
}

DownloadResult TDownloadRun::Run(DownloadObserver& observer, const DownloadOptions& options)
{
    DownloadResult result;
    Ctx x{shop_, centre_, shopNo_, options, observer, result, false};
    const QStringList captions = Captions();
    // Steps count from 1. When work throws, StepEnded is not called for that step, and the catch
    // below ends the run.
    auto step = [&](int n, const std::function<void()>& work) {
        observer.StepStarted(n, captions[n - 1]);
        work();
        observer.StepEnded(n);
    };
    try {
        step(1, [&] { tableStep<TtBas_Dataset>(x, QStringLiteral("下载代码设置失败"), codeListPictures); });
        step(2, [&] { tableStep<TtBas_ClothesType>(x, QStringLiteral("下载衣物类别失败")); });
        step(3, [&] { tableStep<TtBas_Clothes>(x, QStringLiteral("下载衣物失败"), garmentPictures); });
        step(4, [&] { tableStep<TtBas_Service>(x, QStringLiteral("下载服务失败")); });
        step(5, [&] { tableStep<TtBas_ClothesPrice>(x, QStringLiteral("下载衣物价格失败")); });
        step(6, [&] { tableStep<TtBas_ServicePlus>(x, QStringLiteral("下载附加服务失败")); });
        step(7, [&] { tableStep<TtBas_ServiceRate>(x, QStringLiteral("下载服务折扣失败")); });
        step(8, [&] { tableStep<TtCst_CustomerType>(x, QStringLiteral("下载会员类型失败")); });
        step(9, [&] {
            if (!DownloadBlacklist(observer, options.replaceBlacklist))
                ++result.failedSteps;
        });
        step(10, [&] {
            // A caller may supply its own card type download, which then takes the place of the
            // plain table step; its false counts as a failed step in the same way.
            if (options.cardTypes) {
                if (!options.cardTypes(shop_, centre_, options.replace, observer))
                    ++result.failedSteps;
            } else {
                tableStep<TtCst_CardType>(x, QStringLiteral("下载卡类型失败"));
            }
        });
        step(11, [&] { tableStep<TtBas_TicketType>(x, QStringLiteral("下载券类型失败")); });
        step(12, [&] { tableStep<TtCst_CardRate>(x, QStringLiteral("下载卡折扣失败")); });
        // The pictures came with their tables (steps 1 and 3).
        step(13, [] {});
        step(14, [] {});
        // Runs after the last caption without a step of its own, so the observer gets no
        // StepStarted for it from here, yet a failure still raises failedSteps.
        tableStep<TtBas_ShopInfo>(x, QStringLiteral("下载门店信息失败"));
    } catch (const db::Error& e) {
        // Steps after the one that threw are not run. failedSteps keeps the count reached so far
        // and does not include this step, so a caller has to look at stopped as well.
        result.stopped = true;
        result.stopText = e.text();
    }
    return result;
}

} // namespace exchange
