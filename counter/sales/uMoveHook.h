#pragma once
// "取衣" on a garment conveyor: after a hand-out it brings the hooks of the
// order's garments to the counter one after the other and shows the clerk
// which garment to take.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_Clothes.h"

#include <vector>

class QPlainTextEdit;
class QPushButton;
namespace conveyor {
class Conveyor;
}

class TfrmMoveHook : public TfrmBase {
    Q_OBJECT
public:
    // The conveyor stays the caller's; port is the storage place's nCom.
    TfrmMoveHook(QWidget* owner, conveyor::Conveyor& device, std::vector<counter::TtSal_ClothesRec> garments, int port);
    ~TfrmMoveHook() override;

    QPlainTextEdit* memo = nullptr;
    QPushButton* btnNext = nullptr; // "下一件"
    QPushButton* btnEnd = nullptr;  // "结束"

    // The details shown for a garment, one per line.
    static QString GarmentText(const counter::TtSal_ClothesRec& g);

public slots:
    void btnNextClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void activate();
    void bring(size_t index);

    conveyor::Conveyor& device_;
    std::vector<counter::TtSal_ClothesRec> garments_;
    int port_;
    size_t position_ = 0;
    bool activated_ = false;
    bool closed_ = false;
};

// After a hand-out: loads the conveyor library the settings name (poscfg.ini
// [Pos] ConveyorLibrary; a relative name counts from the program folder) and
// runs the form; without the library the clerk is told it is missing and
// pickup goes on.
void RunMoveHook(QWidget* owner, const std::vector<counter::TtSal_ClothesRec>& garments, int port);
