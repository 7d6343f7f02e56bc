#pragma once
// Garment labels: the texts of one label and the label printer that prints
// them, over a parallel, serial or USB port (TSPL) or a named printer queue.

#include <QString>
#include <memory>

// Result code of a label printer operation that succeeded.
inline constexpr int kLabelOk = 1000;
// Any failure.
inline constexpr int kLabelFailed = 1001;

class TLabelPrint {
public:
    QString Barcode;  // the tag number, or empty for no barcode
    QString TakeDate; // "取衣时间:" + the pickup date
    QString Service;  // "洗衣工艺:" + the service
    QString Count;    // "件数:" + count [+ " 挂" + hook number]
    QString TagNo;    // the garment's tag number
    QString Name;     // "衣服名称:" + the garment's name
    int Filled = 0;
};

class TLabelPrints {
public:
    TLabelPrints();
    ~TLabelPrints();
    TLabelPrints(const TLabelPrints&) = delete;
    TLabelPrints& operator=(const TLabelPrints&) = delete;

    int ComType = 0; // 0 parallel, 1 serial, 2 USB, 3 a printer queue
    int ComPort = 0; // serial port number, 0 is COM1
    int Baud = 9600;
    int Address = 888; // parallel port: 888 (LPT1) or 632 (LPT2)
    bool Opened = false;
    int X = 20, Y = 30;    // dots
    int PaperLength = 260; // dots
    QString DriverName;    // the printer queue of kind 3
    // Devices set for port names (poscfg.ini [Ports]); empty: the defaults.
    QString ConfiguredDevice;
    // Why the last failing operation failed.
    QString LastError;

    // The port name of the set kind ("LPT1", "COM2", "USB1"), empty for kind 3.
    QString PortName() const;
    int OpenPort();
    // kLabelOk when the label reached the printer.
    int PrintLabel(const TLabelPrint& label);
    void ClosePort();
};
