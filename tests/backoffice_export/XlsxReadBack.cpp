/*
 * Turns a saved .xlsx file into a Book by running unzip once per part and streaming each XML part
 * through a QXmlStreamReader. readXlsx takes out the workbook, its relationships and the styles,
 * then the shared strings, then one worksheet part for each sheet the workbook names. Shared
 * strings and styles are parsed before any sheet, because cells point into both by index. A
 * required part that cannot be taken out ends the read with nullopt and its reason in *error.
 */
#include "XlsxReadBack.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

namespace readback {

// An absent cell reads as a null QString, which compares equal to an empty text; look in `cells`
// to tell the two apart.
QString Sheet::text(int row, int column) const
{
    const auto it = cells.find({row, column});
    return it == cells.end() ? QString() : it->second.text;
}

// Keys sort by row first, so the last key holds the highest row: a last cell at (4, 2) gives 5.
// Rows that have only a row style do not count.
int Sheet::usedRows() const { return cells.empty() ? 0 : cells.rbegin()->first.first + 1; }

bool unzipAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(); }

namespace {

// `font` is a position in Styles::fonts, while `numFmt` is an id looked up in Styles::numFmts.
struct Xf {
    int font = 0;
    bool wrap = false;
    int numFmt = 0;
};

// With -p the entry's bytes arrive on standard output and nothing is unpacked to disk. `error` is
// written on failure, so it must not be null.
std::optional<QByteArray> part(const QString& zip, const QString& entry, QString* error)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    // The wait comes first: exit status and code mean something only once the process has ended.
    // It also returns false when unzip could not be started.
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        *error =
            QStringLiteral("unzip %1 %2: %3").arg(zip, entry, QString::fromLocal8Bit(unzip.readAllStandardError()));
        return std::nullopt;
    }
    return unzip.readAllStandardOutput();
}

// Compares the name with its prefix, so "r:id" is found as written. A missing attribute gives a
// null string, which toInt() turns into 0; a cell without "s" therefore gets style 0.
QString attr(const QXmlStreamReader& xml, QStringView qualifiedName)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.qualifiedName() == qualifiedName)
            return a.value().toString();
    return {};
}

// "BC12" -> (11, 54)
std::pair<int, int> cellRef(const QString& ref)
{
    int column = 0;
    int i = 0;
    // Letters are digits from 1 to 26 with no zero: B gives 2, then C gives 2 * 26 + 3 = 55, and
    // the return takes off 1 for a column counted from 0.
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, column - 1};
}

std::vector<QString> sharedStrings(const QByteArray& data)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        // The entry is added before its text is seen, so an item without text still holds its
        // index. Several text runs in one item are joined.
        if (xml.isStartElement() && xml.name() == u"si")
            strings.emplace_back();
        else if (xml.isStartElement() && xml.name() == u"t" && !strings.empty())
            strings.back() += xml.readElementText();
    }
    return strings;
}

struct Styles {
    std::vector<Style> fonts;
    std::vector<Xf> xfs;
    // The workbook's own number formats by id, over the built-in ones a
    // writer uses for whole numbers and two decimals.
    std::map<int, QString> numFmts{{1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}};

    // An index outside `xfs` gives a default Style, and a number format id that is not in the map
    // gives an empty format.
    Style style(int s) const
    {
        if (s < 0 || s >= int(xfs.size()))
            return {};
        const Xf& xf = xfs[std::size_t(s)];
        Style st = xf.font < int(fonts.size()) ? fonts[std::size_t(xf.font)] : Style{};
        st.wrapText = xf.wrap;
        const auto f = numFmts.find(xf.numFmt);
        st.numberFormat = f == numFmts.end() ? QString() : f->second;
        return st;
    }
};

Styles styles(const QByteArray& data)
{
    Styles out;
    QXmlStreamReader xml(data);
    // The list being read. Fonts and xf entries also occur in other lists, and counting those
    // would shift the indexes that cells use.
    QString sectionName;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString n = xml.name().toString();
            if (n == u"fonts" || n == u"cellXfs" || n == u"cellStyleXfs" || n == u"dxfs")
                sectionName = n;
            else if (sectionName == u"fonts" && n == u"font")
                out.fonts.emplace_back();
            else if (sectionName == u"fonts" && n == u"b")
                out.fonts.back().bold = true;
            else if (sectionName == u"fonts" && n == u"sz")
                out.fonts.back().fontSize = attr(xml, u"val").toDouble();
            else if (sectionName == u"fonts" && n == u"name")
                out.fonts.back().fontName = attr(xml, u"val");
            else if (sectionName == u"cellXfs" && n == u"xf")
                out.xfs.push_back({attr(xml, u"fontId").toInt(), false, attr(xml, u"numFmtId").toInt()});
            else if (n == u"numFmt")
                out.numFmts[attr(xml, u"numFmtId").toInt()] = attr(xml, u"formatCode");
            else if (sectionName == u"cellXfs" && n == u"alignment")
                out.xfs.back().wrap = attr(xml, u"wrapText") == u"1";
        } else if (xml.isEndElement() && xml.name() == sectionName) {
            sectionName.clear();
        }
    }
    return out;
}

Sheet sheet(const QString& name, const QByteArray& data, const std::vector<QString>& strings, const Styles& st)
{
    Sheet out;
    out.name = name;
    QXmlStreamReader xml(data);
    // `at` and `type` carry over from a cell's start element to the value or text elements inside
    // it.
    std::pair<int, int> at;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView n = xml.name();
        if (n == u"row") {
            if (attr(xml, u"customFormat") == u"1")
                out.rowStyles[attr(xml, u"r").toInt() - 1] = st.style(attr(xml, u"s").toInt());
        } else if (n == u"c") {
            at = cellRef(attr(xml, u"r"));
            type = attr(xml, u"t");
            // Stored before any value is seen, so a cell with only a format is present too and
            // counts in usedRows().
            out.cells[at] = Cell{{}, st.style(attr(xml, u"s").toInt()), type.isEmpty() || type == u"n"};
        } else if (n == u"v") {
            const QString v = xml.readElementText();
            // For type "s" the value is an index into the shared strings; at() throws if it lies
            // past the end.
            out.cells[at].text = type == u"s" ? strings.at(std::size_t(v.toInt())) : v;
        } else if (n == u"t" && type == u"inlineStr") {
            out.cells[at].text += xml.readElementText();
        } else if (n == u"printOptions") {
            out.printGridLines = attr(xml, u"gridLines") == u"1";
        }
    }
    return out;
}

} // namespace

std::optional<Book> readXlsx(const QString& path, QString* error)
{
    const auto workbook = part(path, QStringLiteral("xl/workbook.xml"), error);
    const auto rels = workbook ? part(path, QStringLiteral("xl/_rels/workbook.xml.rels"), error) : std::nullopt;
    const auto stylesXml = rels ? part(path, QStringLiteral("xl/styles.xml"), error) : std::nullopt;
    // A value here means the two parts before it were read as well, so both can be dereferenced
    // below.
    if (!stylesXml)
        return std::nullopt;
    // A workbook without text has no shared strings part.
    QString ignored;
    // The failure text goes to `ignored`, so a missing part leaves *error alone; empty data gives
    // an empty table.
    const auto strings =
        sharedStrings(part(path, QStringLiteral("xl/sharedStrings.xml"), &ignored).value_or(QByteArray()));
    const Styles st = styles(*stylesXml);

    std::map<QString, QString> targets; // relationship id -> part
    for (QXmlStreamReader xml(*rels); !xml.atEnd();) {
        xml.readNext();
        // Targets are taken as relative to xl/: "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml".
        if (xml.isStartElement() && xml.name() == u"Relationship")
            targets[attr(xml, u"Id")] = QStringLiteral("xl/") + attr(xml, u"Target");
    }
    Book book;
    for (QXmlStreamReader xml(*workbook); !xml.atEnd();) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"sheet")
            continue;
        const QString name = attr(xml, u"name");
        // The part is found through the relationship id, so sheets come out in the order the
        // workbook lists them, whatever their parts are called.
        const auto data = part(path, targets[attr(xml, u"r:id")], error);
        if (!data)
            return std::nullopt;
        book.sheets.push_back(sheet(name, *data, strings, st));
    }
    return book;
}

} // namespace readback
