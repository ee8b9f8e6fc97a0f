/*
 * Loads the real language library and its marked test module from the program folder and checks
 * them against each other. Every identifier in the runs the programs read must have a non-empty
 * real text that holds exactly the conversions its callers fill. In the marked module that text
 * must appear behind its bracket mark, be empty when omitted, or, for the patterned texts, only
 * start with the mark. The test then checks the long text, unknown identifiers, cutting to a short
 * buffer, and the buffer left as it was for a size of zero or a null buffer.
 */
#include "dynlib.h"
#include "language.h"
#include "testmodule.h"
#include "tovarinlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace fprn::peltrane {
namespace {

using LoadFn = std::int32_t (*)(std::int32_t, char*, std::int32_t);

// Every identifier the console and the item editor read, as first-last runs.
const std::pair<int, int> kUsed[] = {
    {10100, 10100}, {10500, 10500}, {11000, 11043}, {11050, 11057}, {11060, 11074}, {11080, 11081},
    {11085, 11087}, {11090, 11115}, {11120, 11126}, {11130, 11133}, {11140, 11159}, {11160, 11187},
    {11190, 11201}, {11210, 11218}, {11220, 11224}, {11230, 11264}, {11270, 11273}, {11275, 11277},
    {11280, 11283}, {11285, 11286}, {11290, 11292}, {11295, 11296}, {11300, 11308}, {11310, 11314},
    {11320, 11324}, {11330, 11336}, {11340, 11340}, {11345, 11346}, {11350, 11356}, {11360, 11361},
    {11363, 11364}, {11370, 11376}, {11380, 11387}, {11390, 11403}, {11410, 11424}, {11430, 11436},
    {11440, 11446}, {11450, 11467}, {11470, 11471}, {12101, 12189}, {12501, 12501}, {12601, 12607},
    {12701, 12702},
};

// The conversions a text holds, "%%" left out.
std::string Conversions(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.*", text[j])) ++j;
        // A '%' at the very end of the text adds nothing.
        if (j < text.size()) found.push_back(text[j]);
        // Going on from the letter keeps it from being read again.
        i = j;
    }
    return found;
}

class Library {
public:
    // The path joins the program folder and the file name, so both libraries must sit beside the
    // test program.
    explicit Library(const char* file) : lib_(plat::ProgramFolder() + file) {
        // load_ stays null when the symbol is missing; Ready reports that before any Load.
        load_ = reinterpret_cast<LoadFn>(lib_.Symbol("FPrnLoadString"));
    }
    bool Ready() const { return load_ != nullptr; }
    std::int32_t Load(std::int32_t id, char* buffer, std::int32_t size) const {
        return load_(id, buffer, size);
    }
    std::string Text(std::int32_t id) const {
        char buffer[1024];
        std::int32_t n = load_(id, buffer, sizeof buffer);
        // The returned count must equal the length actually written, so a library whose count
        // disagrees with its buffer fails here.
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer)) << id;
        return buffer;
    }

private:
    plat::DynLib lib_;
    LoadFn load_ = nullptr;
};

// Every text the programs read is there; the test module holds the same texts, marked.
TEST(Peltrane, ExportsOneFunctionAndHoldsEveryTextTheProgramsRead) {
    EXPECT_EQ(test::ExportedNames("libpeltrane.so"), std::set<std::string>{"FPrnLoadString"});
    Library lib(lang::kLanguageLibraryFile);
    Library marked(testmodule::kFile);
    ASSERT_TRUE(lib.Ready() && marked.Ready());
    // The conversion letters each patterned text must hold, in order: 11444 takes two strings, and
    // each of the others one.
    const std::map<int, std::string> formatted = {{11324, "d"},  {11363, "s"}, {11433, "s"},
                                                  {11435, "d"},  {11436, "d"}, {11440, "s"},
                                                  {11444, "ss"}, {11446, "s"}, {11471, "d"}};
    const auto* omitted = std::end(testmodule::kOmitted);
    int count = 0;
    for (auto [first, last] : kUsed)
        for (int id = first; id <= last; ++id, ++count) {
            std::string text = lib.Text(id), mark = "[" + std::to_string(id) + "] ";
            EXPECT_NE(text, "") << id;
            auto pattern = formatted.find(id);
            EXPECT_EQ(Conversions(text), pattern == formatted.end() ? "" : pattern->second)
                << id << " " << text;
            // Three cases: an omitted identifier is empty in the module, a plain text is the mark
            // followed by the real text, and a patterned one need only start with its mark.
            if (std::find(std::begin(testmodule::kOmitted), omitted, id) != omitted)
                EXPECT_EQ(marked.Text(id), "") << id;
            else if (pattern == formatted.end())
                EXPECT_EQ(marked.Text(id), mark + text);
            else // stray conversions after the mark
                EXPECT_EQ(marked.Text(id).rfind(mark, 0), 0u) << marked.Text(id);
        }
    // A floor on how many identifiers were checked, so an emptied run table fails.
    EXPECT_GT(count, 430);
    EXPECT_EQ(lib.Text(11060), "Tax A") << "one id for labels with and without ':'";
    EXPECT_EQ(lib.Text(12148), "48");
    char big[2100];
    // 2100 bytes hold all kLongTextSize letters and the zero, so nothing is cut and the full count
    // comes back.
    EXPECT_EQ(marked.Load(testmodule::kLongText, big, sizeof big), testmodule::kLongTextSize);

    // Unknown ids, a short buffer, none.
    char buffer[8] = "xxxxxxx";
    // Each unknown identifier, including ones just outside the used runs, returns 0 and writes an
    // empty string.
    for (int id : {0, -1, 10099, 12190, 12700}) EXPECT_EQ(lib.Load(id, buffer, 8), 0) << id;
    EXPECT_STREQ(buffer, "");
    // A 5-byte buffer fits "Back" and its zero exactly, so 4 is returned.
    EXPECT_EQ(lib.Load(10500, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Back");
    // Both calls return 0 and leave the buffer as it was, which the next check confirms.
    EXPECT_EQ(lib.Load(10500, buffer, 0) + lib.Load(10500, nullptr, 8), 0);
    EXPECT_STREQ(buffer, "Back");
}

} // namespace
} // namespace fprn::peltrane
