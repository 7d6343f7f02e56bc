/*
 * Drives a garment conveyor from a small modal form. RunMoveHook works out the library's path,
 * loads it and runs the form, which borrows the device and keeps its own list of garments. The
 * first show opens the port and brings the first garment; from then on position_ is the index of
 * the next one, which the button hands to bring. Ending the form leads to done, where the port is
 * closed.
 */
#include "counter/sales/uMoveHook.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/conveyor/Conveyor.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The controller library's file name.
constexpr inikeys::Key ConveyorLibrary{inikeys::File::PosCfg, "Pos", "ConveyorLibrary",
                                       inikeys::Type::Text,   0,     "libpTransdll.so"};
constexpr int kBaud = 9600;
} // namespace

TfrmMoveHook::TfrmMoveHook(QWidget* owner, conveyor::Conveyor& device, std::vector<counter::TtSal_ClothesRec> garments,
                           int port)
    : TfrmBase(owner, 0, QStringLiteral("取衣")), device_(device), garments_(std::move(garments)), port_(port)
{
    setWindowTitle(QStringLiteral("取衣"));
    memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    btnNext = new QPushButton(QStringLiteral("下一件"), this);
    btnEnd = new QPushButton(QStringLiteral("结束"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNext);
    buttons->addWidget(btnEnd);
    auto* all = new QVBoxLayout(this);
    all->addWidget(memo, 1);
    all->addLayout(buttons);
    resize(360, 260);
    connect(btnNext, &QPushButton::clicked, this, &TfrmMoveHook::btnNextClick);
    connect(btnEnd, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmMoveHook::~TfrmMoveHook() = default;

QString TfrmMoveHook::GarmentText(const counter::TtSal_ClothesRec& g)
{
    return QStringList{QStringLiteral("衣物编号:") + g.sSeqNo,
                       QStringLiteral("衣物名称:") + g.sClothesName,
                       QStringLiteral("数量:") + QString::number(static_cast<long long>(g.nClothesQty)),
                       QStringLiteral("颜色:") + g.sColorName,
                       QStringLiteral("品牌:") + g.sBrandName,
                       QStringLiteral("挂衣号:") + counter::HookNoText(g.nHookNo)}
        .join(QLatin1Char('\n'));
}

void TfrmMoveHook::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A form can get several show events; activated_ keeps the port from being opened and the
    // first hook from being called again.
    if (!activated_) {
        activated_ = true;
        activate();
    }
}

void TfrmMoveHook::activate()
{
    if (device_.Init(static_cast<std::uint16_t>(port_), kBaud) != 0) {
        btnNext->setEnabled(false);
        ui::showMessage(QStringLiteral("打开端口失败"), this);
        return;
    }
    if (garments_.empty()) {
        btnNext->setEnabled(false);
        return;
    }
    bring(0);
    // bring may just have disabled the button after a failed move, so its state is part of the
    // condition. A single garment leaves nothing to go on to either.
    btnNext->setEnabled(btnNext->isEnabled() && garments_.size() > 1);
}

// index must be below garments_.size(), which both callers check. The text is shown and position_
// moved on before the hook is called, so after a failed move the clerk still sees which garment it
// was; index 0 leaves position_ at 1.
void TfrmMoveHook::bring(size_t index)
{
    memo->setPlainText(GarmentText(garments_[index]));
    position_ = index + 1;
    if (device_.MoveTo(garments_[index].nHookNo) != 0)
        btnNext->setEnabled(false);
}

void TfrmMoveHook::btnNextClick()
{
    if (position_ < garments_.size())
        bring(position_);
    if (position_ >= garments_.size())
        reject();
}

void TfrmMoveHook::done(int r)
{
    // closed_ lets a repeated call end the dialog without closing the port twice.
    if (!closed_) {
        closed_ = true;
        device_.Close(port_ + 1);
    }
    TfrmBase::done(r);
}

void RunMoveHook(QWidget* owner, const std::vector<counter::TtSal_ClothesRec>& garments, int port)
{
    const QString folder = dmDatabase ? dmDatabase->ProgramFolder() : QString();
    QString file = inikeys::readText(folder, ConveyorLibrary);
    if (file.isEmpty())
        file = QString::fromLatin1(ConveyorLibrary.textDefault);
    if (QDir::isRelativePath(file))
        file = QDir(folder).filePath(file);
    QString why;
    // Declared before the form, so the device outlives the form that holds a reference to it.
    const std::unique_ptr<conveyor::Conveyor> device = conveyor::LoadConveyorLibrary(file, &why);
    if (!device) {
        ui::showMessage(QStringLiteral("传送线控制库缺失:") + file + u'\n' + why, owner);
        return;
    }
    TfrmMoveHook form(owner, *device, garments, port);
    ui::execModal(form);
}
