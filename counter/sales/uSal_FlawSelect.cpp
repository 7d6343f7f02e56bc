/*
 * Builds a flaw description from clicks on a drawn garment, clicks in the flaw list and free
 * typing, and can attach photos. The constructor creates the widgets once; FormShow then loads
 * what depends on the garment, so the caller sets the input fields before it runs. Area and flaw
 * clicks both pass the current text of edtFlaw through flawText_ and write the answer back, which
 * makes the edit field the one place where the text lives. Photos wait in frames_ and reach the
 * caller's rows in btnOKClick, which also hands over the text.
 */
#include "counter/sales/uSal_FlawSelect.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/devices/uPhotoShoot.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where the areas lie on the garment, as fractions of the picture's width and
// height: collar, shoulders, chest, sleeves, cuffs, waist and hem.
constexpr std::array<QPointF, pickers::AreaCount> kAreaPlaces{{
    {0.50, 0.09},
    {0.32, 0.17},
    {0.68, 0.17},
    {0.38, 0.33},
    {0.62, 0.33},
    {0.15, 0.33},
    {0.85, 0.33},
    {0.09, 0.53},
    {0.91, 0.53},
    {0.38, 0.58},
    {0.62, 0.58},
    {0.38, 0.82},
    {0.62, 0.82},
}};

// A picture of a garment's front or back with the area buttons on it.
class TGarmentPicture : public QWidget {
public:
    // The minimum size leaves room for the area buttons; the outline and the button places scale
    // with whatever size the layout gives.
    TGarmentPicture(bool front, QWidget* parent) : QWidget(parent), front_(front) { setMinimumSize(340, 360); }
    // The area number is the index into kAreaPlaces, and at() throws when it is out of range. The
    // button arrives without a parent, so setParent is also what gives it an owner.
    void AddButton(QPushButton* b, int area)
    {
        b->setParent(this);
        buttons_.at(size_t(area)) = b;
    }
    // Must run again after a caption changes, not only after a resize, because a button's width
    // follows its text.
    void PlaceButtons()
    {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            QPushButton* b = buttons_[i];
            if (!b)
                continue;
            // As narrow as the name allows, so neighbouring areas do not
            // cover each other, and never past the picture's edge.
            const QSize s(std::max(b->fontMetrics().horizontalAdvance(b->text()) + 14, 40), b->sizeHint().height());
            // The fractions give the button's centre: in a picture of 340 by 360, area 0 is
            // centred at x 170, y 32.4.
            const QPointF c(kAreaPlaces[i].x() * width(), kAreaPlaces[i].y() * height());
            // An 80 wide button for area 7 in a 340 wide picture would start at 30.6 - 40, left of
            // the edge, and is moved to 0. The inner max keeps the upper bound from falling below
            // 0 when the button is wider than the picture, as std::clamp needs ordered bounds.
            const int x = std::clamp(int(c.x() - s.width() / 2.0), 0, std::max(0, width() - s.width()));
            const int y = std::clamp(int(c.y() - s.height() / 2.0), 0, std::max(0, height() - s.height()));
            b->setGeometry(QRect(QPoint(x, y), s));
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { PlaceButtons(); }
    // Draws in fractions of the widget's size, like kAreaPlaces, so the outline and the buttons
    // stay aligned at any size.
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        auto at = [&](double x, double y) { return QPointF(x * w, y * h); };
        QPainterPath body;
        body.moveTo(at(0.40, 0.05));
        // The control point sets the depth of the neckline. The curve's lowest point lies halfway
        // between it and the 0.05 of the ends: 0.105 of the height in front, 0.065 at the back.
        body.quadTo(at(0.50, front_ ? 0.16 : 0.08), at(0.60, 0.05));
        body.lineTo(at(0.79, 0.11));
        body.lineTo(at(0.99, 0.50));
        body.lineTo(at(0.86, 0.57));
        body.lineTo(at(0.76, 0.36));
        body.lineTo(at(0.77, 0.95));
        body.lineTo(at(0.23, 0.95));
        body.lineTo(at(0.24, 0.36));
        body.lineTo(at(0.14, 0.57));
        body.lineTo(at(0.01, 0.50));
        body.lineTo(at(0.21, 0.11));
        body.closeSubpath();
        g.setPen(QPen(QColor(0x6A, 0x7A, 0x90), 2));
        g.setBrush(QColor(0xF2, 0xF5, 0xFA));
        g.drawPath(body);
        g.setPen(QPen(QColor(0xA8, 0xB4, 0xC4), 1.5, Qt::DashLine));
        if (front_) {
            g.drawLine(at(0.50, 0.16), at(0.50, 0.95)); // the opening
        } else {
            g.drawLine(at(0.30, 0.22), at(0.70, 0.22)); // the yoke
        }
    }

private:
    bool front_;
    // Indexed by area; an entry is null until AddButton fills it, and PlaceButtons skips those.
    // The widgets belong to Qt's parent, not to this array.
    std::array<QPushButton*, pickers::AreaCount> buttons_{};
};

} // namespace

TfrmSal_FlawSelect::TfrmSal_FlawSelect(QWidget* owner)
    : TfrmSal_Picker({QStringLiteral("瑕疵选择"), pickers::FlawList(), &TConfig::ReadFlaw, &TConfig::WriteFlaw}, owner)
{
    setObjectName(QStringLiteral("frmSal_FlawSelect"));

    rbFront = new QRadioButton(QStringLiteral("前"), this);
    rbFront->setObjectName(QStringLiteral("rbFront"));
    // setChecked does not emit clicked, so SideClick cannot run from here while pgSides is still
    // null.
    rbFront->setChecked(true);
    rbBack = new QRadioButton(QStringLiteral("后"), this);
    rbBack->setObjectName(QStringLiteral("rbBack"));
    auto* sides = new QButtonGroup(this);
    sides->addButton(rbFront);
    sides->addButton(rbBack);
    connect(rbFront, &QRadioButton::clicked, this, &TfrmSal_FlawSelect::SideClick);
    connect(rbBack, &QRadioButton::clicked, this, &TfrmSal_FlawSelect::SideClick);

    pgSides = new QStackedWidget(this);
    auto* front = new TGarmentPicture(true, pgSides);
    auto* back = new TGarmentPicture(false, pgSides);
    // No garment kind is known yet; FormShow replaces these captions once it is.
    const pickers::TAreaCaptions captions = pickers::AreaCaptions(nullptr);
    for (int i = 0; i < pickers::AreaCount; ++i) {
        const size_t k = size_t(i);
        btnFront[k] = new QPushButton(captions.front[k]);
        // Object names count from 1, the arrays from 0: area 0 is btnF1 and area 12 is btnF13.
        btnFront[k]->setObjectName(QStringLiteral("btnF%1").arg(i + 1));
        front->AddButton(btnFront[k], i);
        btnBack[k] = new QPushButton(captions.back[k]);
        btnBack[k]->setObjectName(QStringLiteral("btnB%1").arg(i + 1));
        back->AddButton(btnBack[k], i);
        for (QPushButton* b : {btnFront[k], btnBack[k]}) {
            // An auto-default button in a dialog would answer Enter, which belongs to edtFlaw
            // here. Without focus the button also leaves the cursor in the text while areas are
            // clicked.
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);
            // The button itself is captured, not its caption, so AreaClick reads the name that
            // FormShow gave it last.
            connect(b, &QPushButton::clicked, this, [this, b] { AreaClick(b); });
        }
    }
    // The order counts: SideClick takes page 0 for the front and page 1 for the back.
    pgSides->addWidget(front);
    pgSides->addWidget(back);

    lvFlaws = new QListWidget(this);
    lvFlaws->setObjectName(QStringLiteral("lvFlaws"));
    lvFlaws->setViewMode(QListView::IconMode);
    lvFlaws->setMovement(QListView::Static);
    lvFlaws->setResizeMode(QListView::Adjust);
    lvFlaws->setGridSize(QSize(80, 34));
    lvFlaws->setSpacing(4);
    lvFlaws->setWordWrap(true);
    connect(lvFlaws, &QListWidget::itemClicked, this, &TfrmSal_FlawSelect::lvFlawsClick);
    // Choosing by keyboard ends in the same handler as a click, which ignores a null item.
    ui::ChooseByKeys(lvFlaws, [this](const QModelIndex& at) { lvFlawsClick(lvFlaws->item(at.row())); });

    auto* lblFlaw = new QLabel(QStringLiteral("瑕疵"), this);
    edtFlaw = new QLineEdit(this);
    edtFlaw->setObjectName(QStringLiteral("edtFlaw"));
    lblFlaw->setBuddy(edtFlaw);

    auto* photos = new QHBoxLayout;
    for (size_t i = 0; i < imgPhoto.size(); ++i) {
        imgPhoto[i] = new QLabel(this);
        imgPhoto[i]->setObjectName(QStringLiteral("imgPhoto%1").arg(i + 1));
        imgPhoto[i]->setFixedSize(96, 72);
        imgPhoto[i]->setFrameShape(QFrame::Box);
        // The photo is stretched to the fixed 96 by 72 frame, so one that is not 4:3 looks
        // distorted here; frames_ keeps the full picture.
        imgPhoto[i]->setScaledContents(true);
        photos->addWidget(imgPhoto[i]);
    }
    btnPhoto = new QPushButton(QStringLiteral("拍照"), this);
    btnPhoto->setObjectName(QStringLiteral("btnPhoto"));
    btnPhoto->setAutoDefault(false);
    connect(btnPhoto, &QPushButton::clicked, this, &TfrmSal_FlawSelect::btnPhotoClick);
    photos->addStretch(1);
    photos->addWidget(btnPhoto);

    QHBoxLayout* bottom = CreateAutoRow();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_FlawSelect::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_FlawSelect::btnCancelClick);
    // Enter after the flaw text takes it, and receiving moves on, as the
    // number box of the other pickers does.
    connect(edtFlaw, &QLineEdit::returnPressed, this, &TfrmSal_FlawSelect::btnOKClick);

    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(rbFront);
    sideRow->addWidget(rbBack);
    sideRow->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(sideRow);
    left->addWidget(pgSides, 1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(left);
    upper->addWidget(lvFlaws, 1);
    auto* flawRow = new QHBoxLayout;
    flawRow->addWidget(lblFlaw);
    flawRow->addWidget(edtFlaw, 1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addLayout(flawRow);
    layout->addLayout(photos);
    layout->addLayout(bottom);
    resize(720, 560);
}

void TfrmSal_FlawSelect::FormShow()
{
    lvFlaws->clear();
    counter::TtBas_ClothesRec kind;
    // Stays false when there is no flaw list or when reading stops before the garment kind; the
    // buttons then get the captions for no kind.
    bool haveKind = false;
    if (counter::TtBas_Dataset* flaws = List()) {
        TfrmBase::RunShowingDbError(this, [&] {
            flaws->LoadRecords({QStringLiteral(" where sType=:list"), {{"list", Kind().list}}});
            for (int i = 0; i < flaws->Count(); ++i)
                new QListWidgetItem(flaws->Record(i).sName, lvFlaws);
            haveKind = counter::TtBas_Clothes(dmDatabase->adoCnn).GetRecord(sClothesNo, kind);
        });
    }
    const pickers::TAreaCaptions captions = pickers::AreaCaptions(haveKind ? &kind : nullptr);
    for (size_t i = 0; i < size_t(pickers::AreaCount); ++i) {
        btnFront[i]->setText(captions.front[i]);
        btnBack[i]->setText(captions.back[i]);
    }
    // New captions change the button widths without any resize event, so both pages are laid out
    // by hand. The cast holds because the constructor adds only TGarmentPicture pages.
    for (int p = 0; p < pgSides->count(); ++p)
        static_cast<TGarmentPicture*>(pgSides->widget(p))->PlaceButtons();

    // The frames show the photos the garment has, so that confirming the text
    // alone keeps them.
    frames_ = {};
    // A camera session from an earlier opening must not make btnOKClick replace this garment's
    // photos.
    photosTaken_ = false;
    if (PhotoRows) {
        // Frames fill in row order with the rows of this garment only: with row keys 1, 2, 1 and
        // nGarment 1, the first and third rows go to frames 0 and 1. Rows beyond the last frame
        // are not shown.
        size_t f = 0;
        for (const clothesphotos::TClothesPhotoRow& r : *PhotoRows)
            if (r.nGarment == nGarment && f < frames_.size())
                frames_[f++] = QImage::fromData(r.Photo, "BMP");
    }
    ShowPhotos();
    edtFlaw->setFocus();
}

void TfrmSal_FlawSelect::ShowPhotos()
{
    // A null frame gets an empty pixmap, which clears what the label showed before.
    for (size_t i = 0; i < frames_.size(); ++i)
        imgPhoto[i]->setPixmap(frames_[i].isNull() ? QPixmap() : QPixmap::fromImage(frames_[i]));
}

void TfrmSal_FlawSelect::AreaClick(QPushButton* button)
{
    // The text is taken from the edit field each time, so what the clerk typed or changed by hand
    // is built upon.
    if (button)
        edtFlaw->setText(flawText_.AddArea(edtFlaw->text(), button->text()));
}

void TfrmSal_FlawSelect::lvFlawsClick(QListWidgetItem* item)
{
    if (item)
        edtFlaw->setText(flawText_.AddFlaw(edtFlaw->text(), item->text()));
}

void TfrmSal_FlawSelect::SideClick() { pgSides->setCurrentIndex(rbBack->isChecked() ? 1 : 0); }

void TfrmSal_FlawSelect::btnPhotoClick()
{
    TfrmPhotoShoot shoot(dmDatabase ? dmDatabase->ProgramFolder() : QString(), this);
    // Leaving the camera window without OK keeps the frames and photosTaken_ as they were.
    if (ui::execModal(shoot) != QDialog::Accepted)
        return;
    // All frames are replaced, the empty ones too: one new photo for a garment that had two leaves
    // one, not a mixture.
    for (int i = 0; i < clothesphotos::MaxPhotosPerGarment; ++i)
        frames_[size_t(i)] = shoot.HasPhoto(i) ? shoot.Photo(i) : QImage();
    photosTaken_ = true;
    ShowPhotos();
}

void TfrmSal_FlawSelect::btnOKClick()
{
    sResult = edtFlaw->text();
    // Set before accept() closes the dialog, so that the caller finds the flag and the text
    // together. An empty text is accepted as well.
    nOKFlag = 1;
    // Without a new camera session the rows are not rewritten. The vector belongs to the caller
    // and must outlive the picker.
    if (PhotoRows && photosTaken_)
        clothesphotos::ReplaceGarmentPhotos(*PhotoRows, nGarment, sSeqNo, frames_);
    accept();
}

// New photos are still only in frames_ at this point, so PhotoRows keeps its old rows.
void TfrmSal_FlawSelect::btnCancelClick() { Cancel(); }
