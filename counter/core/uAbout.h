#pragma once
// The about box: a picture, the version and the service provider's contact
// data from config.ini [About], written back when it closes.

#include "counter/core/uBase.h"

#include <array>
#include <utility>

class QLabel;

class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    // programFolder: where about.jpg and config.ini are; the data module's folder by default.
    explicit TfrmAbout(QWidget* owner = nullptr, const QString& programFolder = QString());

    QLabel* Image1 = nullptr;
    QLabel* lbVer = nullptr;
    QLabel* lbComName = nullptr;
    QLabel* lbURL = nullptr;
    QLabel* lbMobile = nullptr;
    QLabel* lbTel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QString configFile() const;
    // The [About] keys and the labels that show them.
    std::array<std::pair<const char*, QLabel*>, 4> keyLabels() const;

    QString folder_;
};
