#pragma once
// Saving an order from the payment window: a new paid order, a payment at
// pickup, the extra charges of a paid order at pickup, and an unpaid order.
// Each save is one transaction on the data module's shop connection: the
// card row is read again under its lock first and the card payment computed
// from it, then a missing card holder, the order number, hooks, tag numbers,
// payment line numbers, card journal numbers and the drawer are taken in the
// one lock order (counter/tables/RowLocks.h), and any failure rolls back all
// of it. A chip
// card is written after the database work and before the commit; when the
// write stops half way or the commit then fails its previous image is
// written back.

#include "counter/cards/uCardChip.h"
#include "counter/devices/uClothesPhotos.h"
#include "counter/sales/uSal_PayCalc.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "platform/db/CommitOutcome.h"

#include <memory>
#include <vector>

class TdmDatabase;
class TRecOrder;
namespace counter {
struct TtSys_DocSetRec;
struct TtBas_StoreRec;
struct TtBas_HangPointRec;
class TtBas_Store;
class TtBas_HangPoint;
} // namespace counter

// The order as payment holds it: the header and, index-aligned, the lines,
// the garments and each line's extras, with the photos waiting for the save.
struct TPayOrder {
    counter::TtSal_RecMastRec header;
    std::vector<counter::TtSal_RecDetlRec> lines;
    std::vector<counter::TtSal_ClothesRec> garments;
    std::vector<std::vector<counter::TtSal_ServicePlusRec>> extras;
    std::vector<clothesphotos::TClothesPhotoRow> photos;

    // A new order from receiving: its extras with a quantity above 0.
    static TPayOrder FromReceiving(const counter::TtSal_RecMastRec& header, TRecOrder& order);
    std::vector<const counter::TtSal_RecDetlRec*> LinePointers() const;
    std::vector<counter::TtSal_RecDetlRec*> LinePointers();
};

// The amounts a save writes (the till's working amounts and the order's totals).
struct TPayAmounts {
    Currency cash, card, voucher, bankCard, handheld, allowance, change, rounding;
    paycalc::TOrderTotals totals;
};

class TSalPaySave {
public:
    explicit TSalPaySave(TdmDatabase& dm);
    ~TSalPaySave();
    TSalPaySave(const TSalPaySave&) = delete;
    TSalPaySave& operator=(const TSalPaySave&) = delete;

    // Inputs. The order is saved as it stands; a save that commits leaves the
    // saved order (numbers, tags, hooks, the header's amounts) in it.
    TPayOrder order;
    TPayAmounts amounts;
    counter::TtCst_CardRec card; // an empty sCardNo: no card
    counter::TtCst_CustomerRec customer;
    bool cardVerified = false;   // read from a reader or with its password
    QString typedName, typedTel; // the window's name and telephone fields
    QDateTime planDate;          // the window's planned pickup moment

    bool SaveNewOrder();
    bool SavePickupPayment();
    bool SaveExtraCharges();
    bool SaveUnpaidOrder();

    // The steps, inside the save's transaction.
    bool AssignTagNumbers();
    bool AssignHooks();
    int FindHookRun(const counter::TtBas_StoreRec& store, int garments);
    bool HangGarment(counter::TtSal_ClothesRec& garment);
    int TakeHook(const QString& docNo, counter::TtBas_StoreRec& store, counter::TtBas_HangPointRec& hook);
    void StorePhotos(const QString& docNo);

    // The card's balance after the save (for the SMS and the receipt).
    Currency CardBalanceAfter() const { return cardPrincipalAfter_ + cardBonusAfter_; }

private:
    [[noreturn]] static void fail(const QString& text);
    bool rereadCard();
    bool prepareCard();
    QString splitCardPayment();
    void lockCard();
    void fillNewHeader(bool paid);
    // The received (and, paid, the payment) moment of a new order.
    void stampNewHeader(const QDateTime& now);
    // A new order as the same order received again would name it: the
    // customer, the card, what is paid and each line's garment, service and
    // price (its number is new each time).
    QString receivedWork() const;
    void insertOrderBody();
    // paidAt: the moment the lines were paid, which places them in a shift.
    void writePayments(bool withCard, const QDateTime& paidAt, bool newOrder);
    void addToDrawer(const QString& failText);
    void writeCardJournal();
    void writeCardRow(bool pickup);
    bool run(const std::function<void()>& steps, const QString& failurePrefix);
    bool guarded(const std::function<bool()>& save, const QString& failurePrefix);
    bool saveNewOrder();
    bool savePickupPayment();
    void lockHeader(bool extra);
    bool loadStore(counter::TtBas_StoreRec& store, const QString& clothesType);
    void afterCommit(bool labels, bool sms);

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_RecMast> recMast_;
    std::unique_ptr<counter::TtCst_Card> cards_;
    std::unique_ptr<counter::TtBas_Store> stores_;
    std::unique_ptr<counter::TtBas_HangPoint> hooks_;
    std::vector<QString> provisionalTags_;
    std::unique_ptr<counter::TtSys_DocSetRec> docSet_; // the numbering row, read once per save
    counter::TtCst_CardRec cardBefore_; // the chip as read just before the save
    cardchip::TChipWrite chip_;
    bool cardHasRow_ = false; // the shop has the card's row (lockCard); else it is inserted from the chip
    // A save whose commit got no answer, and the order and card as it wrote
    // them: the window goes on with them once the server tells it saved.
    db::DoubtfulCommit doubt_;
    TPayOrder doubtOrder_;
    counter::TtCst_CardRec doubtCard_;
    paycalc::TCardSplit split_;
    Currency cardPrincipalAfter_, cardBonusAfter_;
};
