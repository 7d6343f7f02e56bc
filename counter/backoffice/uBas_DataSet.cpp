/*
 * Edits several code lists that share one table and are told apart by the list name in sType. The
 * name of the current list is held in list_, which decides the rows shown, the type given to a new
 * entry, the scope of the number check and whether the icon and unit boxes appear. A choice in the
 * list at the side goes through SelectList, which changes the name, the query and the boxes
 * together, so that they cannot drift apart.
 */
#include "counter/backoffice/uBas_DataSet.h"

#include "counter/backoffice/uIconFile.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {
const QString kUnits = QStringLiteral("计量单位");
}

const QStringList& TfrmBas_DataSet::ListNames()
{
    static const QStringList names = {QStringLiteral("品牌"), QStringLiteral("计量单位"), QStringLiteral("颜色"),
                                      QStringLiteral("瑕疵"), QStringLiteral("洗后效果"), QStringLiteral("注意事项"),
                                      QStringLiteral("附件"), QStringLiteral("客户要求")};
    return names;
}

TfrmBas_DataSet::TfrmBas_DataSet(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBaseInfoBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmBas_DataSet"));
    setWindowTitle(titleText);
    // Set before the query and the type label are made, since both take their first value from it.
    list_ = ListNames().first();
    QBaseInfo.SetTable(WithColumnShown(counter::TtBas_Dataset::Definition().schema, QStringLiteral("bIcon")));
    QBaseInfo.SetSQL(QStringLiteral("Select * from tBas_DataSet where sType=:sType order by nID"),
                     {{QStringLiteral("sType"), list_}});

    lvType = new QListWidget(Body);
    lvType->setObjectName(QStringLiteral("lvType"));
    lvType->addItems(ListNames());
    lvType->setMaximumWidth(110);
    BodyLayout->addWidget(lvType);
    AddGrid(
        {{QStringLiteral("编号"), QStringLiteral("nID"), 50}, {QStringLiteral("名称"), QStringLiteral("sName"), 140}});
    QFormLayout* panel = AddPanel();
    lblType_ = new QLabel(list_, this);
    panel->addRow(QStringLiteral("代码类型"), lblType_);
    edtID = BindEdit(new QLineEdit(this), QStringLiteral("nID"));
    edtName = BindEdit(new QLineEdit(this), QStringLiteral("sName"));
    panel->addRow(QStringLiteral("编号"), edtID);
    panel->addRow(QStringLiteral("名称"), edtName);
    cbUnitKind = new QComboBox(this);
    // The second argument is the value that goes with the choice into nFlag; 0, the first kind, is
    // also what a new entry starts with.
    cbUnitKind->addItem(QStringLiteral("独立单位(如件、条)"), 0);
    cbUnitKind->addItem(QStringLiteral("混合单位(如平方)"), 1);
    BindCombo(cbUnitKind, QStringLiteral("nFlag"));
    panel_ = panel;
    panel->addRow(QStringLiteral("单位类型"), cbUnitKind);
    panel->setRowVisible(cbUnitKind, false);
    pnlIcon = new QWidget(this);
    auto* iconRow = new QHBoxLayout(pnlIcon);
    iconRow->setContentsMargins(0, 0, 0, 0);
    imgIcon = new QLabel(pnlIcon);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // Large enough for either icon size with a frame pixel on each side: the widest icon is 60,
    // giving 62, and the highest is 32, giving 34.
    imgIcon->setFixedSize(62, 34);
    imgIcon->setFrameShape(QFrame::Box);
    lblIconSize = new QLabel(pnlIcon);
    auto* load = new QPushButton(QStringLiteral("装载..."), pnlIcon);
    load->setObjectName(QStringLiteral("BitBtn1"));
    iconRow->addWidget(imgIcon);
    iconRow->addWidget(lblIconSize);
    iconRow->addWidget(load);
    panel->addRow(QStringLiteral("图标"), pnlIcon);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString file =
            ui::dialogs().openFileName(this, QStringLiteral("选择图片"), QString(), QStringLiteral("图片文件(*.bmp)"));
        if (!file.isEmpty())
            LoadIconFile(file);
    });

    // An entry without a number could never be picked by its number again.
    AddRequired(QStringLiteral("nID"), QStringLiteral("编号不能为空，请重新输入！"));
    AddRequired(QStringLiteral("sName"), QStringLiteral("名称不能为空，请重新输入！"));
    // Numbers need to be unique only within a list, so a colour and a brand may both be number 5.
    // The query therefore has two parameters, and IsUnique fills in the list name.
    SetKeyCheck(QStringLiteral("nID"), QStringLiteral("Select nID from tBas_Dataset where sType=:sType and nID=:nID"),
                QStringLiteral("编号重复，请重新输入"));
    acFind->setVisible(false);
    FormCreate();
    // The first row is chosen before the signal is connected, so SelectList does not run during
    // construction. That is why the size text and the hidden unit box are set by hand here, to
    // match the first list.
    lvType->setCurrentRow(0);
    lblIconSize->setText(QStringLiteral("60*30"));
    connect(lvType, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty())
            SelectList(name);
    });
    // The arrows choose a code list; Enter goes on to its codes.
    ui::ChooseByKeys(lvType, [this](const QModelIndex&) { Grid()->setFocus(Qt::TabFocusReason); });
    resize(640, 420);
}

void TfrmBas_DataSet::SelectList(const QString& name)
{
    // When the user does not agree to leave the edited entry, the list at the side has already
    // moved on, so its mark is put back to the list still being shown.
    if (QBaseInfo.Editing() && !AskSaveChanges()) {
        const int row = int(ListNames().indexOf(list_));
        // Without the block, moving the mark back would emit currentTextChanged, enter this method
        // again and ask the same question a second time.
        const QSignalBlocker block(lvType);
        lvType->setCurrentRow(row);
        return;
    }
    list_ = name;
    lblType_->setText(name);
    // The query text stays the same for every list; only its parameter changes, and it must do so
    // before Open runs the query.
    QBaseInfo.SetParam(QStringLiteral("sType"), name);
    try {
        QBaseInfo.Open();
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
    panel_->setRowVisible(cbUnitKind, name == kUnits);
    const QSize size = IconSize();
    panel_->setRowVisible(pnlIcon, !size.isEmpty());
    // For a list without icons the size is the default QSize and the text becomes "-1*-1", but the
    // row holding it has just been hidden.
    lblIconSize->setText(QStringLiteral("%1*%2").arg(size.width()).arg(size.height()));
    // Called directly so that the picture is redrawn for the entry that is current in the new
    // list.
    dsBaseInfoStateChange();
}

// Only brands and colours have icons. The empty size is the sign for none: SelectList hides the
// icon row on it.
QSize TfrmBas_DataSet::IconSize() const
{
    if (list_ == QStringLiteral("品牌"))
        return {60, 30};
    if (list_ == QStringLiteral("颜色"))
        return {32, 32};
    return {};
}

void TfrmBas_DataSet::LoadIconFile(const QString& fileName)
{
    TakeIconFile(this, imgIcon, QBaseInfo, fileName, IconSize());
}

void TfrmBas_DataSet::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // The label is null until the constructor has reached it; a state change before that has
    // nowhere to draw.
    if (!imgIcon)
        return;
    ShowIcon(imgIcon, QBaseInfo.FieldValue(QStringLiteral("bIcon")).toByteArray());
}

bool TfrmBas_DataSet::IsUnique(const QString& paramName, const QVariant& value)
{
    // The base class supplies the number under paramName but knows nothing of the list name, so
    // that has to be in place before its check runs.
    QIsUnique.SetParam(QStringLiteral("sType"), list_);
    return TfrmBaseInfoBase::IsUnique(paramName, value);
}

void TfrmBas_DataSet::acNewExecute()
{
    if (list_.isEmpty()) {
        ui::messageBox(ui::applicationTitle(), QStringLiteral("请选择类型"), ui::Buttons::Ok, ui::Icon::Critical, this);
        return;
    }
    TfrmBaseInfoBase::acNewExecute();
    edtID->setFocus();
}

void TfrmBas_DataSet::QBaseInfoAfterInsert()
{
    TfrmBaseInfoBase::QBaseInfoAfterInsert();
    // No box on the form shows sType. Without this the entry would belong to no list, and the
    // query, which filters by sType, would not bring it back.
    QBaseInfo.AssignField(QStringLiteral("sType"), list_);
    QBaseInfo.AssignField(QStringLiteral("nFlag"), 0);
}

void TfrmBas_DataSet::acSaveExecute()
{
    TfrmBaseInfoBase::acSaveExecute();
    edtName->setFocus();
}

void TfrmBas_DataSet::showEvent(QShowEvent* e)
{
    TfrmBaseInfoBase::showEvent(e);
    edtID->setFocus();
}
