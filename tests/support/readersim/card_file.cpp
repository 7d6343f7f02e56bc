/*
 * Turns a line-based card description into a CardModel. loadCardFile reads the whole file and
 * hands it to parseCardText, which cuts comments, takes the first word of each line as the
 * statement and checks the arguments before it changes the card. The card line must come first,
 * because it creates the model and points target at its contents. Later statements change that
 * model in order, so a later line overwrites an earlier one. The first bad line ends the parse
 * with null and an error that gives its number.
 */
#include "tests/support/readersim/card_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/readersim/cards.h"

namespace readersim {
namespace {

// Reads two digits per byte without separators: "0a1B" gives 0a and 1b. Empty text and odd lengths
// are refused. After a failure out may hold the bytes before the bad pair, so it counts only when
// the result is true.
bool hexBytes(const std::string& text, std::vector<std::uint8_t>& out)
{
    if (text.size() % 2 != 0 || text.empty())
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        // strtoul stops at the first character that is not a hex digit, so "4g" ends one character
        // early and is refused.
        if (end != pair.c_str() + 2)
            return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

bool number(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 0 takes the prefix into account: "32", "0x20" and "040" are all 32. A number too large
    // becomes the greatest long, which the callers' range checks refuse.
    out = std::strtol(text.c_str(), &end, 0);
    return *end == '\0' && out >= 0;
}

// The items of an `at` line after the address: hex bytes and quoted texts.
bool items(const std::string& rest, std::vector<std::uint8_t>& out)
{
    // The items 01 "AB" ff give the bytes 01 41 42 ff. An empty rest succeeds with no bytes.
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ' || rest[i] == '\t') {
            ++i;
        } else if (rest[i] == '"') {
            const std::size_t close = rest.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            // The text goes in as it stands, with no escapes and no closing zero.
            out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       rest.begin() + static_cast<std::ptrdiff_t>(close));
            i = close + 1;
        } else {
            std::size_t end = rest.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = rest.size();
            std::vector<std::uint8_t> b;
            // Each hex item is one byte of two digits, so 0102 without a space is refused.
            if (end - i != 2 || !hexBytes(rest.substr(i, 2), b))
                return false;
            out.push_back(b[0]);
            i = end;
        }
    }
    return true;
}

// Card contents the `at` lines reach: contact memory, or the Mifare blocks
// as one image.
struct Target {
    // A card line sets one of the two pointers. They point into the card and do not own it, so
    // they hold only while the card lives.
    std::vector<std::uint8_t>* memory = nullptr;
    MifareCard* mifare = nullptr;
    std::size_t writable = 0;

    bool put(std::size_t address, const std::vector<std::uint8_t>& bytes)
    {
        // The whole range is checked first, so a refused line changes nothing. Bytes that end
        // exactly at the last address are accepted.
        if (address + bytes.size() > writable)
            return false;
        // On a Mifare card the bytes run on across blocks: four bytes at address 30 fill bytes 14
        // and 15 of block 1, then 0 and 1 of block 2.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (memory != nullptr)
                (*memory)[address + i] = bytes[i];
            else
                mifare->blocks[(address + i) / 16][(address + i) % 16] = bytes[i];
        }
        return true;
    }
};

} // namespace

std::shared_ptr<CardModel> parseCardText(const std::string& text, std::string& error)
{
    std::shared_ptr<CardModel> card;
    Target target;
    // These two stay null for other kinds, which is how a code line knows whether the card takes a
    // code and of what length.
    Sle4442Card* sle4442 = nullptr;
    Sle4428Card* sle4428 = nullptr;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    // Returns a null pointer that becomes the empty result, so one return statement both sets the
    // error and ends the parse.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return nullptr;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        // getline leaves the '\r' of a Windows line end, and items() would take it for a bad item,
        // as it skips only spaces and tabs.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment starts at '#' outside a quoted text.
        bool quoted = false;
        // With at 0 "A#1" # note, the first '#' is kept as text and the second starts the comment.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                line.resize(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines with only a comment do nothing but still count in lineNo.
        if (!(words >> word))
            continue;
        if (word == "card") {
            std::string kind;
            words >> kind;
            if (card)
                return fail("a second card line");
            if (kind == "sle4442") {
                auto c = std::make_shared<Sle4442Card>();
                sle4442 = c.get();
                target = Target{&c->memory, nullptr, c->memory.size()};
                card = c;
            } else if (kind == "sle4428") {
                auto c = std::make_shared<Sle4428Card>();
                sle4428 = c.get();
                target = Target{&c->memory, nullptr, c->memory.size()};
                card = c;
            } else if (kind == "at24c64") {
                auto c = std::make_shared<At24c64Card>();
                target = Target{&c->memory, nullptr, c->memory.size()};
                card = c;
            } else if (kind == "mifare1k" || kind == "mifare4k") {
                auto c = std::make_shared<MifareCard>(kind == "mifare4k");
                target = Target{nullptr, c.get(), c->blocks.size() * 16};
                card = c;
            } else {
                return fail("unknown card kind '" + kind + "'");
            }
            continue;
        }
        if (!card)
            return fail("the first statement must be 'card KIND'");
        auto* mifare = target.mifare;
        if (word == "code") {
            std::string hex;
            std::vector<std::uint8_t> b;
            words >> hex;
            if (sle4442 != nullptr && hexBytes(hex, b) && b.size() == 3)
                std::copy(b.begin(), b.end(), sle4442->code.begin());
            else if (sle4428 != nullptr && hexBytes(hex, b) && b.size() == 2)
                std::copy(b.begin(), b.end(), sle4428->code.begin());
            else
                return fail("code: 3 bytes on an SLE4442, 2 on an SLE4428");
        } else if (word == "serial") {
            std::string hex;
            std::vector<std::uint8_t> b;
            words >> hex;
            if (mifare == nullptr || !hexBytes(hex, b) || b.size() != 4)
                return fail("serial: four bytes of a Mifare card");
            std::copy(b.begin(), b.end(), mifare->serial.begin());
            // Block 0 carries the serial and its check byte.
            std::copy(b.begin(), b.end(), mifare->blocks[0].begin());
            // The check byte is the XOR of the serial: 01 02 03 04 gives 04. A later at line can
            // overwrite block 0 but leaves mifare->serial as it is.
            mifare->blocks[0][4] = b[0] ^ b[1] ^ b[2] ^ b[3];
        } else if (word == "keys") {
            std::string sector, a, b;
            words >> sector >> a >> b;
            long s = 0;
            std::vector<std::uint8_t> ka, kb;
            // Sectors run from 0 to 39 on a 4K card and from 0 to 15 otherwise; number() has
            // already refused negative ones.
            if (mifare == nullptr || !number(sector, s) || s >= (mifare->fourK ? 40 : 16) || !hexBytes(a, ka) ||
                ka.size() != 6 || !hexBytes(b, kb) || kb.size() != 6)
                return fail("keys: a sector of the card and two keys of 6 bytes");
            std::array<std::uint8_t, 6> keyA{}, keyB{};
            std::copy(ka.begin(), ka.end(), keyA.begin());
            std::copy(kb.begin(), kb.end(), keyB.begin());
            mifare->setKeys(static_cast<int>(s), keyA, keyB);
        } else if (word == "at") {
            std::string address;
            words >> address;
            long a = 0;
            std::string rest;
            // Takes the rest of the line whole, because reading it word by word would lose the
            // spaces inside quoted texts.
            std::getline(words, rest);
            std::vector<std::uint8_t> bytes;
            if (!number(address, a) || !items(rest, bytes))
                return fail("at: an address, then hex bytes or \"texts\"");
            if (!target.put(static_cast<std::size_t>(a), bytes))
                return fail("at: beyond the card's memory");
        } else {
            return fail("unknown statement '" + word + "'");
        }
    }
    // Reached when the text is empty or holds only blank lines and comments, so there is no line
    // number to give.
    if (!card) {
        error = "no 'card KIND' line";
        return nullptr;
    }
    return card;
}

std::shared_ptr<CardModel> loadCardFile(const std::string& path, std::string& error)
{
    // Binary mode hands the bytes over unchanged, including those inside quoted texts.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return parseCardText(all.str(), error);
}

} // namespace readersim
