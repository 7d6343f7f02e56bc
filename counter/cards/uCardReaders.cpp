/*
 * Carries out the counter's member card, operator card and garment tag operations on a contact
 * reader and on three kinds of Mifare reader. The contact functions go through openChip, which
 * opens the port and checks the chip, then move bytes with chipRead and chipWrite and close the
 * port themselves. The Mifare functions ask for a Session, whose subclasses hide each library's
 * own calls and success values, and run the same block reads and writes over it. Layout functions
 * turn bytes into a record and back. The loaded libraries and the usbrf handle outlive a single
 * operation; an opened Session has to be closed by the function that got it.
 */
#include "counter/cards/uCardReaders.h"

#include "counter/cards/uCardLayouts.h"
#include "counter/cards/uCardLibraries.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <array>
#include <cstring>

namespace counter {

using carddev::KestrumApi;
using R = TtCst_CardRec;

namespace {

// Byte address of the layout marker; the body follows from address 33.
constexpr int kLayoutAddress = 32;
// The text layout does not carry the card's medium: a card read on the
// contact reader is a contact chip, one read on a Mifare reader a Mifare
// card, whatever reader kind the POS settings name, so that the card is
// written back on the reader it came from. (The reader kinds as nICMk
// numbers them.)
constexpr int kReadOnContact = 0;
constexpr int kReadOnMifare = 2;
// Values of TtCst_Card::ChipType. chipCheck refuses a third value, so once openChip has returned
// Ready, the two-way choices below may take anything that is not SLE4442 to be SLE4428.
constexpr std::uint8_t kSle4442 = 0;
constexpr std::uint8_t kSle4428 = 1;

void say(const QString& text)
{
    ui::messageBox(QStringLiteral("数据信息"), text, ui::Buttons::Ok, ui::Icon::None, nullptr);
}
void say(const char* text) { say(QString::fromUtf8(text)); }

const char* const kPortFailed = "端口打开失败！";
// The reader's "no card" status (0xE2) as the library hands it on, negated.
constexpr int kNoCardStatus = -226;

// Why a Kestrum reader did not open, as far as its library tells: the port,
// a reader that stays silent, or one that answers wrongly.
QString kestrumOpenFailure(const KestrumApi& k)
{
    // The pointer is null for a library without this function; 0 then matches none of the cases
    // and the general port message is given.
    const int failure = k.ks_lastOpenError ? k.ks_lastOpenError() : 0;
    if (failure == -101)
        return QStringLiteral("读卡器没有应答！请检查读卡器的电源和连接线");
    if (failure == -102)
        return QStringLiteral("读卡器应答有误！请重新连接读卡器后再试");
    // Status 0xE2: the reader works and has no card to act on.
    if (failure == kNoCardStatus)
        return QStringLiteral("请将卡放在读卡器上");
    // -226 also lies in this range, so its own test has to come first. The message shows the
    // reader's status in hex: -228 becomes 228 and is shown as E4.
    if (failure <= -201 && failure >= -255)
        return QStringLiteral("读卡器报告错误(代码 %1)！请重新连接读卡器后再试")
            .arg(QString::number(-failure, 16).toUpper());
    return QString::fromUtf8(kPortFailed);
}

// ---- contact chips -------------------------------------------------------

bool chipCheck(const KestrumApi& k, int h, std::uint8_t chip)
{
    if (chip == kSle4442)
        return k.chk_4442(h) == 0;
    if (chip == kSle4428)
        return k.chk_4428(h) == 0;
    return false;
}

// Replaces `out` with `length` zero bytes and lets the library fill them, so the contents mean
// something only when true is returned.
bool chipRead(const KestrumApi& k, int h, std::uint8_t chip, int address, QByteArray& out, int length)
{
    out = QByteArray(length, '\0');
    auto* data = reinterpret_cast<unsigned char*>(out.data());
    return (chip == kSle4442 ? k.srd_4442(h, address, length, data) : k.srd_4428(h, address, length, data)) == 0;
}

// True only says that the library accepted the write; writeImage is what compares the card with
// the intended bytes.
bool chipWrite(const KestrumApi& k, int h, std::uint8_t chip, int address, const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = static_cast<int>(bytes.size());
    return (chip == kSle4442 ? k.swr_4442(h, address, n, data) : k.swr_4428(h, address, n, data)) == 0;
}

// The chip's security code: the first 3 (SLE4442) or 2 (SLE4428) bytes of
// the card code.
bool presentCode(const KestrumApi& k, int h, std::uint8_t chip, const QString& cardCode)
{
    unsigned char code[3] = {};
    const QByteArray text = cardCode.toLatin1();
    const int n = chip == kSle4442 ? 3 : 2;
    // Two hex digits make one byte, so an SLE4442 needs 6 characters and an SLE4428 needs 4;
    // further characters are ignored. A shorter code is refused before the chip sees it, because
    // these chips count wrong codes and lock for good after too many.
    if (text.size() < 2 * n)
        return false;
    k.asc_hex(text.constData(), code, n);
    return (chip == kSle4442 ? k.csc_4442(h, 0, code) : k.csc_4428(h, 0, code)) == 0;
}

// Writes a layout image at the layout address so that no step leaves a card
// that reads as a member card with mixed contents: the marker goes to 0xFF
// (blank) first, then the body is written and read back, then the marker
// is written and read back.
bool writeImage(const KestrumApi& k, int h, std::uint8_t chip, const QByteArray& image)
{
    QByteArray back;
    // From here until the last step the marker is 0xFF, which ReadCard takes for no known layout;
    // a card pulled out during the body write is therefore not read as a member card.
    if (!chipWrite(k, h, chip, kLayoutAddress, QByteArray(1, '\xFF')))
        return false;
    const QByteArray body = image.mid(1);
    if (!chipWrite(k, h, chip, kLayoutAddress + 1, body) ||
        !chipRead(k, h, chip, kLayoutAddress + 1, back, static_cast<int>(body.size())) || back != body)
        return false;
    // An image that itself starts with 0xFF is a clear: the first step has already written that
    // marker, so nothing is left to do.
    if (image.at(0) == '\xFF')
        return true;
    return chipWrite(k, h, chip, kLayoutAddress, image.left(1)) && chipRead(k, h, chip, kLayoutAddress, back, 1) &&
           back == image.left(1);
}

} // namespace

TCardReaders::TCardReaders(const QString& folder) : libs_(std::make_unique<carddev::TCardLibraries>(folder)) {}

// The usbrf handle is kept open between operations, so it is given back here. libs_ still exists
// while this body runs, which keeps the library's functions callable.
TCardReaders::~TCardReaders()
{
    QString missing;
    if (UsbrfUsbHandle >= 0)
        if (const auto* api = libs_->Usbrf(missing))
            api->Close_USB(UsbrfUsbHandle);
}

namespace {
// Fetches the functions anew for each operation, so a library that was missing earlier gets
// another chance, and tells the clerk when it is still missing.
const KestrumApi* kestrumOf(carddev::TCardLibraries& libs)
{
    QString missing;
    const KestrumApi* k = libs.Kestrum(missing);
    if (!k)
        say(missing);
    return k;
}

// The contact reader opened on a card of the expected chip, or why not: the
// library or the port failed, or the card is another kind (port closed again).
// Each failure says so.
enum class Opened { NoPort, WrongChip, Ready };
// `h` is an open port only when Ready is returned, and the caller must then end it with ic_exit.
// After the other two results there is nothing to close.
Opened openChip(carddev::TCardLibraries& libs, std::uint8_t chip, int port, int speed, const KestrumApi*& k, int& h)
{
    k = kestrumOf(libs);
    if (!k)
        return Opened::NoPort;
    h = k->ic_init(port, speed);
    if (h < 0) {
        say(kestrumOpenFailure(*k));
        return Opened::NoPort;
    }
    if (!chipCheck(*k, h, chip)) {
        say("卡错误！");
        k->ic_exit(h);
        return Opened::WrongChip;
    }
    return Opened::Ready;
}

// Presents the card's code before a write; on failure says so and closes the port.
bool unlock(const KestrumApi& k, int h, std::uint8_t chip, const QString& cardCode)
{
    if (presentCode(k, h, chip, cardCode))
        return true;
    say(chip == kSle4442 ? "密码验证错误！" : "密码验证失败！");
    k.ic_exit(h);
    return false;
}
} // namespace

// Only a missing library is reported here; a port that does not open or close just gives false,
// and the message is left to the caller.
bool TCardReaders::TestIcReader(int port, int speed)
{
    const KestrumApi* k = kestrumOf(*libs_);
    if (!k)
        return false;
    const int h = k->ic_init(port, speed);
    if (h < 0)
        return false;
    return k->ic_exit(h) >= 0;
}

bool TCardReaders::IsIcCardPresent(TtCst_Card&, int port, int speed)
{
    const KestrumApi* k = kestrumOf(*libs_);
    if (!k)
        return false;
    const int h = k->ic_init(port, speed);
    if (h < 0) {
        say("初始化IC卡读写设备失败！");
        return false;
    }
    short status = 0;
    // The call has to succeed and the status has to be 1. A failed close below turns even a found
    // card into false, and is reported only in that case.
    const bool present = k->get_status(h, &status) == 0 && status == 1;
    if (k->ic_exit(h) < 0) {
        if (present)
            say("端口关闭失败！");
        return false;
    }
    return present;
}

// Returns 0 when the library or port fails, 1 for the wrong chip, and 5 for a card of an own shop.
// A failed read gives 2 on an SLE4442 and 3 on an SLE4428, as does an old layout of a foreign
// shop. 4 stands for an unknown marker, or a text layout that cannot be closed, decoded or matched
// to an own shop.
int TCardReaders::ReadCard(TtCst_Card& card, int port, int speed, R& r)
{
    r.sCardNo.clear();
    r.nRecState = 1;
    const std::uint8_t chip = card.ChipType;
    const KestrumApi* k = nullptr;
    int h = -1;
    if (const Opened o = openChip(*libs_, chip, port, speed, k, h); o != Opened::Ready)
        return o == Opened::NoPort ? 0 : 1;
    const int result = chip == kSle4442 ? 2 : 3;
    // Used only while the port is open, because it closes it.
    const auto failRead = [&] {
        say("读卡失败！");
        k->ic_exit(h);
        return result;
    };
    QByteArray marker, image;
    if (!chipRead(*k, h, chip, kLayoutAddress, marker, 1))
        return failRead();
    const char m = marker.at(0);
    // Last step for each decoded card: r.sShopNo must be filled in by then. `foreign` is the
    // result for another shop's card; the shop number is added to the message only for old layouts
    // on an SLE4428.
    const auto ownShop = [&](int foreign, bool withShop) {
        if (card.IsOwnShopCard(r.sShopNo))
            return 5;
        say(QStringLiteral("非本系统卡！") + (withShop && chip == kSle4428 ? r.sShopNo : QString()));
        return foreign;
    };
    // 'N' has a size and decoder of its own, while '^' and 'n' share one. Only the latter two set
    // nRecState to 4 before decoding; an 'N' card goes into its decoder with the 1 set above.
    if (m == 'N' || m == '^' || m == 'n') {
        const bool layoutN = m == 'N';
        if (!layoutN) {
            r.sCardNo.clear();
            r.nRecState = 4;
        }
        // Reads again from the marker's address, so the image handed to the decoder starts with
        // the marker byte.
        if (!chipRead(*k, h, chip, kLayoutAddress, image, layoutN ? kOldLayoutNSize : kOldLayoutCaretSize))
            return failRead();
        // The port is closed before decoding, so the ECardError thrown below cannot leave it open.
        if (k->ic_exit(h) < 0) {
            say("端口关闭失败！");
            return result;
        }
        if (layoutN) {
            if (DecodeOldLayoutN(image, r) < 0)
                throw ECardError(QStringLiteral("卡转换失败"));
        } else if (DecodeOldLayoutCaret(image, r, kReadOnContact) < 0) {
            return result;
        }
        return ownShop(result, true);
    }
    if (m == '/') {
        if (!chipRead(*k, h, chip, kLayoutAddress, image, kTextLayoutSize))
            return failRead();
        if (k->ic_exit(h) < 0) {
            say("端口关闭失败！");
            return 4;
        }
        if (DecodeTextLayout(image, r, kReadOnContact) < 0)
            return 4;
        return ownShop(4, false);
    }
    // Any other marker, such as the 0xFF of a cleared card, gives 4 without a message.
    k->ic_exit(h);
    return 4;
}

// Returns 1 once the card has been written and read back, otherwise 0 with the clerk told.
// Encoding comes first, so a record that cannot be encoded leaves the card untouched.
int TCardReaders::WriteCard(TtCst_Card& card, int port, int speed, const R& r)
{
    QByteArray image;
    if (!EncodeTextLayout(r, image)) {
        say("写卡失败！");
        return 0;
    }
    const std::uint8_t chip = card.ChipType;
    const KestrumApi* k = nullptr;
    int h = -1;
    // unlock runs only after Ready. Both report their own failure and leave the port closed, so
    // returning at once is enough.
    if (openChip(*libs_, chip, port, speed, k, h) != Opened::Ready || !unlock(*k, h, chip, card.CardCode))
        return 0;
    if (!writeImage(*k, h, chip, image)) {
        say("写卡失败！");
        k->ic_exit(h);
        return 0;
    }
    k->dv_beep(h, 10);
    // The card holds the new contents: that is what counts, whatever the
    // close says.
    if (k->ic_exit(h) < 0)
        say("端口关闭失败！");
    return 1;
}

bool TCardReaders::ClearCard(TtCst_Card& card, int port, int speed)
{
    const std::uint8_t chip = card.ChipType;
    const KestrumApi* k = nullptr;
    int h = -1;
    if (openChip(*libs_, chip, port, speed, k, h) != Opened::Ready || !unlock(*k, h, chip, card.CardCode))
        return false;
    // An image of nothing but 0xFF makes writeImage stop after checking the body. The result stays
    // true even if the close below fails, since the card is already blank by then.
    const bool cleared = writeImage(*k, h, chip, QByteArray(kTextLayoutSize, '\xFF'));
    if (!cleared)
        say("写卡失败！");
    if (k->ic_exit(h) < 0)
        say("端口关闭失败！");
    return cleared;
}

// Moves a card from an old layout to the text layout and imports its record into the database.
// Returns 5 when converted or already in the text layout, 0 or 1 when openChip fails, and 2
// (SLE4442) or 3 (SLE4428) when a later step fails. 4 means no known marker or an undecodable text
// layout, and -1 an exception other than ECardError.
int TCardReaders::ConvertOldCard(TtCst_Card& card, int port, int speed, R& r)
{
    r.sCardNo.clear();
    const std::uint8_t chip = card.ChipType;
    const KestrumApi* k = nullptr;
    int h = -1;
    if (const Opened o = openChip(*libs_, chip, port, speed, k, h); o != Opened::Ready)
        return o == Opened::NoPort ? 0 : 1;
    const int result = chip == kSle4442 ? 2 : 3;
    QByteArray marker, image;
    if (!chipRead(*k, h, chip, kLayoutAddress, marker, 1)) {
        say("读卡失败！");
        k->ic_exit(h);
        return result;
    }
    const char m = marker.at(0);
    // Already in the text layout: the record is only decoded, with no import and no write.
    if (m == '/') {
        if (!chipRead(*k, h, chip, kLayoutAddress, image, kTextLayoutSize)) {
            say("读卡失败！");
            k->ic_exit(h);
            return result;
        }
        k->ic_exit(h);
        if (DecodeTextLayout(image, r, kReadOnContact) < 0)
            return 4;
        r.nRecState = 1;
        return 5;
    }
    if (m != 'N' && m != '^' && m != 'n') {
        k->ic_exit(h);
        return 4;
    }
    const bool layoutN = m == 'N';
    if (!chipRead(*k, h, chip, kLayoutAddress, image, layoutN ? kOldLayoutNSize : kOldLayoutCaretSize)) {
        say("读卡失败！");
        k->ic_exit(h);
        return result;
    }
    // The port must be closed here because WriteCard below opens it again for itself. `image`
    // keeps the old bytes in case they have to be put back.
    if (k->ic_exit(h) < 0) {
        say("端口关闭失败！");
        return result;
    }
    try {
        // The card is written between the import and the commit: a failed card write can still
        // roll the import back, and a failed commit can still be answered by restoring the card.
        db::Transaction tx(card.Connection);
        const int decoded = layoutN ? DecodeOldLayoutN(image, r) : DecodeOldLayoutCaret(image, r, kReadOnContact);
        // Every insert of the import is checked, in either layout.
        if (decoded < 0 || card.ImportOldCard(r, layoutN) < 0) {
            tx.rollback();
            say("卡转换失败！");
            return result;
        }
        if (WriteCard(card, port, speed, r) != 1) {
            tx.rollback();
            say("写卡失败！");
            return result;
        }
        if (!tx.commit()) {
            // The card already holds the new layout: give it back its old one,
            // so card and database still agree.
            const int h2 = k->ic_init(port, speed);
            if (h2 >= 0) {
                // The port was opened anew, so the code has to be presented again before writing.
                // writeImage puts the old marker back last, as for any other image.
                if (!presentCode(*k, h2, chip, card.CardCode) || !writeImage(*k, h2, chip, image))
                    say("写卡失败！");
                k->ic_exit(h2);
            }
            say("卡转换失败！");
            return result;
        }
    } catch (const ECardError&) {
        throw;
    } catch (const std::exception&) {
        say("卡转换失败1！");
        return -1;
    }
    return 5;
}

// ---------------------------------------------------------------------------
// Mifare readers

namespace {
// Sessions hand these pointers out through `error`, and ClearM1Card compares the pointers, not the
// text. A session must therefore assign these constants; a literal with the same words would not
// be recognised.
const char* const kKeyFailed = "验证密码出错！";
const char* const kKeyNotLoaded = "装载密码失败！";
const char* const kReadFailed = "读数据出错！";
const char* const kWriteFailed = "写数据出错！";
const char* const kNoSerial = "读序列号失败";
const char* const kCardWriteFailed = "写卡失败";
} // namespace

// One operation on one reader kind: open, find the card, authenticated
// block reads and writes, close. Failures carry the reader's own message.
class TCardReaders::Session {
public:
    explicit Session(int kind) : kind(kind) {}
    // Destroying a session does not close it: after a successful open each path has to call
    // close().
    virtual ~Session() = default;
    // False when the operation must do nothing at all.
    virtual bool usable() const { return true; }
    // `port` counts from 0 as in the settings; a subclass converts it to its library's numbering.
    virtual bool open(int port) = 0;
    // What the clerk is told when open failed.
    virtual QString openFailure() const { return QString::fromUtf8(kPortFailed); }
    virtual void close() = 0;
    virtual bool selectCard() = 0;
    // `error` is set only when false is returned, and the caller's value stays as it was on
    // success. This holds for writeBlock too.
    virtual bool readBlock(int block, QByteArray& out, const char*& error) = 0;
    // No length is passed to the libraries, so `data` must hold a full Mifare block of 16 bytes.
    virtual bool writeBlock(int block, const QByteArray& data, const char*& error) = 0;
    virtual void beep() {}
    // The same number as `machine`; the operations branch on it where the readers need different
    // steps or messages.
    const int kind;
};

namespace {

// Makes the 6 key bytes from 12 hex digits. A shorter key is filled up with '0' on the right and a
// longer one cut: "A0B1" becomes "A0B100000000". The length given to `convert` counts characters,
// unlike asc_hex above, which is given the number of bytes.
std::array<unsigned char, 6> keyBytes(const QString& m1Key, void (*convert)(const char*, int, unsigned char*))
{
    std::array<unsigned char, 6> key{};
    const QByteArray text = m1Key.toLatin1().leftJustified(12, '0', true);
    convert(text.constData(), 12, key.data());
    return key;
}

// Kind 0. Its functions report failure by a negative number and take no handle.
class Wd1012Session : public TCardReaders::Session {
public:
    Wd1012Session(const carddev::Wd1012Api& api, const QString& m1Key) : Session(0), api_(api)
    {
        // Same padding as keyBytes, repeated because this library's converter returns int and does
        // not fit that function's parameter.
        const QByteArray text = m1Key.toLatin1().leftJustified(12, '0', true);
        api_.StrHexToChar(text.constData(), 12, key_.data());
    }
    // The library counts ports from 1, so port 0 of the settings is opened as 1.
    bool open(int port) override { return api_.OpenPort_2(port + 1) >= 0; }
    void close() override { api_.ClosePort(); }
    bool selectCard() override
    {
        unsigned int serial = 0;
        return api_.GetCardNo_Cardinal(&serial) >= 0;
    }
    bool readBlock(int block, QByteArray& out, const char*& error) override
    {
        out = QByteArray(16, '\0');
        // Read and Write have no block argument; the block is named only in LoadPassword, which
        // therefore has to precede each of them.
        if (api_.LoadPassword(block, key_.data()) < 0)
            return (error = kKeyFailed, false);
        if (api_.Read(reinterpret_cast<unsigned char*>(out.data())) < 0)
            return (error = kReadFailed, false);
        return true;
    }
    bool writeBlock(int block, const QByteArray& data, const char*& error) override
    {
        if (api_.LoadPassword(block, key_.data()) < 0)
            return (error = kKeyFailed, false);
        if (api_.Write(reinterpret_cast<const unsigned char*>(data.constData())) < 0)
            return (error = kWriteFailed, false);
        return true;
    }

private:
    const carddev::Wd1012Api& api_;
    std::array<unsigned char, 6> key_{};
};

// Kind 2. Here 1 means success, so neither 0 nor a negative result may pass for it.
class KestrumSession : public TCardReaders::Session {
public:
    KestrumSession(const KestrumApi& api, const QString& m1Key)
        : Session(2), api_(api), key_(keyBytes(m1Key, api.ks_strHexToChar))
    {
    }
    bool open(int port) override
    {
        // Kept because every later call, the close included, names the port by this number.
        n_ = port + 1;
        return api_.ks_openPort(n_) == 1;
    }
    QString openFailure() const override { return kestrumOpenFailure(api_); }
    void close() override { api_.ks_closePort(n_); }
    bool selectCard() override
    {
        unsigned int serial = 0;
        return api_.ks_getCardNo_DWORD(n_, &serial) == 1;
    }
    bool readBlock(int block, QByteArray& out, const char*& error) override
    {
        out = QByteArray(16, '\0');
        // Reads load the key only once per session; writeBlock loads it before each write and sets
        // the flag as well, so a read-back after writing goes straight to the block.
        if (!keyLoaded_ && api_.ks_loadKey(n_, key_.data(), 0) != 1)
            return (error = kKeyNotLoaded, false);
        keyLoaded_ = true;
        if (api_.ks_readBlock(n_, block, reinterpret_cast<unsigned char*>(out.data())) != 1)
            return (error = kReadFailed, false);
        return true;
    }
    bool writeBlock(int block, const QByteArray& data, const char*& error) override
    {
        if (api_.ks_loadKey(n_, key_.data(), 0) != 1)
            return (error = kKeyNotLoaded, false);
        keyLoaded_ = true;
        if (api_.ks_writeBlock(n_, block, reinterpret_cast<const unsigned char*>(data.constData())) != 1)
            return (error = kWriteFailed, false);
        return true;
    }
    void beep() override { api_.ks_beep(n_); }

private:
    const KestrumApi& api_;
    std::array<unsigned char, 6> key_;
    int n_ = 0;
    bool keyLoaded_ = false;
};

// Kind 1, where 0 means success except for Open_USB, which returns a handle. `handle_` refers to
// TCardReaders::UsbrfUsbHandle, so a handle opened here is still there for the next session.
class UsbrfSession : public TCardReaders::Session {
public:
    UsbrfSession(const carddev::UsbrfApi& api, const QString& m1Key, int& handle)
        : Session(1), api_(api), key_(m1Key), handle_(handle)
    {
    }
    // The key goes to the reader as hex text without padding, so only one of exactly 12 characters
    // is accepted. With any other length the operations end without a message.
    bool usable() const override { return key_.size() == 12; }
    bool open(int) override
    {
        char text[64] = {};
        // A handle from an earlier operation is reused while the reader still answers on it;
        // otherwise, for instance after unplugging, a new one is opened and the keys are loaded
        // again.
        if (handle_ >= 0 && api_.rf_get_status(handle_, text) == 0)
            return true;
        handle_ = api_.Open_USB();
        if (handle_ < 0)
            return false;
        // The reader authenticates with the key it holds for mode 0: give it
        // the installation's key for the sectors a member card uses.
        const QByteArray key = key_.toLatin1();
        for (int sector = 0; sector < 16; ++sector)
            api_.rf_load_key_hex(handle_, 0, sector, key.constData());
        return true;
    }
    // Ends only the dealings with the card; the USB handle stays open until TCardReaders is
    // destroyed.
    void close() override { api_.rf_halt(handle_); }
    bool selectCard() override
    {
        unsigned int serial = 0;
        // A newly selected card has no authenticated sector, so the remembered one must be dropped
        // or its first access would skip the authentication.
        authenticated_ = -1;
        return api_.rf_card(handle_, 1, &serial) == 0;
    }
    bool readBlock(int block, QByteArray& out, const char*& error) override
    {
        out = QByteArray(16, '\0');
        if (!authenticate(block, error))
            return false;
        if (api_.rf_read(handle_, block, reinterpret_cast<unsigned char*>(out.data())) != 0)
            return (error = kReadFailed, false);
        return true;
    }
    bool writeBlock(int block, const QByteArray& data, const char*& error) override
    {
        if (!authenticate(block, error))
            return false;
        if (api_.rf_write(handle_, block, reinterpret_cast<const unsigned char*>(data.constData())) != 0)
            return (error = kWriteFailed, false);
        return true;
    }
    void beep() override { api_.rf_beep(handle_, 10); }

private:
    bool authenticate(int block, const char*& error)
    {
        // Four blocks make a sector: block 1 is in sector 0 and block 9 in sector 2. Further
        // blocks of the same sector need no new authentication, and a sector is remembered only
        // after it succeeded.
        const int sector = block / 4;
        if (sector == authenticated_)
            return true;
        if (api_.rf_authentication(handle_, 0, sector) != 0)
            return (error = kKeyFailed, false);
        authenticated_ = sector;
        return true;
    }
    const carddev::UsbrfApi& api_;
    QString key_;
    int& handle_;
    int authenticated_ = -1;
};

// '/' marks the text layout and '.' the compact one.
bool hasMarker(const QByteArray& block1) { return block1.startsWith('/') || block1.startsWith('.'); }

} // namespace

// Makes the session for a reader kind without opening its port. The session refers to function
// tables inside libs_, and for usbrf to the handle as well, so it must not outlive this object.
std::unique_ptr<TCardReaders::Session> TCardReaders::session(TtCst_Card& card, int machine)
{
    QString missing;
    switch (machine) {
    case 0:
        if (const auto* api = libs_->Wd1012(missing))
            return std::make_unique<Wd1012Session>(*api, card.M1Key);
        break;
    case 1:
        if (const auto* api = libs_->Usbrf(missing))
            return std::make_unique<UsbrfSession>(*api, card.M1Key, UsbrfUsbHandle);
        break;
    case 2:
        if (const auto* api = libs_->Kestrum(missing))
            return std::make_unique<KestrumSession>(*api, card.M1Key);
        break;
    default: say(QStringLiteral("读卡器类型错误：%1").arg(machine)); return nullptr;
    }
    say(missing);
    return nullptr;
}

// nullptr comes without a message only when the session is not usable.
std::unique_ptr<TCardReaders::Session> TCardReaders::openedSession(TtCst_Card& card, int machine, int port)
{
    auto s = session(card, machine);
    if (!s || !s->usable())
        return nullptr;
    if (!s->open(port)) {
        say(s->openFailure());
        return nullptr;
    }
    return s;
}

std::unique_ptr<TCardReaders::Session> TCardReaders::selectedSession(TtCst_Card& card, int machine, int port)
{
    auto s = openedSession(card, machine, port);
    if (!s)
        return nullptr;
    // Only the usbrf reader has the card selected here. On the other kinds a missing card shows up
    // as a failure of the first block access.
    if (s->kind == 1 && !s->selectCard()) {
        say(kNoSerial);
        s->close();
        return nullptr;
    }
    return s;
}

// False also covers a block that cannot be read. Only block 1 is looked at, since the marker is
// there.
bool TCardReaders::IsBlankM1Card(TtCst_Card& card, int machine, int port)
{
    const auto s = selectedSession(card, machine, port);
    if (!s)
        return false;
    QByteArray block;
    const char* error = nullptr;
    bool blank = s->readBlock(1, block, error);
    if (!blank)
        say(error);
    // Either layout marker makes a card not blank, on every reader kind.
    else if (hasMarker(block)) {
        say("该卡不是空卡，请清卡后再发！");
        blank = false;
    }
    s->close();
    return blank;
}

bool TCardReaders::ClearM1Card(TtCst_Card& card, int machine, int port)
{
    const auto s = selectedSession(card, machine, port);
    if (!s)
        return false;
    // Every block a member card's data may occupy, block 1 (the marker)
    // first, so a clear that stops half-way leaves a blank card.
    const QByteArray zeros(16, '\0');
    const char* error = nullptr;
    bool cleared = true;
    for (int i = 0; i < kTextBlockCount && cleared; ++i)
        cleared = s->writeBlock(MemberDataBlocks()[i], zeros, error);
    if (!cleared) {
        // Chooses the wording by reader kind and by which constant `error` points to; the usbrf
        // reader's own message is passed on unchanged.
        if (s->kind == 0 && error == kKeyFailed)
            say("验证密码错误");
        else if (s->kind != 1 && error == kWriteFailed)
            say("清卡出错！");
        else
            say(error);
    }
    if (s->kind == 2)
        s->beep();
    s->close();
    return cleared;
}

// Returns 0 for a reported failure, 1 when no card is found, 2 when the data cannot be decoded or
// belongs to a foreign shop, and 5 for an own shop's card. Uses openedSession, not
// selectedSession, so that a missing card gives a silent 1 on each reader kind.
int TCardReaders::ReadM1Card(TtCst_Card& card, int machine, int port, R& r)
{
    const auto s = openedSession(card, machine, port);
    if (!s)
        return 0;
    if (!s->selectCard()) {
        s->close();
        return 1;
    }
    // A failure of the first block ends the caller's action on the WD1012
    // and Kestrum readers; the usbrf reader reports it.
    const auto stop = [&](const char* text) {
        // Closed before the throw, as nothing else would close the session.
        s->close();
        if (s->kind == 1) {
            say(text);
            return 0;
        }
        throw ECardError(QString::fromUtf8(text));
    };
    QByteArray block;
    const char* error = nullptr;
    if (!s->readBlock(1, block, error))
        return stop(error);
    const bool text = block.startsWith('/');
    // The compact layout is accepted on each reader kind, the text layout only on WD1012 and
    // Kestrum; a '/' card on the usbrf reader ends here.
    if (!block.startsWith('.') && !(text && s->kind != 1))
        return stop(s->kind == 2 ? "本卡是空卡" : "非本系统卡");
    const int count = text ? kTextBlockCount : kCompactBlockCount;
    QByteArray image;
    // Starts again with block 1, so the image begins with the marker as the decoders expect.
    for (int i = 0; i < count; ++i) {
        if (!s->readBlock(MemberDataBlocks()[i], block, error)) {
            say(error);
            s->close();
            return 0;
        }
        image += block;
    }
    s->close();
    if (text) {
        // Whole blocks were read, so what goes beyond the layout's size is cut off.
        if (DecodeTextLayout(image.left(kTextLayoutSize), r, kReadOnMifare) < 0)
            return 2;
    } else {
        // DecodeCompactLayout takes its input from the record itself, so the image must be stored
        // there first.
        r.bCompact = image;
        if (DecodeCompactLayout(r) < 0)
            return 2;
        R row;
        // If the database knows the card, its validity and the two amounts replace those decoded
        // from the card; otherwise the decoded ones stand.
        if (card.GetRecord(r.sCardNo, row)) {
            r.nValid = row.nValid;
            r.cCashValue = row.cCashValue;
            r.cInputValue = row.cInputValue;
        }
    }
    // The own-shop test holds on every reader kind.
    if (card.IsOwnShopCard(r.sShopNo))
        return 5;
    say("非本系统卡！");
    return 2;
}

int TCardReaders::WriteM1Card(TtCst_Card& card, int machine, int port, R& r)
{
    const auto s = openedSession(card, machine, port);
    if (!s)
        return 0;
    const auto fail = [&] {
        say(kCardWriteFailed);
        s->close();
        return 0;
    };
    // Has to come before any GetCompactBlock call, which takes its block from the encoded record.
    if (!EncodeCompactLayout(r))
        return fail();
    if (s->kind == 1 && !s->selectCard())
        return fail();
    // Block 1 without its marker first, then the rest; everything read back;
    // the marker last.
    const char* error = nullptr;
    QByteArray first = GetCompactBlock(r, 1);
    // With its first byte zero, block 1 matches neither marker, so a write that stops before the
    // last step leaves a card ReadM1Card refuses. GetCompactBlock counts from 1 and the block
    // table from 0, hence j - 1 below.
    first[0] = first[1] = '\0';
    QByteArray back;
    for (int j = 1; j <= kCompactBlockCount; ++j)
        if (!s->writeBlock(MemberDataBlocks()[j - 1], j == 1 ? first : GetCompactBlock(r, j), error))
            return fail();
    for (int j = 1; j <= kCompactBlockCount; ++j)
        if (!s->readBlock(MemberDataBlocks()[j - 1], back, error) || back != (j == 1 ? first : GetCompactBlock(r, j)))
            return fail();
    // Reached only when all blocks have compared equal; this write makes the card a member card
    // again.
    if (!s->writeBlock(1, GetCompactBlock(r, 1), error) || !s->readBlock(1, back, error) ||
        back != GetCompactBlock(r, 1))
        return fail();
    s->beep();
    s->close();
    return 1;
}

bool TCardReaders::WriteGarmentTag(TtCst_Card& card, int machine, int port, const QString& tagNo)
{
    // Does not use openedSession, because the tag number is checked between getting the session
    // and opening the port; a number that gives no block then never touches the reader.
    const auto s = session(card, machine);
    if (!s || !s->usable())
        return false;
    const QByteArray block = GarmentTagBlock(tagNo);
    if (block.isEmpty()) {
        say(kCardWriteFailed);
        return false;
    }
    if (!s->open(port)) {
        say(s->openFailure());
        return false;
    }
    const char* error = nullptr;
    // A failed selection leaves `error` unset, so the message below is a fixed one.
    const bool written = (s->kind != 1 || s->selectCard()) && s->writeBlock(1, block, error);
    if (!written)
        say(kCardWriteFailed);
    if (s->kind != 0)
        s->beep();
    s->close();
    return written;
}

bool TCardReaders::WriteOperatorCard(TtCst_Card& card, int machine, int port, const QByteArray& block1,
                                     const QByteArray& block2)
{
    const auto s = selectedSession(card, machine, port);
    if (!s)
        return false;
    const char* error = nullptr;
    // Block 2 is written only if block 1 succeeded. Nothing but writeBlock can fail here, so
    // `error` is set whenever the message uses it.
    const bool written = s->writeBlock(1, block1, error) && s->writeBlock(2, block2, error);
    if (!written)
        say(s->kind == 1 ? error : kCardWriteFailed);
    s->close();
    return written;
}

// A port that does not open, or a block that cannot be read, leaves tagNo as the caller passed it;
// it is cleared only when the block was read and holds no garment tag.
void TCardReaders::ReadGarmentTag(TtCst_Card& card, int machine, int port, QString& tagNo)
{
    const auto s = session(card, machine);
    if (!s || !s->usable() || !s->open(port))
        return;
    QByteArray block;
    const char* error = nullptr;
    if ((s->kind != 1 || s->selectCard()) && s->readBlock(1, block, error) && !GarmentTagOf(block, tagNo))
        tagNo.clear();
    if (s->kind == 2)
        s->beep();
    s->close();
}

} // namespace counter
