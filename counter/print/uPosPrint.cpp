/*
 * Collects receipt lines and turns them into one ESC/POS byte stream. Add stores what to print;
 * PrintAll encodes the lines as GBK in stored order, adds feeds and a cut, and sends the bytes to
 * Target. The lines stay afterwards, so a second PrintAll prints the same receipt again unless
 * ClearLines is called first.
 */
#include "counter/print/uPosPrint.h"

#include "counter/core/uDatabase.h"
#include "platform/posprinter/PosPrinter.h"
#include "platform/text/Gbk.h"

#include <QImage>

bool LogoLoaded = false;

namespace {
constexpr int kBarcodeX = 50;
constexpr int kLogoX = 20;
constexpr int kEndFeeds = 6;
} // namespace

TPrint::TPrint() = default;

TPrint::~TPrint() { ClearLines(); }

void TPrint::Add(const QString& text, int heightTimes, int widthTimes, int kind)
{
    auto rec = std::make_unique<TPrintRec>();
    rec->sText = text;
    rec->nHeightTimes = heightTimes;
    rec->nWidthTimes = widthTimes;
    rec->nKind = kind;
    Lines.push_back(std::move(rec));
}

void TPrint::ClearLines() { Lines.clear(); }

QString TPrint::PrintAll()
{
    if (Lines.empty())
        return {};
    posprinter::EscPosJob job;
    job.reset();
    // The flag is global and stays true after a job; without this reset the next job would skip
    // storing its logo.
    LogoLoaded = false;
    for (const auto& line : Lines) {
        if (!LogoLoaded) {
            // A missing or unreadable logo stores nothing; printing goes on.
            job.downloadImage(QImage(LogoFolder + QStringLiteral("Logo.bmp")));
            LogoLoaded = true;
        }
        switch (line->nKind) {
        case 0:
            // job.text takes width before height, the reverse of Add.
            job.text(gbk::fromUnicode(line->sText), line->nWidthTimes, line->nHeightTimes);
            job.feedLine();
            break;
        case 1:
            job.barcode39(gbk::fromUnicode(line->sText), kBarcodeX);
            job.feedLine();
            break;
        case 2: job.printImage(kLogoX); break;
        default: break;
        }
    }
    for (int i = 0; i < kEndFeeds; ++i)
        job.feedLine();
    job.cut();
    const QString target = Target.isEmpty() ? posprinter::resolveTarget(QStringLiteral("LPT1"), {}) : Target;
    const posprinter::Result r = posprinter::current().send(target, job.bytes());
    return r.ok ? QString() : r.error;
}
