#pragma once
// A receipt drawn line by line on a page printer: the layouts append lines in
// their order and sizes, then the page is printed as one job whose paper is
// as long as the lines need.

#include <QString>
#include <vector>

// Dots per inch of the receipt page: a thermal receipt printer's.
inline constexpr int kReceiptDpi = 203;
// The monospaced typeface the receipts use (half-width letters, full-width
// hanzi), so byte-counted columns line up.
QString ReceiptTypeface();

class TReceiptPage {
public:
    TReceiptPage(double widthMm, int columns);

    void SetSize(int points) { size_ = points; }
    void SetBold(bool bold) { bold_ = bold; }
    // The order number as a Code 39 barcode centred at the top.
    void Barcode(const QString& docNo);
    // The title centred at y 70; the lines after it start below it.
    void Title(const QString& text);
    // A line drawn at x 0; y grows by its height.
    void Line(const QString& text);
    // A line that grows y by the height of the letter "r" (wrapped pieces, the caption).
    void Piece(const QString& text);
    void Pieces(const QStringList& pieces);
    // An empty space of one line.
    void Blank() { Piece(QString()); }
    // A line of the page's width in "-".
    void Rule() { Line(QString(columns_, u'-')); }

    int Columns() const { return columns_; }

    // Prints the page as one job on queue (the default printer when empty).
    // The reason when the printer refused it, else empty.
    QString Print(const QString& queue, const QString& jobName) const;

private:
    struct Op {
        enum Kind { Text, PieceText, TitleText, Code } kind;
        QString text;
        int size;
        bool bold;
    };
    double widthMm_;
    int columns_;
    int size_ = 9;
    bool bold_ = false;
    std::vector<Op> ops_;
};
