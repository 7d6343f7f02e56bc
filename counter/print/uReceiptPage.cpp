/*
 * Records receipt lines as a list of operations and replays them in Print. The list is walked
 * twice with the same code, once without drawing to learn the paper length and once to paint, so
 * both passes agree on each position.
 */
#include "counter/print/uReceiptPage.h"

#include "counter/print/uPrintHelpers.h"
#include "platform/printers/Printers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// In dots. Lines start here even without a title, which leaves the space above to the barcode.
constexpr int kTitleTop = 70;
constexpr int kBottomMargin = 40;

QFont fontOf(int points, bool bold)
{
    QFont f(ReceiptTypeface());
    f.setStyleHint(QFont::Monospace);
    // Points are turned into pixels at the receipt's resolution, so measuring without a painter
    // gives the same heights as printing. Size 9 gives 25 pixels, 14 gives 39 and 20 gives 56.
    f.setPixelSize(int(std::lround(points * kReceiptDpi / 72.0)));
    f.setBold(bold);
    return f;
}

} // namespace

QString ReceiptTypeface() { return QStringLiteral("WenQuanYi Zen Hei Mono"); }

TReceiptPage::TReceiptPage(double widthMm, int columns) : widthMm_(widthMm), columns_(columns) {}

// Each operation keeps the size and weight in force when it was added; later changes do not touch
// it.
void TReceiptPage::Barcode(const QString& docNo) { ops_.push_back({Op::Code, docNo, size_, bold_}); }
void TReceiptPage::Title(const QString& text) { ops_.push_back({Op::TitleText, text, size_, bold_}); }
void TReceiptPage::Line(const QString& text) { ops_.push_back({Op::Text, text, size_, bold_}); }
void TReceiptPage::Piece(const QString& text) { ops_.push_back({Op::PieceText, text, size_, bold_}); }

void TReceiptPage::Pieces(const QStringList& pieces)
{
    for (const QString& p : pieces)
        Piece(p);
}

QString TReceiptPage::Print(const QString& queue, const QString& jobName) const
{
    // Rounded down to whole dots: 58 mm gives 463.
    const int pageWidth = int(widthMm_ / 25.4 * kReceiptDpi);
    // Every line below the title's place: the title sets y, lines grow it.
    auto walk = [pageWidth](const std::vector<Op>& ops, auto&& draw) {
        int y = kTitleTop;
        for (const Op& op : ops) {
            const QFont font = fontOf(op.size, op.bold);
            const QFontMetrics fm(font);
            switch (op.kind) {
            // The barcode does not move y, so it takes no room from the lines.
            case Op::Code: draw(op, font, 0, 0); break;
            case Op::TitleText:
                draw(op, font, pageWidth / 2 - fm.horizontalAdvance(op.text) / 2, kTitleTop);
                // Sets y instead of adding to it, so a title appended after other lines would pull
                // the following ones back over them.
                y = kTitleTop + fm.height();
                break;
            case Op::Text:
                draw(op, font, 0, y);
                y += fm.height();
                break;
            case Op::PieceText: // the height of the letter "r": one line of the font
                draw(op, font, 0, y);
                y += fm.height();
                break;
            }
        }
        return y;
    };
    const int height = walk(ops_, [](const Op&, const QFont&, int, int) {}) + kBottomMargin;
    // The length goes back from dots to millimetres: 812 dots at 203 per inch are 101.6 mm.
    const QSizeF page(widthMm_, height * 25.4 / kReceiptDpi);
    return printers::printPageJob(queue, jobName, kReceiptDpi, page,
                                  [walk, ops = ops_, pageWidth](QPainter& painter, QPrinter&) {
                                      walk(ops, [&](const Op& op, const QFont& font, int x, int y) {
                                          if (op.kind == Op::Code) {
                                              DrawCode39(painter, op.text, 0, pageWidth);
                                              return;
                                          }
                                          painter.setFont(font);
                                          painter.setPen(Qt::black);
                                          // drawText expects the baseline while y is the top of
                                          // the line, hence the ascent.
                                          painter.drawText(x, y + QFontMetrics(font).ascent(), op.text);
                                      });
                                  });
}
