/*
 * Finds orders by the search boxes and shows the current order's garment lines and photos below
 * them. Search gathers the boxes, DocSearchWhere turns them into a bound condition and OrderPages
 * into the paged query behind the orders grid. A change of the current row then loads lines and
 * thumbnails by order number, and labels, tag writing and pickup work on what is selected. The
 * photos vector and the photo list must keep the same order, as a list row is the index into the
 * vector.
 */
#include "counter/backoffice/uSal_RecMastQuery.h"

#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "platform/db/Connection.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using Fmt = TReportColumn::Fmt;

// Headings are Chinese and so read as UTF-8, while field names are plain ASCII. Unless told
// otherwise a column is text without a total.
TReportColumn col(const char* heading, const char* field, Fmt fmt = Fmt::Text, bool sum = false, double w = 22)
{
    return {QString::fromUtf8(heading), QString::fromLatin1(field), fmt, sum, w};
}

void bind(db::Where& w, const QString& condition, const QString& name, const QVariant& value)
{
    w.text += condition;
    db::SetParam(w.params, name, value);
}

} // namespace

// The order of the steps decides which boxes count. Both resets below assign a fresh Where, which
// drops the bound values along with the text, so no value stays behind for a placeholder that is
// gone. Example: type 2, a telephone, a close start and a card number give " where 1 = 1 and
// dtCloseDate >= :dtCloseStart and sCardNo = :sCardNo".
db::Where DocSearchWhere(const TDocSearch& s, const db::Dialect& d)
{
    db::Where w(QStringLiteral(" where 1 = 1"));
    AppendDayRange(w, QStringLiteral("dtYmd"), s.recvStart, s.recvEnd);
    // Indexed by the item of the type box, not by the stored code: item 3 asks for nIsClose -1 and
    // item 4 for nIsClose 3. Item 5 looks at the loss flag alone, whatever the close state.
    static const char* const types[] = {
        "", " and nIsClose = 0", " and nIsClose = 1", " and nIsClose = -1", " and nIsClose = 3", " and nLoseFlag = 1"};
    // Item 0, all orders, and -1, a box with nothing chosen, add no condition.
    if (s.type > 0 && s.type < 6)
        w.text += QString::fromLatin1(types[s.type]);
    if (!s.cstName.isEmpty())
        bind(w, QStringLiteral(" and sCstName = :sCstName"), QStringLiteral(":sCstName"), s.cstName);
    if (!s.tel.isEmpty())
        bind(w, QStringLiteral(" and sTel = :sTel"), QStringLiteral(":sTel"), s.tel);
    if (s.closeStart.isValid() || s.closeEnd.isValid()) {
        // One close date is enough to discard what was gathered above. The address is added after
        // this point and so still narrows the result.
        w = db::Where(QStringLiteral(" where 1 = 1"));
        if (s.closeStart.isValid())
            bind(w, QStringLiteral(" and dtCloseDate >= :dtCloseStart"), QStringLiteral(":dtCloseStart"),
                 QDateTime(s.closeStart, QTime(0, 0)));
        // Before the end day itself, as the close dates always were.
        if (s.closeEnd.isValid())
            bind(w, QStringLiteral(" and dtCloseDate < :dtCloseEnd"), QStringLiteral(":dtCloseEnd"),
                 QDateTime(s.closeEnd, QTime(0, 0)));
    }
    // The address matches as a contained part, while the other texts must be equal. The dialect
    // supplies both the condition and the pattern, which have to fit each other.
    if (!s.address.isEmpty())
        bind(w, QStringLiteral(" and ") + d.containsText(QStringLiteral("sAddress"), QStringLiteral("sAddress")),
             QStringLiteral(":sAddress"), db::Dialect::containsPattern(s.address));
    // Needs no "1 = 1", as it already holds a condition for the card number's " and " to follow.
    // With both numbers filled, the order is found only if it carries that card number.
    if (!s.docNo.isEmpty())
        w = db::Where(QStringLiteral(" where sDocNo = :sDocNo"), {{QStringLiteral(":sDocNo"), s.docNo}});
    if (!s.cardNo.isEmpty())
        bind(w, QStringLiteral(" and sCardNo = :sCardNo"), QStringLiteral(":sCardNo"), s.cardNo);
    return w;
}

// Built on the first call and shared by the grid and by OrderPages. sIsClose, sPayFlag, sLoseFlag
// and sPayTime are filled by the finish step in OrderPages, so their names must agree there and
// here. cPDAPay is the one money column without a total.
const TReportColumns& OrderListColumns()
{
    static const TReportColumns c = {col("单号", "sDocNo"),
                                     col("收衣时间", "dtYmd", Fmt::DateTime),
                                     col("客户姓名", "sCstName"),
                                     col("联系电话", "sTel"),
                                     col("卡号", "sCardNo"),
                                     col("地址", "sAddress"),
                                     col("衣物数量", "nClothesQty", Fmt::Int, true),
                                     col("付款日期", "dtPayDate", Fmt::DateTime),
                                     col("计划取衣日期", "dtPlanDate", Fmt::DateTime),
                                     col("结单时间", "dtCloseDate", Fmt::DateTime),
                                     col("类型", "sIsClose"),
                                     col("付款否", "sPayFlag"),
                                     col("挂失否", "sLoseFlag"),
                                     col("保管天数", "nKeepDays", Fmt::Int),
                                     col("保管费", "cKeepCost", Fmt::Money, true),
                                     col("附加服务费", "cPlusCost", Fmt::Money, true),
                                     col("总金额", "cTotalAmt", Fmt::Money, true),
                                     col("现金支付", "cCash", Fmt::Money, true),
                                     col("银行卡", "cCredit", Fmt::Money, true),
                                     col("卡支付", "cCardPay", Fmt::Money, true),
                                     col("券支付", "cTicketCost", Fmt::Money, true),
                                     col("折让金额", "cDisAmt", Fmt::Money, true),
                                     col("找零折让", "cRatioAmt", Fmt::Money, true),
                                     col("优惠金额", "cFavAmt", Fmt::Money, true),
                                     col("付款类型", "sPayTime"),
                                     col("手持机", "cPDAPay", Fmt::Money)};
    return c;
}

// The unit price has no total, since a sum of unit prices ignores the quantities. sSeqNo must
// stay, as label printing and tag writing read it back from the grid.
const TReportColumns& GarmentLineColumns()
{
    static const TReportColumns c = {col("衣物编号", "sSeqNo"),
                                     col("衣物名称", "sClothesName"),
                                     col("服务", "sServiceName"),
                                     col("单价", "cServicePrice", Fmt::Money),
                                     col("数量", "nClothesQty", Fmt::Int, true),
                                     col("加急", "sSpeedName"),
                                     col("附加服务", "sPlusService"),
                                     col("附加费用", "cPlusCost", Fmt::Money, true),
                                     col("保值价", "cValuePrice", Fmt::Money, true),
                                     col("总价格", "cTruePrice", Fmt::Money, true)};
    return c;
}

TReportQuery OrderPages(const TDocSearch& s, const db::Dialect& d)
{
    const db::Where w = DocSearchWhere(s, d);
    TReportQuery q;
    q.select = QStringLiteral("select * from tSal_RecMast") + w.text;
    q.params = w.params;
    q.keys = {{QStringLiteral("sDocNo"), QStringLiteral("sDocNo")}};
    q.columns = OrderListColumns();
    // The raw codes have no column of their own: finish turns them into words, and the grid reads
    // nIsClose to keep voided orders out of the totals.
    q.extra = {QStringLiteral("nIsClose"), QStringLiteral("nPayFlag"), QStringLiteral("nLoseFlag"),
               QStringLiteral("nPayTime")};
    // Puts words for a row's codes. It captures nothing and so holds no reference to the search,
    // which may be a temporary. Codes without a word of their own fall to the last choice:
    // nIsClose 0 reads as open, and a pay flag other than 1 as unpaid.
    q.finish = [](TReportCells& r) {
        const int close = db::Connection::readInt(r.get("nIsClose"));
        r.set("sIsClose", close == -1  ? QStringLiteral("作废")
                          : close == 1 ? QStringLiteral("已结")
                          : close == 3 ? QStringLiteral("退陪")
                                       : QStringLiteral("未结"));
        r.set("sPayFlag", db::Connection::readInt(r.get("nPayFlag")) == 1 ? QStringLiteral("已付") : QStringLiteral("未付"));
        r.set("sLoseFlag",
              db::Connection::readInt(r.get("nLoseFlag")) == 1 ? QStringLiteral("挂失") : QStringLiteral("正常"));
        r.set("sPayTime",
              db::Connection::readInt(r.get("nPayTime")) == 1 ? QStringLiteral("取衣付款") : QStringLiteral("收衣付款"));
    };
    return q;
}

TReportRows QueryOrders(db::Connection& c, const TDocSearch& s)
{
    return SelectReportTable(c, OrderPages(s, c.dialect())).toMaps();
}

TReportRows QueryGarmentLines(db::Connection& c, const QString& docNo)
{
    return SelectReportRows(c, QStringLiteral("select * from tSal_RecDetl where sDocNo = :sDocNo order by sSeqNo"),
                            {{QStringLiteral(":sDocNo"), docNo}}, GarmentLineColumns());
}

// Scales by height alone and centres the result. A picture 300 wide and 400 high gives w 75 and
// left 12, with white at both sides. One 400 wide and 300 high gives w 133 and left -16, so the
// painter cuts off both edges. The height test also keeps zero out of the division.
QImage PhotoThumbnail(const QByteArray& photo)
{
    QImage picture;
    if (photo.isEmpty() || !picture.loadFromData(photo) || picture.height() <= 0)
        return {};
    const int w = picture.width() * 100 / picture.height();
    const int left = (100 - w) / 2;
    QImage thumb(100, 100, QImage::Format_RGB32);
    // A new QImage has undefined pixels, which would show beside a narrow photo without this.
    thumb.fill(Qt::white);
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(left, 0, w, 100), picture);
    return thumb;
}

// The original bytes are kept beside the thumbnail, since the large view decodes them again at
// full size. Photos come in nID order, not grouped by garment, and one garment may have several
// entries.
std::vector<TPhotoThumb> LoadPhotoThumbnails(db::Connection& c, const QString& docNo)
{
    std::vector<TPhotoThumb> out;
    c.select(QStringLiteral("select sSeqNo, Photo from tSal_ClothesPhoto where sDocNo = :sDocNo order by nID"),
             {{QStringLiteral(":sDocNo"), docNo}}, [&](const QSqlQuery& q) {
                 const QByteArray bytes = q.value(1).toByteArray();
                 QImage thumb = PhotoThumbnail(bytes);
                 if (!thumb.isNull())
                     out.push_back({db::Connection::readText(q.value(0)), bytes, std::move(thumb)});
             });
    return out;
}

// Shows the photo at its own size from the top left corner; what exceeds 505 x 398 is cut off. The
// title bar has no close button, and the label lets mouse presses through, so a click anywhere
// reaches mousePressEvent and closes the window.
TfrmShowPhoto::TfrmShowPhoto(const QImage& photo, QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmShowPhoto"));
    setWindowTitle(QStringLiteral("衣物照片"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(505, 398);
    auto* image = new QLabel(this);
    image->setPixmap(QPixmap::fromImage(photo));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setGeometry(0, 0, 505, 398);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmShowPhoto::mousePressEvent(QMouseEvent*) { accept(); }

TfrmSal_RecMastQuery::TfrmSal_RecMastQuery(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmSal_RecMastQuery"));
    setWindowTitle(QStringLiteral("单据查询"));
    resize(1000, 680);
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    // Makes a tick box with its date picker and hands both back through the member pointers. The
    // picker's enabled state is set by hand at first because the tick is set before toggled is
    // connected.
    auto dated = [this](QCheckBox*& check, QDateEdit*& date, const QDate& day, bool ticked) {
        check = new QCheckBox(this);
        check->setChecked(ticked);
        date = NewDatePicker(day, this);
        date->setEnabled(ticked);
        connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
    };
    const QDate today = Clock::today();
    // The search starts with orders received yesterday and today. The close range starts unticked,
    // as a ticked close date would make DocSearchWhere drop the receipt range.
    dated(chkStart1, dtpStart1, today.addDays(-1), true);
    dated(chkEnd1, dtpEnd1, today, true);
    dated(chkStart2, dtpStart2, today.addDays(-1), false);
    dated(chkEnd2, dtpEnd2, today, false);
    auto range = [](QCheckBox* a, QDateEdit* b, QCheckBox* c, QDateEdit* d) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        h->addWidget(new QLabel(QStringLiteral("至")));
        h->addWidget(c);
        h->addWidget(d);
        return h;
    };
    g->addWidget(new QLabel(QStringLiteral("收衣时间")), 0, 0);
    g->addLayout(range(chkStart1, dtpStart1, chkEnd1, dtpEnd1), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("结单时间")), 1, 0);
    g->addLayout(range(chkStart2, dtpStart2, chkEnd2, dtpEnd2), 1, 1);
    cbType = new QComboBox;
    // Search passes on the index, so a new item needs its condition at the same place in
    // DocSearchWhere's types table and a higher bound in the test there.
    cbType->addItems({QStringLiteral("(全部单据)"), QStringLiteral("未结单"), QStringLiteral("已结单"),
                      QStringLiteral("撤单"), QStringLiteral("退赔"), QStringLiteral("挂失")});
    edtDocNo = new QLineEdit;
    edtCstName = new QLineEdit;
    edtTel = new QLineEdit;
    edtCardNo = new QLineEdit;
    edtAddress = new QLineEdit;
    g->addWidget(new QLabel(QStringLiteral("类    型")), 0, 2);
    g->addWidget(cbType, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("单    号")), 1, 2);
    g->addWidget(edtDocNo, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("客户姓名")), 0, 4);
    g->addWidget(edtCstName, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("客户电话")), 1, 4);
    g->addWidget(edtTel, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("卡    号")), 2, 0);
    g->addWidget(edtCardNo, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("地    址")), 2, 2);
    g->addWidget(edtAddress, 2, 3, 1, 3);
    auto* buttons = new QHBoxLayout;
    btnQuery = new QPushButton(QStringLiteral("查询"));
    btnExport = new QPushButton(QStringLiteral("导出"));
    btnLabels = new QPushButton(QStringLiteral("打印标签"));
    btnWriteTag = new QPushButton(QStringLiteral("写衣物编号"));
    buttons->addStretch();
    for (QPushButton* b : {btnQuery, btnExport, btnLabels, btnWriteTag})
        buttons->addWidget(b);
    v->addLayout(g);
    v->addLayout(buttons);
    orders = new TReportGrid(OrderListColumns(), QStringLiteral("总计："));
    // A void's money is no takings: told apart from the totals.
    orders->setApart(QStringLiteral("nIsClose"), QStringLiteral("-1"), QStringLiteral("作废"));
    v->addWidget(orders, 3);
    auto* tabs = new QTabWidget;
    lines = new TReportGrid(GarmentLineColumns(), QStringLiteral("合计"));
    tabs->addTab(lines, QStringLiteral("明细"));
    lvPhoto = new QListWidget;
    lvPhoto->setViewMode(QListView::IconMode);
    lvPhoto->setIconSize(QSize(100, 100));
    tabs->addTab(lvPhoto, QStringLiteral("瑕疵照片"));
    v->addWidget(tabs, 2);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmSal_RecMastQuery::SpeedButton15Click);
    connect(btnExport, &QPushButton::clicked, this, &TfrmSal_RecMastQuery::BitBtn15Click);
    connect(btnLabels, &QPushButton::clicked, this, &TfrmSal_RecMastQuery::bbPrintClick);
    connect(btnWriteTag, &QPushButton::clicked, this, &TfrmSal_RecMastQuery::Button1Click);
    // Enter or a double click on an order opens pickup on it; Enter on a
    // photo shows it large, as a click does.
    ui::ChooseByKeys(orders->grid, [this](const QModelIndex&) { DBGridEh1DblClick(); });
    connect(orders, &TReportGrid::currentRowChanged, this, &TfrmSal_RecMastQuery::DBGridEh1CellClick);
    connect(lvPhoto, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lvPhotoClick(lvPhoto->row(item)); });
    ui::ChooseByKeys(lvPhoto, [this](const QModelIndex& at) { lvPhotoClick(at.row()); });
}

// Trimming makes a box holding just blanks count as empty and add no condition.
TDocSearch TfrmSal_RecMastQuery::Search() const
{
    TDocSearch s;
    s.recvStart = chkStart1->isChecked() ? dtpStart1->date() : QDate();
    s.recvEnd = chkEnd1->isChecked() ? dtpEnd1->date() : QDate();
    s.closeStart = chkStart2->isChecked() ? dtpStart2->date() : QDate();
    s.closeEnd = chkEnd2->isChecked() ? dtpEnd2->date() : QDate();
    s.type = cbType->currentIndex();
    s.docNo = edtDocNo->text().trimmed();
    s.cstName = edtCstName->text().trimmed();
    s.tel = edtTel->text().trimmed();
    s.cardNo = edtCardNo->text().trimmed();
    s.address = edtAddress->text().trimmed();
    return s;
}

void TfrmSal_RecMastQuery::SpeedButton15Click()
{
    orders->start(OrderPages(Search(), dmDatabase->adoCnn.dialect()), dmDatabase->adoCnn.settings());
    // These belong to the order chosen before the search. The photo list and photos are emptied
    // together, as one indexes the other.
    lines->setRows({});
    lvPhoto->clear();
    photos.clear();
}

// Loads into locals first and shows them only when both queries have succeeded, so a failure
// leaves the former lines and photos on screen rather than the lines of one order beside the
// photos of another.
void TfrmSal_RecMastQuery::DBGridEh1CellClick(int row)
{
    if (row < 0 || row >= static_cast<int>(orders->rowCount()))
        return;
    const QString docNo = orders->value(static_cast<size_t>(row), QStringLiteral("sDocNo")).toString();
    TReportRows garmentLines;
    std::vector<TPhotoThumb> thumbs;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            garmentLines = QueryGarmentLines(c, docNo);
            thumbs = LoadPhotoThumbnails(c, docNo);
        }))
        return;
    lines->setRows(std::move(garmentLines));
    photos = std::move(thumbs);
    lvPhoto->clear();
    for (const TPhotoThumb& p : photos)
        lvPhoto->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(p.thumb)), p.sSeqNo));
}

// Reached by click and by key with a list row. The bytes can be decoded here, since
// LoadPhotoThumbnails kept only photos it could read.
void TfrmSal_RecMastQuery::lvPhotoClick(int index)
{
    if (index < 0 || index >= static_cast<int>(photos.size()))
        return;
    QImage picture;
    picture.loadFromData(photos[static_cast<size_t>(index)].photo);
    TfrmShowPhoto view(picture, this);
    ui::execModal(view);
}

void TfrmSal_RecMastQuery::BitBtn15Click()
{
    ExportReportGrid(*orders, windowTitle());
}

// Prints the label of the current garment line, or those of the whole order when no line is
// current.
void TfrmSal_RecMastQuery::bbPrintClick()
{
    const int row = orders->grid->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(orders->rowCount()))
        return;
    const QVariantMap order = orders->table().rowMap(static_cast<size_t>(row));
    const QString docNo = order.value(QStringLiteral("sDocNo")).toString();
    const int lineRow = lines->grid->currentIndex().row();
    const QString seqNo = lineRow >= 0 && lineRow < static_cast<int>(lines->rowCount())
                              ? lines->value(static_cast<size_t>(lineRow), QStringLiteral("sSeqNo")).toString()
                              : QString();
    RunShowingDbError([&] {
        counter::TtSal_RecDetl details(dmDatabase->adoCnn);
        details.LoadRecords(db::Where(QStringLiteral(" where sDocNo=:sDocNo"), {{QStringLiteral(":sDocNo"), docNo}}));
        std::vector<counter::TtSal_RecDetlRec> chosen;
        for (const auto& r : details.Records)
            if (seqNo.isEmpty() || r->sSeqNo == seqNo)
                chosen.push_back(*r);
        // The quantity is the order's, not the number of labels: one line chosen from an order of
        // 3 passes one record and 3.
        const QString error =
            dmDatabase->PrintGarmentLabels(chosen, order.value(QStringLiteral("nClothesQty")).toInt(),
                                           db::Connection::readDateTime(order.value(QStringLiteral("dtPlanDate"))));
        if (!error.isEmpty())
            ui::showMessage(error, this);
    });
}

// Opens pickup on the current order. The right is looked up at this moment; a failed lookup ends
// the method just as a refusal does, so pickup opens only on a clear yes. With no opener
// registered under the name, nothing happens.
void TfrmSal_RecMastQuery::DBGridEh1DblClick()
{
    const int row = orders->grid->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(orders->rowCount()))
        return;
    const QString docNo = orders->value(static_cast<size_t>(row), QStringLiteral("sDocNo")).toString();
    bool allowed = false;
    if (!RunShowingDbError([&] { allowed = HasRight(dmDatabase->OperatorRoleID, FunctionNo::Pickup); }))
        return;
    if (!allowed) {
        ui::showMessage(QStringLiteral("你没有权限"), this);
        return;
    }
    // Pickup lives in the sales forms, which register how to open it on an order.
    if (const forms::DocOpener* open = forms::FindDocOpener(QStringLiteral("acTakeClothes")))
        (*open)(this, docNo);
}

// Works on the current garment line, not on the order. No line and a line without a number both
// give an empty text and get the same message.
void TfrmSal_RecMastQuery::Button1Click()
{
    const int row = lines->grid->currentIndex().row();
    const QString seqNo = row >= 0 && row < static_cast<int>(lines->rowCount())
                              ? lines->value(static_cast<size_t>(row), QStringLiteral("sSeqNo")).toString()
                              : QString();
    if (seqNo.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择衣物"), this);
        return;
    }
    // The reader reports its own failure; the tag is written or it is not.
    if (dmDatabase->Card)
        dmDatabase->Card->WriteGarmentTag(dmDatabase->M1Machine, dmDatabase->M1Port, seqNo);
}
