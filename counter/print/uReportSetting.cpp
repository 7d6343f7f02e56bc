/*
 * Opens a receipt template from a chosen path, or the built-in one of the design style, and edits
 * it in a modal designer against a made-up order. The designer's widgets mirror one report_: the
 * fill methods write it to the widgets, the read methods write the widgets back, and
 * refreshPreview draws the result. While code fills the widgets filling_ is set, so that their
 * change signals do not store half-filled values. Edits set modified_, which a successful save
 * clears and done checks before closing.
 */
#include "counter/print/uReportSetting.h"

#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptReports.h"
#include "counter/print/uReportNames.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order the preview shows.
TReceiptInputs previewOrder()
{
    TReceiptInputs in;
    auto& m = in.Mast;
    m.sDocNo = QStringLiteral("A000123");
    m.sHangNo = QStringLiteral("18");
    m.sCstName = QStringLiteral("王女士");
    m.sTel = QStringLiteral("13800000000");
    m.sAddress = QStringLiteral("中山路8号");
    m.nClothesQty = 2;
    m.dtPlanDate = Clock::now().addDays(3);
    m.nPayFlag = 1;
    m.cTotalAmt = Currency::fromInt(45);
    m.cCash = Currency::fromInt(45);
    m.cTotalCost = Currency::fromInt(45);
    const QString names[] = {QStringLiteral("西装上衣"), QStringLiteral("羊毛大衣")};
    // Details, Clothes and Extras grow together, so one index means the same garment in all three.
    // The prices come to 20 + 5 * 0 = 20 and 20 + 5 * 1 = 25, which add up to the 45 in the
    // header, and the two passes match its quantity of 2.
    for (int i = 0; i < 2; ++i) {
        counter::TtSal_RecDetlRec d;
        d.sDocNo = m.sDocNo;
        d.sSeqNo = QStringLiteral("A000123-%1").arg(i + 1);
        d.sClothesName = names[i];
        d.nClothesQty = 1;
        d.sServiceName = QStringLiteral("干洗");
        d.sGradeName = QStringLiteral("普通");
        d.cServicePrice = Currency::fromInt(20 + 5 * i);
        in.Details.push_back(d);
        counter::TtSal_ClothesRec g;
        g.sSeqNo = d.sSeqNo;
        g.sClothesName = d.sClothesName;
        g.sColorName = QStringLiteral("黑色");
        g.nHookNo = 10 + i;
        g.sStkName = QStringLiteral("A架");
        in.Clothes.push_back(g);
        in.Extras.push_back({});
    }
    return in;
}

// A band in the band list: its kind, data source and height.
QString bandText(const reports::Band& b)
{
    // The height is rounded for the list alone: 12.34 is listed as 12.3 mm while the band keeps
    // its value.
    return QStringLiteral("%1 %2 (%3 mm)")
        .arg(reportnames::Caption(reportnames::Kind::BandKind, b.kind),
             reportnames::Caption(reportnames::Kind::Pipeline, b.pipeline))
        .arg(b.height, 0, 'f', 1);
}

// The position of a title here is its column number. fillElements lists its cells in this order
// and readElements reads them by number: 0 the type, 1 to 4 place and size, 5 the text, 6 to 8
// data source, field and format, 9 the font size. A column added or moved has to change in all
// three places.
const QStringList kColumns = {QStringLiteral("类型"),   QStringLiteral("X"),    QStringLiteral("Y"),
                              QStringLiteral("宽"),     QStringLiteral("高"),   QStringLiteral("文字"),
                              QStringLiteral("数据源"), QStringLiteral("字段"), QStringLiteral("格式"),
                              QStringLiteral("字号"),   QStringLiteral("粗体"), QStringLiteral("对齐"),
                              QStringLiteral("虚线")};

// These three count from 0 in kColumns and shift with any column put in before them.
constexpr int kBoldColumn = 10;
constexpr int kAlignColumn = 11;
constexpr int kDottedColumn = 12;

// The alignment as the designer shows it, and back; the stored codes are
// taken as typed too.
const std::pair<const char*, const char*> kAlignments[] = {
    {"left", "左对齐"}, {"center", "居中"}, {"right", "右对齐"}};

// A code that is not in the table shows as the first entry, left. readElements reads whole rows
// back, so the next edit in that band then stores it as left.
QString alignCaption(const QString& code)
{
    for (const auto& [c, caption] : kAlignments)
        if (code == QLatin1String(c))
            return QString::fromUtf8(caption);
    return QString::fromUtf8(kAlignments[0].second);
}

// Text that is neither a caption nor a code, an emptied cell included, becomes left, so an element
// read from the table gets one of the three codes.
QString alignCode(const QString& shown)
{
    for (const auto& [code, caption] : kAlignments)
        if (shown == QString::fromUtf8(caption) || shown == QLatin1String(code))
            return QString::fromLatin1(code);
    return QStringLiteral("left");
}

} // namespace

// The design style is no argument: it starts at 2, and a caller that wants the roll sets
// DesignStyle to 4 before the designer button is pressed, since the click reads it.
TfrmReportSetting::TfrmReportSetting(const QString& programFolder, QWidget* owner)
    : TfrmBase(owner), folder_(programFolder)
{
    setObjectName(QStringLiteral("frmReportSetting"));
    setWindowTitle(QStringLiteral("单据打印设置"));
    edtPath = new QLineEdit(this);
    btnOpenDlg = new QPushButton(QStringLiteral("..."), this);
    btnDesigner = new QPushButton(QStringLiteral("打开设计"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("路径"), this));
    pathRow->addWidget(edtPath, 1);
    pathRow->addWidget(btnOpenDlg);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDesigner);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
    resize(420, 110);
    connect(btnOpenDlg, &QPushButton::clicked, this, &TfrmReportSetting::btnOpenDlgClick);
    connect(btnDesigner, &QPushButton::clicked, this, &TfrmReportSetting::btnDesignerClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmReportSetting::btnCloseClick);
    // The path is the window's one field: Enter there opens the designer.
    connect(edtPath, &QLineEdit::returnPressed, this, &TfrmReportSetting::btnDesignerClick);
}

void TfrmReportSetting::btnOpenDlgClick()
{
    // An empty answer from the file dialog leaves the box empty, and btnDesignerClick then opens
    // the built-in report.
    edtPath->clear();
    edtPath->setText(ui::dialogs().openFileName(this, windowTitle(), folder_, QStringLiteral("报表文件 (*.rtm)")));
}

void TfrmReportSetting::btnDesignerClick()
{
    // Only these two styles have a report to design; with another one the click does nothing.
    if (DesignStyle != 2 && DesignStyle != 4)
        return;
    // The built-in report is the starting point and stays when the box is empty or names no
    // existing file. A file that exists but cannot be loaded ends the click with its reason, so
    // the user does not edit the built-in report believing it to be the file.
    reports::Template report = DesignStyle == 2 ? BuiltInReceiptA4() : BuiltInReceiptCustom();
    const QString path = edtPath->text().trimmed();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QString error;
        if (!reports::LoadTemplate(path, report, &error)) {
            ui::showMessage(QStringLiteral("模板文件无法读取：") + error, this);
            return;
        }
    }
    // The designer owns the report from here, and nothing is read back from it afterwards: edits
    // outlive it only in a file it saved.
    TfrmReportDesigner designer(std::move(report), DesignStyle, folder_, this);
    ui::execModal(designer);
}

void TfrmReportSetting::btnCloseClick() { close(); }

TfrmReportDesigner::TfrmReportDesigner(reports::Template report, int style, const QString& programFolder,
                                       QWidget* owner)
    : QDialog(owner), report_(std::move(report)), folder_(programFolder)
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计"));
    TReceiptSettings s;
    s.CompanyShortName = QStringLiteral("本店名称");
    s.sAddress = QStringLiteral("本店地址");
    s.sTel = QStringLiteral("服务热线");
    s.sHello = QStringLiteral("谢谢惠顾");
    s.sLogo1 = QStringLiteral("顾客联");
    s.OperatorID = QStringLiteral("001");
    s.ShopNo = QStringLiteral("01");
    s.Now = Clock::now();
    TReceiptReports filler;
    // Only the filler's data is kept. It feeds the preview, the data source box and the field
    // tree, so the tree offers just those fields that the sample order of this style carries.
    if (style == 2)
        filler.FillA4(previewOrder(), s);
    else
        filler.FillCustom(previewOrder(), s);
    sample_ = filler.Data;

    lstBands = new QListWidget(this);
    cbBandKind = new QComboBox(this);
    // The user sees the caption, while the code travels as item data. readBand stores that data
    // and fillElements looks the entry up by it, so captions never get into the template.
    for (const QString& kind : reportnames::Codes(reportnames::Kind::BandKind))
        cbBandKind->addItem(reportnames::Caption(reportnames::Kind::BandKind, kind), kind);
    cbBandPipeline = new QComboBox(this);
    // The blank entry stands for a band without a data source; fillElements selects it when the
    // band's pipeline is empty.
    cbBandPipeline->addItem(QString(), QString());
    edtBandHeight = new QDoubleSpinBox(this);
    edtBandHeight->setRange(0, 1000);
    edtBandHeight->setSuffix(QStringLiteral(" mm"));
    btnAddBand = new QPushButton(QStringLiteral("加区"), this);
    btnDeleteBand = new QPushButton(QStringLiteral("删区"), this);
    tvFields = new QTreeWidget(this);
    tvFields->setHeaderLabel(QStringLiteral("数据字段"));
    // Pipelines become top-level items and their fields the children, each with its code under
    // Qt::UserRole. AddElement depends on this depth: an item with a parent is a field, and the
    // parent names its pipeline.
    for (const auto& [name, pipeline] : sample_) {
        const QString caption = reportnames::Caption(reportnames::Kind::Pipeline, name);
        cbBandPipeline->addItem(caption, name);
        auto* top = new QTreeWidgetItem(tvFields, {caption});
        top->setData(0, Qt::UserRole, name);
        for (const QString& f : pipeline.fields) {
            auto* item = new QTreeWidgetItem(top, {reportnames::Caption(reportnames::Kind::Field, f)});
            item->setData(0, Qt::UserRole, f);
            item->setToolTip(0, f);
        }
    }
    auto* bandForm = new QFormLayout;
    bandForm->addRow(QStringLiteral("类别"), cbBandKind);
    bandForm->addRow(QStringLiteral("数据源"), cbBandPipeline);
    bandForm->addRow(QStringLiteral("高度"), edtBandHeight);
    auto* bandButtons = new QHBoxLayout;
    bandButtons->addWidget(btnAddBand);
    bandButtons->addWidget(btnDeleteBand);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("报表区"), left));
    leftLayout->addWidget(lstBands, 1);
    leftLayout->addLayout(bandForm);
    leftLayout->addLayout(bandButtons);
    leftLayout->addWidget(tvFields, 2);

    grdElements = new QTableWidget(0, int(kColumns.size()), this);
    grdElements->setHorizontalHeaderLabels(kColumns);
    grdElements->verticalHeader()->hide();
    grdElements->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnAddLabel = new QPushButton(QStringLiteral("加标签"), this);
    btnAddField = new QPushButton(QStringLiteral("加字段"), this);
    btnAddLine = new QPushButton(QStringLiteral("加线条"), this);
    btnAddBox = new QPushButton(QStringLiteral("加方框"), this);
    btnAddBarcode = new QPushButton(QStringLiteral("加条码"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    auto* elementButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAddLabel, btnAddField, btnAddLine, btnAddBox, btnAddBarcode, btnDelete})
        elementButtons->addWidget(b);
    elementButtons->addStretch();
    auto* middle = new QWidget(this);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->addWidget(new QLabel(QStringLiteral("元素（毫米、磅）"), middle));
    middleLayout->addWidget(grdElements, 1);
    middleLayout->addLayout(elementButtons);

    lblPreview = new QLabel(this);
    lblPreview->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(lblPreview);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(scroll);
    split->setSizes({240, 560, 400});

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSaveAs = new QPushButton(QStringLiteral("另存为..."), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("保存后从下一张单据起使用本模板"), this));
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnSaveAs);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(1200, 700);

    // Enter in a box adds nothing: no button is the default one.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    connect(lstBands, &QListWidget::currentRowChanged, this, [this] { fillElements(); });
    // These signals come for changes made by code too, which is why readBand and readElements
    // return while filling_ is set.
    connect(cbBandKind, &QComboBox::currentIndexChanged, this, [this] { readBand(); });
    connect(cbBandPipeline, &QComboBox::currentIndexChanged, this, [this] { readBand(); });
    connect(edtBandHeight, &QDoubleSpinBox::valueChanged, this, [this] { readBand(); });
    // A changed tick raises itemChanged just as changed text does, so bold and dotted need no
    // handler of their own.
    connect(grdElements, &QTableWidget::itemChanged, this, [this] { readElements(); });
    // The arrows choose a band, Enter goes on to its elements; Enter on a
    // data field adds it to the band; Enter on an element's cell edits it.
    ui::ChooseByKeys(lstBands, [this](const QModelIndex&) { grdElements->setFocus(Qt::TabFocusReason); });
    ui::ChooseByKeys(tvFields, [this](const QModelIndex& at) {
        // Only fields have a parent; Enter on a pipeline's own row adds nothing.
        if (at.parent().isValid())
            AddElement(QStringLiteral("field"));
    });
    ui::EditByKeys(grdElements);
    connect(btnAddLabel, &QPushButton::clicked, this, [this] { AddElement(QStringLiteral("label")); });
    connect(btnAddField, &QPushButton::clicked, this, [this] { AddElement(QStringLiteral("field")); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { AddElement(QStringLiteral("line")); });
    connect(btnAddBox, &QPushButton::clicked, this, [this] { AddElement(QStringLiteral("box")); });
    connect(btnAddBarcode, &QPushButton::clicked, this, [this] { AddElement(QStringLiteral("barcode")); });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        reports::Band* b = currentBand();
        const int row = grdElements->currentRow();
        // The table is not sorted and fillElements writes one row for each element in order, so
        // the row number is also the element's index. It is -1 when no cell is current.
        if (b && row >= 0 && row < int(b->elements.size())) {
            b->elements.erase(b->elements.begin() + row);
            modified_ = true;
            fillElements();
        }
    });
    connect(btnAddBand, &QPushButton::clicked, this, [this] {
        // The new band goes in right after the selected one: with row 2 selected it becomes row 3.
        // With none selected, -1 + 1 = 0 puts it first.
        const int at = lstBands->currentRow() + 1;
        report_.bands.insert(report_.bands.begin() + at, reports::Band{});
        modified_ = true;
        fillBands();
        // fillBands restores the old row, so the new band can be selected only after it.
        lstBands->setCurrentRow(at);
    });
    connect(btnDeleteBand, &QPushButton::clicked, this, [this] {
        const int row = lstBands->currentRow();
        if (row >= 0 && row < int(report_.bands.size())) {
            report_.bands.erase(report_.bands.begin() + row);
            modified_ = true;
            fillBands();
        }
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveAsShopTemplate(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        const QString path =
            ui::dialogs().saveFileName(this, windowTitle(), folder_, QStringLiteral("报表文件 (*.rtm)"));
        QString error;
        // Without a path, or when saving fails, modified_ stays set and closing still asks. A
        // successful save clears it, whichever file was written.
        if (path.isEmpty())
            return;
        if (!reports::SaveTemplate(path, report_, &error))
            ui::showMessage(QStringLiteral("保存失败：") + error, this);
        else
            modified_ = false;
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    fillBands();
    // fillBands keeps the selection the list had, which is none at this point. Choosing the first
    // row here fills the table through currentRowChanged.
    if (!report_.bands.empty())
        lstBands->setCurrentRow(0);
    refreshPreview();
}

// The folder and the file name are joined as they are, so the folder has to end with its
// separator. After a failure modified_ stays set, and done still asks before the edits are lost.
bool TfrmReportDesigner::SaveAsShopTemplate()
{
    QString error;
    if (!reports::SaveTemplate(folder_ + ReceiptTemplateFileName(), report_, &error)) {
        ui::showMessage(QStringLiteral("保存失败：") + error, this);
        return false;
    }
    modified_ = false;
    return true;
}

void TfrmReportDesigner::done(int result)
{
    // "关闭", Esc and the window's close button all end here.
    if (modified_ && !ui::askDefaultNo(QStringLiteral("模板已修改，尚未保存。是否放弃修改并关闭？"), this))
        return;
    // Only this call hides the dialog and sets its result; the return above leaves it open with
    // the edits in place.
    QDialog::done(result);
}

// The pointer leads into report_.bands and is no longer valid once a band is inserted or erased,
// so callers fetch it anew for each action. It is null when no row is selected. The upper bound
// matters after a band was erased and before fillBands has caught up, while the list is still
// longer than the report.
reports::Band* TfrmReportDesigner::currentBand()
{
    const int row = lstBands->currentRow();
    return row >= 0 && row < int(report_.bands.size()) ? &report_.bands[size_t(row)] : nullptr;
}

void TfrmReportDesigner::fillBands()
{
    filling_ = true;
    const int keep = lstBands->currentRow();
    lstBands->clear();
    for (const reports::Band& b : report_.bands)
        lstBands->addItem(bandText(b));
    filling_ = false;
    // The list may have become shorter: after the last of 3 bands is deleted, keep is 2 and the
    // count is 2, so row 1 is selected. With no bands left the result is -1, no selection.
    lstBands->setCurrentRow(qMin(keep, lstBands->count() - 1));
    // setCurrentRow signals only when the row changes, so the table and the preview are refilled
    // here for the case that it signals nothing.
    fillElements();
}

void TfrmReportDesigner::fillElements()
{
    // Has to be set before the first box changes. Otherwise setting the kind would run readBand,
    // which would store the previous band's data source and height, still in the other two boxes,
    // into the band now selected.
    filling_ = true;
    const reports::Band* b = currentBand();
    grdElements->setRowCount(b ? int(b->elements.size()) : 0);
    if (b) {
        cbBandKind->setCurrentIndex(cbBandKind->findData(b->kind));
        cbBandPipeline->setCurrentIndex(cbBandPipeline->findData(b->pipeline));
        edtBandHeight->setValue(b->height);
        for (int r = 0; r < int(b->elements.size()); ++r) {
            const reports::Element& e = b->elements[size_t(r)];
            // Same order as kColumns. The two empty cells, 10 and 12, get their ticks below.
            const QStringList cells = {reportnames::Caption(reportnames::Kind::ElementType, e.type),
                                       QString::number(e.x),
                                       QString::number(e.y),
                                       QString::number(e.w),
                                       QString::number(e.h),
                                       e.text,
                                       reportnames::Caption(reportnames::Kind::Pipeline, e.pipeline),
                                       reportnames::Caption(reportnames::Kind::Field, e.field),
                                       e.format,
                                       QString::number(e.size),
                                       QString(),
                                       alignCaption(e.align),
                                       QString()};
            for (int c = 0; c < int(cells.size()); ++c)
                grdElements->setItem(r, c, new QTableWidgetItem(cells[c]));
            // Bold and dotted are ticks, not 0 and 1.
            for (const auto& [column, on] : {std::pair{kBoldColumn, e.bold}, std::pair{kDottedColumn, e.dotted}}) {
                QTableWidgetItem* tick = grdElements->item(r, column);
                // Without Qt::ItemIsEditable the cell takes no text, only the tick.
                tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                tick->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    // Has to be cleared before refreshPreview, which does nothing while it is set.
    filling_ = false;
    refreshPreview();
}

// Reads the whole table back, not just the changed cell, so one edit writes all elements of the
// selected band from their rows.
void TfrmReportDesigner::readElements()
{
    reports::Band* b = currentBand();
    if (filling_ || !b)
        return;
    auto cell = [this](int r, int c) {
        const QTableWidgetItem* it = grdElements->item(r, c);
        return it ? it->text().trimmed() : QString();
    };
    for (int r = 0; r < grdElements->rowCount() && r < int(b->elements.size()); ++r) {
        reports::Element& e = b->elements[size_t(r)];
        const QString type = reportnames::Code(reportnames::Kind::ElementType, cell(r, 0));
        // An unknown type leaves the element as it was, though the cell shows what was typed until
        // the table is filled again. No button adds a "sum", so this cell is where an element
        // becomes one.
        if (QStringList{"label", "field", "sum", "line", "box", "barcode"}.contains(type))
            e.type = type;
        e.x = cell(r, 1).toDouble();
        e.y = cell(r, 2).toDouble();
        e.w = qMax(0.0, cell(r, 3).toDouble());
        e.h = qMax(0.0, cell(r, 4).toDouble());
        e.text = cell(r, 5);
        e.pipeline = reportnames::Code(reportnames::Kind::Pipeline, cell(r, 6));
        e.field = reportnames::Code(reportnames::Kind::Field, cell(r, 7));
        e.format = cell(r, 8);
        const double size = cell(r, 9).toDouble();
        // Sizes above 0 and up to 200 are taken as typed. For 0, -3, 250 or text that is no number
        // the size falls back to 9.
        e.size = size > 0 && size <= 200 ? size : 9;
        const auto ticked = [this, r](int column) {
            const QTableWidgetItem* it = grdElements->item(r, column);
            return it && it->checkState() == Qt::Checked;
        };
        e.bold = ticked(kBoldColumn);
        e.align = alignCode(cell(r, kAlignColumn));
        e.dotted = ticked(kDottedColumn);
    }
    modified_ = true;
    refreshPreview();
}

void TfrmReportDesigner::readBand()
{
    reports::Band* b = currentBand();
    if (filling_ || !b)
        return;
    // A change in one box stores all three, which is harmless only because fillElements has set
    // them from this same band.
    b->kind = cbBandKind->currentData().toString();
    b->pipeline = cbBandPipeline->currentData().toString();
    b->height = edtBandHeight->value();
    modified_ = true;
    filling_ = true;
    // There is a current item here, since currentBand returns a band only for a selected row.
    lstBands->currentItem()->setText(bandText(*b));
    filling_ = false;
    refreshPreview();
}

void TfrmReportDesigner::AddElement(const QString& type)
{
    reports::Band* b = currentBand();
    if (!b)
        return;
    reports::Element e;
    e.type = type;
    if (type == QLatin1String("label"))
        e.text = QStringLiteral("标签");
    if (type == QLatin1String("line"))
        e.h = 0;
    // A barcode is added without asking for a field, so it starts on the order number; the table
    // can change that afterwards.
    if (type == QLatin1String("barcode")) {
        e.w = 50;
        e.h = 10;
        e.pipeline = QStringLiteral("Mast");
        e.field = QStringLiteral("sDocNo");
    }
    if (type == QLatin1String("field")) {
        const QTreeWidgetItem* it = tvFields->currentItem();
        // Returning before push_back leaves the band and modified_ untouched when no field is
        // selected, or only a pipeline.
        if (!it || !it->parent()) {
            ui::showMessage(QStringLiteral("请先在数据字段中选择一个字段"), this);
            return;
        }
        e.pipeline = it->parent()->data(0, Qt::UserRole).toString();
        e.field = it->data(0, Qt::UserRole).toString();
    }
    b->elements.push_back(e);
    modified_ = true;
    fillElements();
    // The element was appended, so the last row is the new one. Making it current lets the delete
    // button act on it at once.
    grdElements->setCurrentCell(grdElements->rowCount() - 1, 0);
}

void TfrmReportDesigner::refreshPreview()
{
    if (filling_)
        return;
    const std::vector<QImage> pages = reports::RenderImages(report_, sample_, 96);
    // When no page comes out, the last picture stays.
    if (!pages.empty())
        lblPreview->setPixmap(QPixmap::fromImage(pages.front()));
}
