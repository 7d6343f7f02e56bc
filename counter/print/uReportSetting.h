#pragma once
// "单据打印设置": choose a template file and open the designer on the report
// of the design style (2 the page layout, 4 the custom receipt roll).

#include "counter/core/uBase.h"
#include "platform/reports/Report.h"

class QLineEdit;
class QPushButton;
class QListWidget;
class QTableWidget;
class QTreeWidget;
class QLabel;
class QComboBox;
class QDoubleSpinBox;

class TfrmReportSetting : public TfrmBase {
    Q_OBJECT
public:
    // programFolder: where "洗衣单据.rtm" is saved (with its trailing separator).
    explicit TfrmReportSetting(const QString& programFolder, QWidget* owner = nullptr);

    int DesignStyle = 2;
    QLineEdit* edtPath;
    QPushButton* btnOpenDlg;
    QPushButton* btnDesigner;
    QPushButton* btnClose;

public slots:
    void btnOpenDlgClick();
    void btnDesignerClick();
    void btnCloseClick();

private:
    QString folder_;
};

// The designer: bands on the left, the selected band's elements in a table,
// the pipelines' fields to pick from, and a live preview of the first page
// filled with a sample order.
class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmReportDesigner(reports::Template report, int style, const QString& programFolder, QWidget* owner = nullptr);

    const reports::Template& Report() const { return report_; }
    // Saves the template as the shop's template file; false after a message.
    bool SaveAsShopTemplate();

    QListWidget* lstBands;
    QComboBox* cbBandKind;
    QComboBox* cbBandPipeline;
    QDoubleSpinBox* edtBandHeight;
    QTableWidget* grdElements;
    QTreeWidget* tvFields;
    QLabel* lblPreview;
    QPushButton* btnAddLabel;
    QPushButton* btnAddField;
    QPushButton* btnAddLine;
    QPushButton* btnAddBox;
    QPushButton* btnAddBarcode;
    QPushButton* btnDelete;
    QPushButton* btnAddBand;
    QPushButton* btnDeleteBand;
    QPushButton* btnSave;
    QPushButton* btnSaveAs;
    QPushButton* btnClose;

    // Adds an element of the type to the selected band (a field takes the
    // field selected in the field list).
    void AddElement(const QString& type);

protected:
    // Asks before unsaved edits are thrown away.
    void done(int result) override;

private:
    void fillBands();
    void fillElements();
    void readElements();
    void readBand();
    void refreshPreview();
    reports::Band* currentBand();

    reports::Template report_;
    reports::DataSet sample_;
    QString folder_;
    bool filling_ = false;
    bool modified_ = false; // edits since the last save
};
