#pragma once
// The flaw picker "瑕疵选择": the clerk builds the flaw text from the areas of
// the garment (13 on its front, 13 on its back, named per garment kind) and
// the shop's flaw list, and may photograph the flaws. "确定" returns the text
// and, when photos were taken, makes them the garment's photos.

#include "counter/devices/uClothesPhotos.h"
#include "counter/sales/uSal_Picker.h"
#include "counter/sales/uSal_PickerTexts.h"

#include <QImage>
#include <QString>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TfrmSal_FlawSelect : public TfrmSal_Picker {
    Q_OBJECT
public:
    explicit TfrmSal_FlawSelect(QWidget* owner = nullptr);

    // In, before the picker is shown: the garment kind (for the area names),
    // the garment's tag number, its key in the order and the order's pending
    // photo rows (the garment's photos are those with its key; nullptr: no
    // photos).
    QString sClothesNo;
    QString sSeqNo;
    int nGarment = 0;
    std::vector<clothesphotos::TClothesPhotoRow>* PhotoRows = nullptr;

    // The result (sResult): the flaw text.

    QRadioButton* rbFront = nullptr; // "前"
    QRadioButton* rbBack = nullptr;  // "后"
    QStackedWidget* pgSides = nullptr;
    std::array<QPushButton*, pickers::AreaCount> btnFront{}; // F1..F13
    std::array<QPushButton*, pickers::AreaCount> btnBack{};  // B1..B13
    QListWidget* lvFlaws = nullptr;
    QLineEdit* edtFlaw = nullptr; // the flaw text, "瑕疵"
    std::array<QLabel*, clothesphotos::MaxPhotosPerGarment> imgPhoto{};
    QPushButton* btnPhoto = nullptr; // "拍照"
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The picture in a photo frame (null when empty).
    const QImage& Photo(int frame) const { return frames_.at(size_t(frame)); }

public slots:
    // Loads the flaw list, names the area buttons after the garment kind and
    // shows the garment's photos.
    void FormShow() override;
    void AreaClick(QPushButton* button);
    void lvFlawsClick(QListWidgetItem* item);
    void SideClick();
    // Opens the camera window; its photos replace the frames when it closes with OK.
    void btnPhotoClick();
    void btnOKClick();
    void btnCancelClick();

private:
    void ShowPhotos();

    pickers::TFlawText flawText_;
    std::array<QImage, clothesphotos::MaxPhotosPerGarment> frames_;
    bool photosTaken_ = false; // the camera closed with OK in this opening
};
