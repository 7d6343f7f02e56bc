#pragma once
// The member archive: one row per card with its member and card type; a
// card's money and garment history; reporting a card lost or cancelling it,
// re-issuing it, deleting it; the export and the member's bill. With its
// filter dialog.

#include "counter/core/uBase.h"
#include "platform/db/Values.h"
#include "platform/types/Currency.h"

#include <QDateTime>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace db {
class Connection;
class Dialect;
} // namespace db

namespace counter {

struct TtCst_CardRec;

struct TMemberRow {
    QString sNo, sName, sTel1, sIDCard, sCardNo, sTypeName, sAddress;
    int nSex = 0, nCardType = 0, nValid = 1, nValue = 0;
    QDateTime dtBirthDay, dtRegDate, dtValidity, dtLastTime;
    Currency cInputCash, cFreeCost;
};

// "正常", "挂失" (nValid 0), "退卡" (-1), and over all of them "过期" when the
// validity ended before today.
QString MemberStatus(int nValid, const QDateTime& validity, const QDate& today);

struct TCardHistoryRow {
    QDateTime dtDate;
    QString sDocNo;
    Currency cIn, cOut, cRest;
    int nPos = 0;
    QString sEmployee, sType, sRemarks;
};
// The card's journal since its registration, each row's kind, in and out.
std::vector<TCardHistoryRow> LoadCardHistory(db::Connection& c, const QString& cardNo, const QDateTime& regDate);

struct TGarmentHistoryRow {
    QString sDocNo;
    QDateTime dtYmd;
    QString sSeqNo, sClothesName, sColorName, sFlawName, sServiceName;
    int nClothesQty = 0;
    Currency cTruePrice, cValuePrice;
    QString sStkName;
    int nHookNo = 0;
    QString sTakeDate;
};
// The garment lines of the card's orders since its registration, by order date.
std::vector<TGarmentHistoryRow> LoadGarmentHistory(db::Connection& c, const QString& cardNo, const QDateTime& regDate);

// What deleting a card from the archive did: done, refused (the text for the
// clerk, nothing deleted) or failed (cause: the database's reason).
struct TMemberDelete {
    bool done = false;
    QString refusal, cause;
};
// Deletes the card's row and, when the member then holds no card, the
// member's row, in one transaction that first reads the member's cards under
// their locks (the lock order). A card that still holds money, or that is
// reported lost and not yet re-issued, is refused: its money lives in its
// row, which no one could pay out once it is gone. A chip card in use holds
// its money on its chip too, which may be ahead of the row (used at another
// shop): it goes only when chip is that card read just now and holds nothing.
TMemberDelete DeleteMemberCard(db::Connection& c, const QString& customerNo, const QString& cardNo,
                               const TtCst_CardRec* chip = nullptr);
// A card whose row may go only after its chip was read (a chip card in use).
bool CardDeleteNeedsChip(const TtCst_CardRec& row);

// What the filter dialog was given; a date not set is a box not ticked.
struct TMemberFilter {
    QString cardNo, status, name, plate, tel, birthFrom, birthTo, address;
    QDate regFrom, regTo, lastFrom, lastTo;
};
// The condition of the member list; nothing when a birthday makes no date.
std::optional<db::Where> BuildMemberCondition(const TMemberFilter& f, const db::Dialect& d, const QDate& today);

class TfrmCst_CustomerCondition : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCst_CustomerCondition(QWidget* owner = nullptr);

    QLineEdit *edtCardNo, *edtName, *edtIDCard, *edtTel, *edtBirthFrom, *edtBirthTo, *edtAddress;
    QComboBox* cbSts;
    QCheckBox *chkRegFrom, *chkRegTo, *chkLastFrom, *chkLastTo;
    QDateEdit *dtpRegFrom, *dtpRegTo, *dtpLastFrom, *dtpLastTo;
    QPushButton *btnOk, *btnCancel;

    bool Confirmed = false;
    db::Where Condition;

public slots:
    void btnOkClick();
};

class TfrmCst_Customer : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_Customer(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_Customer() override;

    QTableView* grid;
    QStandardItemModel* model;
    QTabWidget* tabs;
    QTableWidget *grdHistory, *grdGarments;
    QPushButton *btnFind, *btnNew, *btnEdit, *btnHang, *btnUnhang, *btnReNew, *btnDelete, *btnExport, *btnSms, *btnBill,
        *btnClose;

    const std::vector<TMemberRow>& Rows() const { return rows_; }
    const std::vector<TGarmentHistoryRow>& Garments() const { return garments_; }
    // A click on the row: makes it current, or reads its card again when it is.
    void SetCurrentRow(int row);

public slots:
    void btnFindClick();
    void btnNewClick();
    void btnEditClick();
    void btnHangClick();
    void btnUnhangClick();
    void btnReNewClick();
    void btnDeleteClick();
    void btnExportClick();
    // "短信群发": a text to every listed member, through the bulk SMS window.
    void btnSmsClick();
    void btnBillClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void requery();
    void setButtons();
    // The member of the list's current row; none on the footer or in an empty list.
    const TMemberRow* current() const;
    // The card history and garment history of the current row's card.
    void showCurrentCard();

    std::vector<TMemberRow> rows_;
    std::vector<TGarmentHistoryRow> garments_;
    db::Where filter_;
    bool canDelete_ = false;
};

} // namespace counter
