// The printer list read ahead at program start: the next read takes it,
// waiting for it with the window live when it has not come yet.

#include "platform/printers/Printers.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

struct TestPrinters {
    explicit TestPrinters(std::function<QStringList()> list) { printers::setInstalledPrintersForTest(std::move(list)); }
    ~TestPrinters() { printers::setInstalledPrintersForTest({}); }
};

TEST(PrinterList, TheReadAheadIsTakenByTheNextReadOnly)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    const TestPrinters installed([reads] {
        ++*reads;
        return QStringList{"Receipt"};
    });
    printers::startReadingInstalledPrinters();
    printers::startReadingInstalledPrinters(); // the first one's list is not taken yet
    EXPECT_EQ(printers::installedPrinterNames(), QStringList{"Receipt"});
    EXPECT_EQ(reads->load(), 1);
    EXPECT_EQ(printers::installedPrinterNames(), QStringList{"Receipt"});
    EXPECT_EQ(reads->load(), 2) << "a later read asks the print service again";
}

// The answer comes from the window's own thread: the read could only take it
// with the window's events handled while it waits.
TEST(PrinterList, AReadAheadNotYetThereIsWaitedForWithTheWindowLive)
{
    auto answer = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = answer->get_future().share();
    const TestPrinters installed([answered] {
        answered.wait();
        return QStringList{"Receipt"};
    });
    printers::startReadingInstalledPrinters();
    QTimer::singleShot(50, [answer] { answer->set_value(); });
    EXPECT_EQ(printers::installedPrinterNames(), QStringList{"Receipt"});
}

} // namespace
