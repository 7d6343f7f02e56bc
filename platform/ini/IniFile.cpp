#include "platform/ini/IniFile.h"

#include "platform/text/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

#include <limits>
#include <utility>

namespace {

// Ini files are a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b).toString();
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
// The first line of a GBK file whose bytes alone could be taken for UTF-8.
// A comment line without '=' before any section: every reader of ini files
// passes over it.
const QByteArray kGbkMark("; encoding: GBK");

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// GBK has no U+FFFD: one in the text is a byte run GBK does not have.
bool isValidGbk(const QByteArray& bytes) { return !gbk::toUnicode(bytes).contains(QChar(0xFFFD)); }

bool hasNonAscii(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// Control bytes other than tab and line breaks: a text editor writes none,
// UTF-16 and binary files are full of them.
bool hasControlBytes(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
    });
}

enum class Encoding { Gbk, Utf8, Invalid };

bool gbkMarked(QByteArrayView body)
{
    qsizetype end = 0;
    while (end < body.size() && body[end] != '\n' && body[end] != '\r')
        ++end;
    return body.first(end).trimmed().compare(kGbkMark, Qt::CaseInsensitive) == 0;
}

// Whether text that is valid both ways, read as UTF-8, holds what UTF-8 text
// holds rather than what GBK turns into when read as UTF-8: most GBK
// characters whose two bytes are valid UTF-8 read as one character of
// U+0100..U+07FF (Latin letters of Extended-A and -B, combining marks, Greek,
// Cyrillic, ...; "前台" as "ǰ̨", "小票" as "СƱ"), four GBK bytes as one
// beyond U+FFFF, while Chinese written in UTF-8 has characters of three
// bytes. Latin-1 (a UTF-8 "é", "°") stays UTF-8 as before.
bool readsAsUtf8Text(QByteArrayView body)
{
    bool wide = false, likeGbk = false;
    for (const char32_t c : QString::fromUtf8(body).toUcs4()) {
        if (c >= 0x800 && c <= 0xFFFF)
            wide = true;
        else if ((c >= 0x100 && c <= 0x7FF) || c > 0xFFFF)
            likeGbk = true;
    }
    return wide || !likeGbk;
}

// What the bytes after a UTF-8 mark are: UTF-8 when the mark is there, GBK
// when the GBK mark is, else UTF-8 when they are valid UTF-8 with a
// character beyond ASCII that reads as UTF-8 text (GBK almost never does),
// else GBK when they are that.
Encoding encodingOf(QByteArrayView body, bool utf8Marked)
{
    if (hasControlBytes(body))
        return Encoding::Invalid;
    const bool gbk = isValidGbk(body.toByteArray());
    if (gbkMarked(body) && !utf8Marked)
        return gbk ? Encoding::Gbk : Encoding::Invalid;
    const bool utf8 = isValidUtf8(body);
    if (utf8Marked)
        return utf8 ? Encoding::Utf8 : Encoding::Invalid;
    if (utf8 && hasNonAscii(body) && (!gbk || readsAsUtf8Text(body)))
        return Encoding::Utf8;
    return gbk ? Encoding::Gbk : Encoding::Invalid;
}

QString oneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

// --- TIniDocument -----------------------------------------------------------

bool TIniDocument::Load(const QString& fileName)
{
    lines_.clear();
    modified_ = false;
    lastError_.clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    const QString name = QFileInfo(fileName).absoluteFilePath();
    if (!file.open(QIODevice::ReadOnly)) {
        lastError_ = QStringLiteral("配置文件无法读取: %1 (%2)").arg(name, file.errorString());
        return false;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        lastError_ = QStringLiteral("配置文件过大,无法读取: %1").arg(name);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        lastError_ = QStringLiteral("配置文件无法读取: %1 (%2)").arg(name, file.errorString());
        return false;
    }
    const bool marked = bytes.startsWith(kUtf8Bom);
    if (encodingOf(QByteArrayView(bytes).sliced(marked ? kUtf8Bom.size() : 0), marked) == Encoding::Invalid) {
        lastError_ =
            QStringLiteral("配置文件编码无效(只能是GBK或UTF-8文本),请用记事本另存为ANSI或UTF-8后重试: %1").arg(name);
        return false;
    }
    SetBytes(bytes);
    return true;
}

void TIniDocument::SetBytes(const QByteArray& whole)
{
    lines_.clear();
    modified_ = false;
    bom_ = whole.startsWith(kUtf8Bom) ? kUtf8Bom : QByteArray();
    const QByteArray bytes = whole.sliced(bom_.size());
    utf8_ = encodingOf(bytes, !bom_.isEmpty()) == Encoding::Utf8;
    // Lines end in CR LF, LF, or a CR alone (files saved by old editors); each
    // line keeps its own ending. '\r' and '\n' are never part of a GBK character.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end == n) {
            lines_.push_back(makeLine(bytes.sliced(start), {}));
            break;
        }
        QByteArray eol = bytes[end] == '\n'                        ? QByteArray("\n")
                         : (end + 1 < n && bytes[end + 1] == '\n') ? QByteArray("\r\n")
                                                                   : QByteArray("\r");
        lines_.push_back(makeLine(bytes.sliced(start, end - start), eol));
        start = end + eol.size();
    }
}

QByteArray TIniDocument::Bytes() const
{
    QByteArray out = bom_;
    for (const Line& l : lines_)
        out += l.raw + l.eol;
    return out;
}

bool TIniDocument::Save(const QString& fileName, int mode, bool force)
{
    if (!modified_ && !force)
        return true;
    QSaveFile file(fileName);
    // QSaveFile gives the temporary file the permissions of the file it
    // replaces (or the defaults for a new file).
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (mode >= 0) {
        QFileDevice::Permissions p;
        if (mode & 0400)
            p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
        if (mode & 0200)
            p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
        if (mode & 0100)
            p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
        if (mode & 0040)
            p |= QFileDevice::ReadGroup;
        if (mode & 0020)
            p |= QFileDevice::WriteGroup;
        if (mode & 0010)
            p |= QFileDevice::ExeGroup;
        if (mode & 0004)
            p |= QFileDevice::ReadOther;
        if (mode & 0002)
            p |= QFileDevice::WriteOther;
        if (mode & 0001)
            p |= QFileDevice::ExeOther;
        if (!file.setPermissions(p))
            return false;
    }
    const QByteArray bytes = Bytes();
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    modified_ = false;
    return true;
}

TIniDocument::Line TIniDocument::makeLine(QByteArray raw, QByteArray eol) const
{
    Parsed parsed = parse(raw);
    return Line{std::move(raw), std::move(eol), std::move(parsed)};
}

QString TIniDocument::decode(const QByteArray& raw) const
{
    return utf8_ ? QString::fromUtf8(raw) : gbk::toUnicode(raw);
}

QByteArray TIniDocument::encode(const QString& text) const { return utf8_ ? text.toUtf8() : gbk::fromUnicode(text); }

TIniDocument::Parsed TIniDocument::parse(const QByteArray& raw) const
{
    Parsed p;
    const QString text = decode(raw);
    qsizetype b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    if (b == text.size()) {
        p.kind = Kind::Blank;
        return p;
    }
    if (text[b] == u';')
        return p;
    if (text[b] == u'[') {
        const qsizetype close = text.indexOf(u']', b + 1);
        p.kind = Kind::Section;
        p.name = trimBlanks(QStringView(text).sliced(b + 1, (close < 0 ? text.size() : close) - b - 1));
        return p;
    }
    const qsizetype eq = text.indexOf(u'=', b);
    if (eq < 0)
        return p;
    p.name = trimBlanks(QStringView(text).sliced(b, eq - b));
    if (p.name.isEmpty())
        return p;
    p.kind = Kind::Key;
    p.value = trimBlanks(QStringView(text).sliced(eq + 1));
    return p;
}

qsizetype TIniDocument::findKey(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed& p = lines_[i].parsed;
        if (p.kind == Kind::Section)
            inSection = sameName(p.name, section);
        else if (inSection && p.kind == Kind::Key && sameName(p.name, key))
            return qsizetype(i);
    }
    return -1;
}

QByteArray TIniDocument::lineBreak() const
{
    for (const Line& l : lines_)
        if (!l.eol.isEmpty())
            return l.eol;
    return "\r\n";
}

bool TIniDocument::SectionExists(const QString& section) const
{
    for (const Line& l : lines_) {
        const Parsed& p = l.parsed;
        if (p.kind == Kind::Section && sameName(p.name, section))
            return true;
    }
    return false;
}

bool TIniDocument::ValueExists(const QString& section, const QString& key) const { return findKey(section, key) >= 0; }

QString TIniDocument::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype i = findKey(section, key);
    return i < 0 ? def : lines_[size_t(i)].parsed.value;
}

int TIniDocument::ReadInteger(const QString& section, const QString& key, int def) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return def;
    bool ok = false;
    qlonglong v = 0;
    if (text.startsWith(u'$'))
        v = QStringView(text).sliced(1).toLongLong(&ok, 16);
    else if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        v = QStringView(text).sliced(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return def;
    return int(v);
}

void TIniDocument::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray encoded = encode(oneLine(value));
    const qsizetype at = findKey(section, key);
    if (at >= 0) {
        Line& line = lines_[size_t(at)];
        // Keep the key as spelled, the '=' and the blanks after it. '=' is
        // never a later byte of a GBK or UTF-8 character, so the byte search is safe.
        qsizetype pos = line.raw.indexOf('=') + 1;
        while (pos < line.raw.size() && (line.raw[pos] == ' ' || line.raw[pos] == '\t'))
            ++pos;
        QByteArray raw = line.raw.left(pos) + encoded;
        if (raw != line.raw) {
            line = makeLine(std::move(raw), line.eol);
            modified_ = true;
            keepEncodingKnown();
        }
        return;
    }

    const QByteArray eol = lineBreak();
    const QByteArray newLine = encode(oneLine(key)) + '=' + encoded;
    // The key goes after the last non-blank line of the first section of
    // that name.
    qsizetype insertAfter = -1;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed& p = lines_[i].parsed;
        if (p.kind == Kind::Section) {
            if (inSection)
                break;
            inSection = sameName(p.name, section);
            if (inSection)
                insertAfter = qsizetype(i);
        } else if (inSection && p.kind != Kind::Blank) {
            insertAfter = qsizetype(i);
        }
    }
    if (insertAfter < 0) {
        if (!lines_.empty() && lines_.back().eol.isEmpty())
            lines_.back().eol = eol;
        lines_.push_back(makeLine("[" + encode(oneLine(section)) + "]", eol));
        lines_.push_back(makeLine(newLine, eol));
    } else {
        Line& prev = lines_[size_t(insertAfter)];
        if (prev.eol.isEmpty())
            prev.eol = eol;
        lines_.insert(lines_.begin() + insertAfter + 1, makeLine(newLine, eol));
    }
    modified_ = true;
    keepEncodingKnown();
}

void TIniDocument::keepEncodingKnown()
{
    // The text stays in the encoding it was read in; where its bytes alone
    // would make the next read take it for the other one, the file says
    // which it is: GBK by its mark line (other programs and installers of
    // the shop write GBK, and a GBK file stays one they read), UTF-8 by its
    // byte-order mark.
    const QByteArray whole = Bytes();
    const Encoding next = encodingOf(QByteArrayView(whole).sliced(bom_.size()), !bom_.isEmpty());
    if (utf8_ && next == Encoding::Gbk)
        bom_ = kUtf8Bom;
    else if (!utf8_ && next == Encoding::Utf8)
        lines_.insert(lines_.begin(), makeLine(kGbkMark, lineBreak()));
}

void TIniDocument::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

// --- TIniFile ---------------------------------------------------------------

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    TIniDocument doc;
    doc.Load(fileName_);
    return doc.ReadString(section, key, def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    TIniDocument doc;
    doc.Load(fileName_);
    return doc.ReadInteger(section, key, def);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TIniDocument doc;
    if (!doc.Load(fileName_))
        return false;
    doc.WriteString(section, key, value);
    return doc.Save(fileName_);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}
