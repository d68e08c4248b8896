/*
 * Exercises the description-file reader: DES_File opens a file into a root DES_Section cursor, and
 * DES_Section answers typed, indexed and counted lookups against texts that the tests write into a
 * temporary directory. Most tests follow one path: write a text, open it so the root cursor is
 * filled, find a section by name, then read entries. EXPECT_FATAL, or a catch of OS_FatalError,
 * checks the exact caption and message whenever a read must stop. Some tests also capture standard
 * error and read log.txt, because open failures and cut strings are reported there. A pre-parsed
 * image beside a text, named with "~" before the extension, is chosen by modification time, and
 * pool exhaustion must name the file being read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "des_file.h"
#include "os_fatal.h"
#include "test_dir.h"
#include "tools_des_image.h"
#include "tst_filelimit.h"
#include "tst_hangguard.h"
#include "tst_runout.h"

namespace
{
// Shared text: integers of several widths for the narrowing checks, a float, a string, a 3-vector
// and a 2-vector, keys made of a stem and a decimal index (V12, C3, S2), and subsections nested
// two deep, all in Display. Sound is a second top-level section, so lookups must pick the right
// one.
const char* const SAMPLE = R"(// display settings
[Display]
{
    Width = 640
    Height= 480
    Gamma = 1.5
    Title = "Quorvex Bench"
    Pos = 1.0, 2.0, 3.0
    Uv = 0.25, 0.75
    Small = 300
    Negative = -2
    Wide = 70000
    Mask = 0xFFFFFFFF
    V12 = 7
    C3 = 4.0, 5.0, 6.0
    S2 = "two"
    [Mode1] { Bits = 16 }
    [Mode2]
    {
        Bits = 32
        [Inner] { Deep = 5 }
    }
}
[Sound]
{
    Rate = 22050
}
)";

// Writes the pre-parsed image of _text under _name (directories created).
u32 WriteImage(const char* _name, const std::string& _text)
{
    // The directory is made first, so callers can name an image in a subdirectory that does not
    // exist yet, as the descriptor case with img/image~.des does.
    std::filesystem::create_directories(std::filesystem::path(_name).parent_path());
    // A text that does not parse gives no tree, and 0 is then returned, which every caller's
    // ASSERT_EQ against 1 turns into a failure.
    DES_Tree* tree = DES_Text_ParseBuffer((const u8*)_text.data(), (u32)_text.size());
    if (tree == nullptr)
        return 0;
    const u32 written = TOOL_WriteDesImage(tree, _name);
    // The tree is freed whether or not the write succeeded; only the writer's count reaches the
    // caller.
    DES_Tree_Free(tree);
    return written;
}

// Gives each test its own temporary directory, plus one DES_File and one root cursor that a test
// may open several times; the re-open and failure tests depend on that reuse.
class DesFileTest : public testing::Test
{
protected:
    // Writes the text under _name and opens it; the root cursor lands in m_root.
    void OpenText(const std::string& _text, const char* _name = "test.des")
    {
        m_dir.Write(_name, _text);
        // An ASSERT inside a void helper only leaves the helper, so a failed open here is reported
        // but the calling test goes on with an unfilled root.
        ASSERT_EQ(1u, m_file.Open(&m_root, _name));
    }
    DES_Section Section(const char* _name)
    {
        DES_Section section;
        // The name is streamed with the failure so that a missing section is named; on failure the
        // default-constructed section is returned.
        EXPECT_EQ(1u, m_root.FindSection(&section, _name)) << _name;
        return section;
    }
    // A missing log reads as empty, so checks that a text is absent from the log also hold when
    // nothing was logged at all.
    std::string Log() const { return m_dir.Exists("log.txt") ? m_dir.Read("log.txt") : std::string(); }

    TST_TempDir m_dir;
    DES_File m_file;
    // Filled by each successful Open; every section search of the fixture starts from it.
    DES_Section m_root;
};

TEST_F(DesFileTest, TypedGettersReadEveryEntryType)
{
    OpenText(SAMPLE);
    DES_Section display = Section("Display");
    // The section is found as "Display" but its name comes back lower case, so names are kept
    // folded.
    EXPECT_STREQ("display", display.GetName());

    s32 s32Value = 0;
    EXPECT_EQ(1u, display.GetS32("Width", &s32Value));
    EXPECT_EQ(640, s32Value);
    f32 f32Value = 0;
    EXPECT_EQ(1u, display.GetFloat("Gamma", &f32Value));
    EXPECT_EQ(1.5f, f32Value);
    char text[64] = {};
    EXPECT_EQ(1u, display.GetString("Title", text, sizeof(text)));
    EXPECT_STREQ("Quorvex Bench", text);
    f32 v3[3] = {};
    EXPECT_EQ(1u, display.GetVector3("Pos", v3));
    EXPECT_EQ(1.0f, v3[0]);
    EXPECT_EQ(2.0f, v3[1]);
    EXPECT_EQ(3.0f, v3[2]);
    f32 found[3] = {};
    // Found with a lower-case key, the vector must hold the same bytes as the one GetVector3 read.
    EXPECT_EQ(1u, display.FindVector3("pos", found));
    EXPECT_EQ(0, memcmp(v3, found, sizeof(found)));
    f32 v2[2] = {};
    EXPECT_EQ(1u, display.GetVector2("Uv", v2));
    EXPECT_EQ(0.25f, v2[0]);
    EXPECT_EQ(0.75f, v2[1]);

    // The narrow forms keep the low bits of the stored 32-bit value.
    struct Narrow
    {
        const char* key;
        s8 s8Value;
        s16 s16Value;
        s32 s32Value;
    };
    // Worked values: 300 is 0x12C, whose low byte 0x2C is 44. 70000 is 0x11170, whose low 16 bits
    // 0x1170 are 4464 and whose low byte 0x70 is 112. 0xFFFFFFFF reads as -1 at every width, and
    // -2 fits each width unchanged.
    const Narrow narrow[] = {
        {"Small", 44, 300, 300},
        {"Negative", -2, -2, -2},
        {"Wide", 112, 4464, 70000},
        {"Mask", -1, -1, -1},
    };
    for (const Narrow& n : narrow) {
        s8 a = 0;
        s16 b = 0;
        s32 c = 0;
        EXPECT_EQ(1u, display.GetS8(n.key, &a));
        EXPECT_EQ(1u, display.GetS16(n.key, &b));
        EXPECT_EQ(1u, display.GetS32(n.key, &c));
        EXPECT_EQ(n.s8Value, a) << n.key;
        EXPECT_EQ(n.s16Value, b) << n.key;
        EXPECT_EQ(n.s32Value, c) << n.key;
    }

    // Indexed getters read the stem followed by the decimal index.
    s8 i8 = 0;
    s16 i16 = 0;
    s32 i32 = 0;
    // "V" with 12 matches V12; the s16 read below uses "v", so the joined key is matched without
    // regard to case.
    EXPECT_EQ(1u, display.GetS8Indexed("V", 12, &i8));
    EXPECT_EQ(1u, display.GetS16Indexed("v", 12, &i16));
    EXPECT_EQ(1u, display.GetS32Indexed("V", 12, &i32));
    EXPECT_EQ(7, i8);
    EXPECT_EQ(7, i16);
    EXPECT_EQ(7, i32);
    // "C" and 3 join to C3, which holds the 3-vector 4, 5, 6.
    EXPECT_EQ(1u, display.GetVector3Indexed("C", 3, v3));
    EXPECT_EQ(4.0f, v3[0]);
    EXPECT_EQ(6.0f, v3[2]);
    EXPECT_EQ(1u, display.GetStringIndexed("S", 2, text, sizeof(text)));
    EXPECT_STREQ("two", text);
}

// The list revisits keys in a changing order and repeats S2 and Width, so each lookup must succeed
// wherever the previous one left the search position.
TEST_F(DesFileTest, KeysAndSectionsAreFoundInAnyOrderAndCase)
{
    OpenText(SAMPLE);
    DES_Section sound = Section("SOUND");
    DES_Section display = Section("dIsPlAy");
    const char* const keys[] = {"S2", "wIDTH", "Uv", "TITLE", "height", "Width", "s2"};
    for (const char* key : keys)
        EXPECT_EQ(1u, display.HasEntry(key)) << key;
    s32 value = 0;
    // Return values are not checked here, because a missing key would stop with a fatal error
    // instead of returning.
    display.GetS32("HEIGHT", &value);
    EXPECT_EQ(480, value);
    display.GetS32("width", &value);
    EXPECT_EQ(640, value);
    sound.GetS32("RATE", &value);
    EXPECT_EQ(22050, value);
}

// The search position belongs to the cursor, and entries and subsections are each searched from
// where the last match of that kind was found.
TEST_F(DesFileTest, SearchStartsAtTheLastMatchAndWrapsAround)
{
    OpenText("[S]\n{\n a = 1\n b = 2\n a = 3\n c = 4\n"
             " [X] { n = 1 }\n [Y] { n = 2 }\n [X] { n = 3 }\n}\n");
    DES_Section s = Section("S");
    // Each step reads the first "a" at or after the previous match, wrapping around.
    struct Step
    {
        const char* key;
        s32 expected;
    };
    // Trace: "a" finds the first a (1); "a" again starts at that match and finds it again; "b"
    // moves on (2); "a" from b finds the second a (3) and stays there; "c" gives 4; "a" from c
    // wraps to the first a (1); "c" gives 4; "b" from c wraps to 2.
    const Step steps[] = {{"a", 1}, {"a", 1}, {"b", 2}, {"a", 3}, {"a", 3}, {"c", 4}, {"a", 1}, {"c", 4}, {"b", 2}};
    for (const Step& step : steps) {
        s32 value = 0;
        s.GetS32(step.key, &value);
        EXPECT_EQ(step.expected, value) << step.key;
    }
    // A failed search leaves the position where it was (on "b").
    EXPECT_EQ(0u, s.HasEntry("missing"));
    s32 value = 0;
    s.GetS32("a", &value);
    EXPECT_EQ(3, value);

    // Subsections keep a position of their own, untouched by the entry searches.
    const Step sections[] = {{"x", 1}, {"y", 2}, {"X", 3}, {"x", 3}, {"y", 2}, {"x", 3}};
    for (const Step& step : sections) {
        DES_Section found;
        ASSERT_EQ(1u, s.FindSection(&found, step.key));
        found.GetS32("n", &value);
        EXPECT_EQ(step.expected, value) << step.key;
        // The entry position was not moved by the section search: "a" still reads 3.
        s.GetS32("a", &value);
        EXPECT_EQ(3, value);
    }
    // A fresh cursor starts at the first entry and the first subsection.
    DES_Section fresh = Section("S");
    fresh.GetS32("a", &value);
    EXPECT_EQ(1, value);
    DES_Section x;
    ASSERT_EQ(1u, fresh.FindSection(&x, "x"));
    x.GetS32("n", &value);
    EXPECT_EQ(1, value);
}

TEST_F(DesFileTest, MissingKeyAndWrongTypeStopWithExactTexts)
{
    m_dir.Write("ini/display.des", SAMPLE);
    // The text was written with forward slashes and is opened with backslashes; the open still
    // finds it, and every message quotes the name as it was given to Open.
    ASSERT_EQ(1u, m_file.Open(&m_root, "ini\\display.des"));
    DES_Section d = Section("display");
    s8 a = 0;
    s16 b = 0;
    s32 c = 0;
    f32 f = 0;
    f32 v[3] = {};
    char text[16] = {};
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The not-found cases cover plain and indexed keys; the index is joined to the stem, so V with
    // 13 reports "V13". The wrong-type cases read an int as a float or a string, a float as an
    // int, a string as an s8, a 2-vector as a 3-vector and back, and an indexed vector or int
    // through the other kind.
    const Case cases[] = {
        {[&] { d.GetS32("Depth", &c); }, "data \"Depth\" not found in file \"ini\\display.des\""},
        {[&] { d.GetString("nothing", text, sizeof(text)); },
         "data \"nothing\" not found in file \"ini\\display.des\""},
        {[&] { d.GetS32Indexed("V", 13, &c); }, "data \"V13\" not found in file \"ini\\display.des\""},
        {[&] { d.GetStringIndexed("Name", 0, text, sizeof(text)); },
         "data \"Name0\" not found in file \"ini\\display.des\""},
        {[&] { d.GetFloat("Width", &f); }, "data \"Width\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetS32("Gamma", &c); }, "data \"Gamma\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetS8("Title", &a); }, "data \"Title\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetString("Width", text, sizeof(text)); },
         "data \"Width\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetVector3("Uv", v); }, "data \"Uv\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.FindVector3("Width", v); }, "data \"Width\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetVector2("Pos", v); }, "data \"Pos\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetS16Indexed("C", 3, &b); }, "data \"C3\" in file \"ini\\display.des\" has wrong type"},
        {[&] { d.GetVector3Indexed("V", 12, v); }, "data \"V12\" in file \"ini\\display.des\" has wrong type"},
        // Entries belong to their section: the root holds none.
        {[&] { m_root.GetS32("Width", &c); }, "data \"Width\" not found in file \"ini\\display.des\""},
    };
    // Each call must stop; EXPECT_FATAL checks the caption and the message that quotes the key and
    // the file.
    for (const Case& test : cases)
        EXPECT_FATAL(test.call(), "DesFile Error", test.message);
}

// Counts are checked before a reader allocates for them: against the caller's limit, against
// the nodes the parsed file has, and against the indexed items the file really holds. Every
// refusal names the key, its value and the file, whatever the reader's own texts say of a
// count too small for it.
TEST_F(DesFileTest, CountsAreBoundedByTheirLimitAndByWhatTheFileHolds)
{
    // Three sections P0 to P2 and two entries V0 and V1 are the items the counts refer to. No E
    // items exist, and Huge is far beyond what a text this short can describe.
    m_dir.Write("ini/count.des", R"([Mesh]
{
    NumOfP = 3
    NumOfV = 2
    NumOfE = 3
    Huge = 10000000
    Negative = -1
    Zero = 0
    Capacity = 65536
    Float = 1.5
    V0 = 1
    V1 = 2
    [P0] { a = 1 }
    [P1] { a = 1 }
    [P2] { a = 1 }
}
)");
    ASSERT_EQ(1u, m_file.Open(&m_root, "ini\\count.des"));
    DES_Section mesh = Section("Mesh");

    // Given a kind and a stem, the count is also checked against the items: P0, P1 and P2 must
    // exist as sections, and V0 and V1 as entries.
    EXPECT_EQ(3, mesh.GetCount("NumOfP", DES_Items::SECTIONS, "P", 100));
    EXPECT_EQ(2, mesh.GetCount("NumOfV", DES_Items::ENTRIES, "V", 100));
    EXPECT_EQ(3, mesh.GetCount("NumOfE", 100));  // without its items the count is not looked behind
    // A count of zero needs no items, so E0 is never looked for.
    EXPECT_EQ(0, mesh.GetCount("Zero", DES_Items::SECTIONS, "E", 100));
    // The limit is inclusive: 65536 passes a limit of 65536.
    EXPECT_EQ(65536, mesh.GetCapacity("Capacity", 65536));
    // A capacity is checked against its limit only; the same 10000000 read as a count is refused
    // below because the file cannot hold that many items.
    EXPECT_EQ(10000000, mesh.GetCapacity("Huge", 10000000));
    // Values below 1 mean "none" where the format says so, and are answered as they stand.
    EXPECT_EQ(-1, mesh.GetCapacityOrNone("Negative", 10));
    EXPECT_EQ(0, mesh.GetCapacityOrNone("Zero", 10));
    EXPECT_EQ(65536, mesh.GetCapacityOrNone("Capacity", 65536));
    EXPECT_EQ(-1, mesh.GetCountOrNone("Negative", DES_Items::SECTIONS, "E", 10));
    EXPECT_EQ(0, mesh.GetCountOrNone("Zero", DES_Items::SECTIONS, "E", 10));
    EXPECT_EQ(3, mesh.GetCountOrNone("NumOfP", DES_Items::SECTIONS, "P", 10));
    // Counting stops at the first missing index or at the cap: P0 to P2 give 3 with a large cap
    // and 2 with a cap of 2. P items are sections, so no entries are counted.
    EXPECT_EQ(3u, mesh.CountSectionsIndexed("P", 1000000000));
    EXPECT_EQ(2u, mesh.CountSectionsIndexed("P", 2));
    EXPECT_EQ(0u, mesh.CountEntriesIndexed("P", 10));

    const char* const file = "in file \"ini\\count.des\"";
    // Builds the fixed start of a value message; for example, data("Huge") gives: data "Huge" in
    // file "ini\count.des" is, followed by a space.
    auto data = [&](const char* _key) { return std::string("data \"") + _key + "\" " + file + " is "; };
    struct Case
    {
        std::function<s32()> call;
        // Only a prefix: the loop below accepts any message that begins with it, so tails such as
        // the file's node count are not compared.
        std::string message;  // its start
        const char* caption = "DesFile Error";
    };
    // Worked item cases: NumOfE says 3 but E0 is absent, so 0 items are held and E0 is named.
    // NumOfP says 3 read as V entries, but only V0 and V1 exist, so the message counts 2 and names
    // V2 as the first one missing.
    const Case cases[] = {
        {[&] { return mesh.GetCapacity("Capacity", 65535); },
         data("Capacity") + "65536, more than the 65535 it may be"},
        {[&] { return mesh.GetCapacityOrNone("Capacity", 65535); },
         data("Capacity") + "65536, more than the 65535 it may be"},
        {[&] { return mesh.GetCapacity("Negative", 10); }, data("Negative") + "-1, below 0"},
        {[&] { return mesh.GetCount("Negative", 10); }, data("Negative") + "-1, below 0"},
        {[&] { return mesh.GetCount("Negative", DES_Items::SECTIONS, "P", 100); }, data("Negative") + "-1, below 0"},
        {[&] { return mesh.GetCount("Huge", 100); }, data("Huge") + "10000000, more than the 100 it may be"},
        {[&] { return mesh.GetCountOrNone("Huge", DES_Items::SECTIONS, "P", 100); },
         data("Huge") + "10000000, more than the 100 it may be"},
        // The limit allows it, the file cannot: a few hundred bytes describe no ten million items.
        {[&] { return mesh.GetCount("Huge", 0x7FFFFFFF); },
         data("Huge") + "10000000, more items than the file can hold (at most "},
        {[&] { return mesh.GetCount("Huge", DES_Items::ENTRIES, "V", 0x7FFFFFFF); },
         data("Huge") + "10000000, more items than the file can hold (at most "},
        {[&] { return mesh.GetCount("NumOfE", DES_Items::SECTIONS, "E", 100); },
         data("NumOfE") + "3, but the file holds 0 sections from \"E0\" on (no \"E0\")"},
        {[&] { return mesh.GetCount("NumOfP", DES_Items::ENTRIES, "V", 100); },
         data("NumOfP") + "3, but the file holds 2 entries from \"V0\" on (no \"V2\")"},
        {[&] { return mesh.GetCountOrNone("NumOfE", DES_Items::SECTIONS, "E", 100); },
         data("NumOfE") + "3, but the file holds 0 sections from \"E0\" on (no \"E0\")"},
        {[&] {
             // The refusal can also be raised directly, with the claimed count and the number
             // held: 5 are claimed and 2 are found from V0 on, so V2 is named. The return only
             // gives the lambda the s32 result that std::function<s32()> needs.
             mesh.RefuseCountNotHeld("NumOfV", 5, DES_Items::ENTRIES, "V", 2);
             return 0;
         },
         data("NumOfV") + "5, but the file holds 2 entries from \"V0\" on (no \"V2\")"},
        {[&] { return mesh.GetCount("Float", 100); }, std::string("data \"Float\" ") + file + " has wrong type"},
        {[&] { return mesh.GetCapacity("Missing", 100); }, std::string("data \"Missing\" not found ") + file},
    };
    for (const Case& test : cases) {
        try {
            // A call that returns counts as a failure; its value is shown so it is clear which
            // check let it through.
            const s32 value = test.call();
            ADD_FAILURE() << "no fatal, " << value << ", for: " << test.message;
        } catch (const OS_FatalError& error) {
            EXPECT_STREQ(test.caption, error.Caption()) << test.message;
            // rfind with position 0 can only match at the start, so this tests that the message
            // begins with the expected text.
            EXPECT_EQ(0u, std::string(error.Message()).rfind(test.message, 0)) << error.Message();
        }
    }
}

// Stem and index are joined into one bounded key: the longest key a file can hold (254
// characters) is still found through its stem, and a longer stem is cut to 255 characters
// instead of being written past the key.
TEST_F(DesFileTest, IndexedKeysOfLongStemsStayWithinTheirBound)
{
    // 251 characters plus three digits make 254, the longest key a file can hold; the other keys
    // add one or two digits and stay below it.
    const std::string stem(251, 'k');
    OpenText("[S]\n{\n " + stem + "123 = 9\n " + stem + "4 = 1.0, 2.0, 3.0\n " + stem + "56 = \"text\"\n [" + stem +
             "7] { n = 5 }\n}\n");
    DES_Section section = Section("S");
    s8 a = 0;
    s16 b = 0;
    s32 c = 0;
    f32 v[3] = {};
    char text[8] = {};
    EXPECT_EQ(1u, section.GetS8Indexed(stem.c_str(), 123, &a));
    EXPECT_EQ(1u, section.GetS16Indexed(stem.c_str(), 123, &b));
    EXPECT_EQ(1u, section.GetS32Indexed(stem.c_str(), 123, &c));
    EXPECT_EQ(9, a);
    EXPECT_EQ(9, b);
    EXPECT_EQ(9, c);
    EXPECT_EQ(1u, section.GetVector3Indexed(stem.c_str(), 4, v));
    EXPECT_EQ(3.0f, v[2]);
    EXPECT_EQ(1u, section.GetStringIndexed(stem.c_str(), 56, text, sizeof(text)));
    EXPECT_STREQ("text", text);
    DES_Section inner;
    ASSERT_EQ(1u, section.FindSectionIndexed(&inner, stem.c_str(), 7));
    inner.GetS32("n", &c);
    EXPECT_EQ(5, c);

    // Far longer than any key: the join keeps the first 255 characters, which no key matches.
    const std::string longStem(4000, 'k');
    const char* const longKey = longStem.c_str();
    const std::string notFound = "data \"" + std::string(255, 'k') + "\" not found in file \"test.des\"";
    const std::function<void()> calls[] = {
        [&] { section.GetS8Indexed(longKey, 123, &a); },
        [&] { section.GetS16Indexed(longKey, 123, &b); },
        [&] { section.GetS32Indexed(longKey, 123, &c); },
        [&] { section.GetVector3Indexed(longKey, 4, v); },
        [&] { section.GetStringIndexed(longKey, 56, text, sizeof(text)); },
    };
    for (const std::function<void()>& call : calls)
        EXPECT_FATAL(call(), "DesFile Error", notFound.c_str());
    // A section search by stem and index reports absence with 0 instead of stopping.
    EXPECT_EQ(0u, section.FindSectionIndexed(&inner, longKey, 7));
}

TEST_F(DesFileTest, GetStringCutsToTheBufferAndLogs)
{
    OpenText(SAMPLE);
    DES_Section d = Section("display");
    // The 13 characters and the terminator fit exactly, so nothing is cut and the log stays free
    // of "Title".
    char exact[14];
    d.GetString("Title", exact, sizeof(exact));
    EXPECT_STREQ("Quorvex Bench", exact);
    EXPECT_EQ(std::string::npos, Log().find("Title"));

    char buffer[12];
    memset(buffer, 'x', sizeof(buffer));
    // With a size of 8, seven characters and a terminator are written. Byte 8 keeps its 'x', which
    // shows nothing is written past the given size, and one log line reports the cut.
    d.GetString("Title", buffer, 8);
    EXPECT_STREQ("Quorvex", buffer);
    EXPECT_EQ('x', buffer[8]);
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("data \"Title\" in file \"test.des\" cut")) << log;
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;

    // A size of 1 leaves room for the terminator only, and the log names the joined key S2.
    d.GetStringIndexed("S", 2, buffer, 1);
    EXPECT_STREQ("", buffer);
    EXPECT_NE(std::string::npos, Log().find("data \"S2\" in file \"test.des\" cut"));
}

TEST_F(DesFileTest, AbsentSectionsAndEntriesAreReportedSilently)
{
    OpenText(SAMPLE);
    DES_Section display = Section("display");
    // Preset so that a failed search can be seen to leave the output section unchanged.
    DES_Section out = display;
    // Mode1 lies inside Display; a search looks only at the direct children of the cursor.
    EXPECT_EQ(0u, m_root.FindSection(&out, "Mode1"));  // not a child of the root
    EXPECT_EQ(0u, display.FindSection(&out, "Video"));
    EXPECT_EQ(0u, display.FindSectionIndexed(&out, "Mode", 3));
    EXPECT_EQ(0u, display.HasEntry("Depth"));
    f32 xyz[3] = {7.0f, 7.0f, 7.0f};
    // A missing vector is not fatal here: FindVector3 returns 0 and leaves the array as it was.
    EXPECT_EQ(0u, display.FindVector3("Depth", xyz));
    EXPECT_EQ(7.0f, xyz[0]);                 // untouched
    EXPECT_STREQ("display", out.GetName());  // left as it was
    EXPECT_EQ(1u, display.HasEntry("Width"));
    // None of these silent misses writes a log.
    EXPECT_FALSE(m_dir.Exists("log.txt"));

    // Nested sections, found by stem and index.
    DES_Section mode;
    ASSERT_EQ(1u, display.FindSectionIndexed(&mode, "Mode", 2));
    // "Mode" with 2 joins to Mode2, which comes back as "mode2".
    EXPECT_STREQ("mode2", mode.GetName());
    DES_Section inner;
    ASSERT_EQ(1u, mode.FindSection(&inner, "INNER"));
    s32 value = 0;
    inner.GetS32("deep", &value);
    EXPECT_EQ(5, value);
    EXPECT_EQ(0u, inner.HasEntry("Bits"));  // the parent's key is not the child's
    // A cursor may be replaced by its own subsection.
    ASSERT_EQ(1u, mode.FindSection(&mode, "Inner"));
    EXPECT_STREQ("inner", mode.GetName());
}

TEST_F(DesFileTest, ImageIsUsedOnlyWhenStrictlyNewerOrAlone)
{
    // The text says 1, the image 2.
    struct Case
    {
        const char* what;
        bool text;
        int imageAge;  // seconds relative to the text
        s32 expected;
    };
    // Only a strictly newer image is read. At equal times, and when the image is older, the text
    // wins; with no text, the image is read whatever its time.
    const Case cases[] = {
        {"image newer", true, 10, 2},
        {"image as old", true, 0, 1},
        {"image older", true, -10, 1},
        {"image alone", false, 0, 2},
    };
    for (const Case& test : cases) {
        TST_TempDir dir;
        if (test.text)
            dir.Write("dat/unit.des", "[Unit] { Value = 1 }\n");
        // The image is written after the text and its time is then set relative to the text's, so
        // the order of writing does not decide the case.
        ASSERT_EQ(1u, WriteImage("dat/unit~.des", "[Unit] { Value = 2 }\n")) << test.what;
        if (test.text) {
            const auto base = std::filesystem::last_write_time("dat/unit.des");
            std::filesystem::last_write_time("dat/unit~.des", base + std::chrono::seconds(test.imageAge));
        }
        DES_File file;
        DES_Section root;
        ASSERT_EQ(1u, file.Open(&root, "dat\\unit.des")) << test.what;
        // Even when the image was read, the name kept is the one given to Open.
        EXPECT_STREQ("dat\\unit.des", file.GetName());  // the name as given, also for the image
        DES_Section unit;
        ASSERT_EQ(1u, root.FindSection(&unit, "unit")) << test.what;
        s32 value = 0;
        unit.GetS32("value", &value);
        EXPECT_EQ(test.expected, value) << test.what;
    }
}

TEST_F(DesFileTest, OpenFailuresAreFatal)
{
    DES_Section root;
    // A missing file gets a caption of its own, and the message gives the name as it was passed.
    EXPECT_FATAL(m_file.Open(&root, "ini\\missing.des"), "DES_File::Open() file not found", "ini\\missing.des");

    // The box names only the file; standard error and the log first say where and why, with
    // what the text holds there.
    struct Refused
    {
        const char* name;
        std::string text;
        std::string line;
    };
    // Worked texts: broken.des has "y =" with no value, so the parser meets "}" on the fifth line.
    // 1e9 is refused as a parse error. 4294967296 is 2^32, one past the unsigned 32-bit range. 1
    // followed by 42 zeros is 1e42, beyond the largest 32-bit float. open.des ends after "{", so
    // the error is at end of file on the third line.
    const Refused refused[] = {
        {"broken.des", "[A]\n{\n x = 1\n y = \n}\n", "DES_File::Open() \"broken.des\" line 5: parse error at \"}\""},
        {"lines.des", "[A]\n{\n NumOfLines = 1e9\n}\n",
         "DES_File::Open() \"lines.des\" line 3: parse error at \"1e9\""},
        {"wide.des", "[A]\n{\n Count = 4294967296\n}\n",
         "DES_File::Open() \"wide.des\" line 3: integer out of 32-bit range at \"4294967296\""},
        {"huge.des", "[A]\n{\n MaximumD2 = 1" + std::string(42, '0') + ".0\n}\n",
         "DES_File::Open() \"huge.des\" line 3: float out of 32-bit range at \"1" + std::string(42, '0') + ".0\""},
        {"open.des", "[A]\n{\n", "DES_File::Open() \"open.des\" line 3: parse error at end of file"},
    };
    for (const Refused& r : refused) {
        m_dir.Write(r.name, r.text);
        testing::internal::CaptureStderr();
        // Any text that yields no tree reaches the box as "root is NULL" with the file's name; the
        // detail goes to standard error and to the log as one exact line.
        EXPECT_FATAL(m_file.Open(&root, r.name), "DES_File::Open() root is NULL", r.name);
        EXPECT_EQ(r.line + "\n", testing::internal::GetCapturedStderr());
        EXPECT_NE(std::string::npos, Log().find(r.line + "\n")) << Log();
    }

    m_dir.Write("comments.des", "// nothing here\n/* nor here */\n");
    // A text holding only comments and an empty text both parse but hold no sections, which has a
    // caption of its own.
    EXPECT_FATAL(m_file.Open(&root, "comments.des"), "DES_File::Open() file has no sections", "comments.des");
    m_dir.Write("empty.des", "");
    EXPECT_FATAL(m_file.Open(&root, "empty.des"), "DES_File::Open() file has no sections", "empty.des");

    // A corrupt image is used because it is alone, and gives no tree.
    m_dir.Write("bad~.des", std::string("\x05\x00\x00\x00\x10\x20", 6));
    testing::internal::CaptureStderr();
    EXPECT_FATAL(m_file.Open(&root, "bad.des"), "DES_File::Open() root is NULL", "bad.des");
    const std::string image = "DES_File::Open() \"bad~.des\": corrupt image: too short\n";
    EXPECT_EQ(image, testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, Log().find(image)) << Log();

    // The object stays usable after every failure.
    OpenText(SAMPLE);
    EXPECT_STREQ("display", Section("display").GetName());
}

TEST_F(DesFileTest, AFileThatCannotBeReadIsNamedWithTheSystemsReason)
{
    // A text, then a newer image alone: each opener says why it got no file.
    struct Case
    {
        const char* what;
        std::function<void(TST_TempDir&)> make;
        const char* open;  // the name opened
        const char* said;  // the file named in the line
        u32 noDescriptors;
        const char* reason;
    };
    // Each reason is tried for the text and for an image alone: a folder in place of the file, a
    // pipe, and an open with no descriptor left. The line names the file actually tried, so the
    // image cases name the "~" file.
    const Case cases[] = {
        {"a folder in place of the text", [](TST_TempDir& _dir) { _dir.Write("folder.des/inside", "x"); }, "folder.des",
         "folder.des", 0, "Is a directory"},
        {"a folder in place of the image alone", [](TST_TempDir& _dir) { _dir.Write("alone~.des/inside", "x"); },
         "alone.des", "alone~.des", 0, "Is a directory"},
        {"a pipe in place of the text",
         [](TST_TempDir& _dir) { ASSERT_EQ(0, mkfifo((_dir.Path() + "/pipe.des").c_str(), 0600)); }, "pipe.des",
         "pipe.des", 0, "not a regular file"},
        {"no descriptor left for the text", [](TST_TempDir& _dir) { _dir.Write("text.des", SAMPLE); }, "text.des",
         "text.des", 1, "Too many open files"},
        {"no descriptor left for the image", [](TST_TempDir&) { ASSERT_EQ(1u, WriteImage("img/image~.des", SAMPLE)); },
         "img\\image.des", "img\\image~.des", 1, "Too many open files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes into the one fixture directory; the names differ, so no case disturbs
        // another.
        c.make(m_dir);
        const std::string line = std::string("DES_File::Open() \"") + c.said + "\": cannot read file: " + c.reason;
        // Cases that need no descriptor limit run in this process; the open must stop, and both
        // standard error and the log must hold the line.
        if (!c.noDescriptors) {
            DES_Section root;
            testing::internal::CaptureStderr();
            {
                // An open that waited for the pipe's writer would never end.
                const TST_HangGuard guard(TST_OPEN_WAIT_SECONDS);
                EXPECT_FATAL(m_file.Open(&root, c.open), "DES_File::Open() root is NULL", c.open);
            }
            EXPECT_EQ(line + "\n", testing::internal::GetCapturedStderr());
            EXPECT_NE(std::string::npos, Log().find(line + "\n")) << Log();
            continue;
        }
        // The descriptor limit holds for the whole process: a child of its own takes it. The log
        // cannot be written then (standard error says so too): the child's standard error shows the line.
        testing::internal::CaptureStderr();
        // Standard error was captured before the fork, so the child's messages land in the same
        // capture. The child exits with 0 only if the open stopped with a fatal error, and _exit
        // leaves without running the test framework's exit handlers in the child.
        const pid_t child = fork();
        if (child == 0) {
            TST_LeaveNoDescriptor();
            DES_File file;
            DES_Section root;
            try {
                file.Open(&root, c.open);
            } catch (const OS_FatalError&) {
                _exit(0);
            }
            _exit(1);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open did not stop";
        // The child also reports that the log could not be written, so the line is searched for
        // instead of being compared whole.
        EXPECT_NE(std::string::npos, errors.find(line + "\n")) << errors;
    }
}

TEST_F(DesFileTest, ReopenReleasesTheOldTree)
{
    m_dir.Write("a.des", "[A] { Value = 1 }\n");
    m_dir.Write("b.des", "[B] { Value = 2 }\n");
    DES_Section root;
    DES_Section section;
    s32 value = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(1u, m_file.Open(&root, "a.des"));
        ASSERT_EQ(1u, root.FindSection(&section, "A"));
        ASSERT_EQ(1u, m_file.Open(&root, "b.des"));
        EXPECT_STREQ("b.des", m_file.GetName());
        // After b.des is opened, the root holds only B; A from the first open is gone.
        EXPECT_EQ(0u, root.FindSection(&section, "A"));
        ASSERT_EQ(1u, root.FindSection(&section, "B"));
        section.GetS32("Value", &value);
        EXPECT_EQ(2, value);
        // Opening the file under its own kept name.
        ASSERT_EQ(1u, m_file.Open(&root, m_file.GetName()));
        EXPECT_STREQ("b.des", m_file.GetName());
        m_file.Close();
        // Close drops the tree, so GetTree returns null.
        EXPECT_EQ(nullptr, m_file.GetTree());
    }
    // A failed re-open leaves the object closed, not holding the old tree.
    ASSERT_EQ(1u, m_file.Open(&root, "a.des"));
    // The failed open must still release the tree held from a.des.
    EXPECT_FATAL(m_file.Open(&root, "gone.des"), "DES_File::Open() file not found", "gone.des");
    EXPECT_EQ(nullptr, m_file.GetTree());
}

TEST_F(DesFileTest, LongNamesOpenAndAreKeptCut)
{
    // 5 directories of 60 characters: the name is well over 259 characters.
    std::string name;
    // Each directory is 59 letters plus a separator, 60 characters, so five of them give 300, and
    // with "long.des" the name is 308 characters.
    for (int i = 0; i < 5; ++i)
        name += std::string(59, (char)('a' + i)) + "\\";
    name += "long.des";
    ASSERT_GT(name.size(), 259u);
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_dir.Write(path, "[L] { Value = 9 }\n");

    DES_Section root;
    // The open uses the full name, so the file is found even though only 259 characters of the
    // name are kept.
    ASSERT_EQ(1u, m_file.Open(&root, name.c_str()));
    const std::string kept = name.substr(0, 259);
    EXPECT_EQ(kept, m_file.GetName());
    DES_Section l;
    ASSERT_EQ(1u, root.FindSection(&l, "l"));
    s32 value = 0;
    // Messages quote the kept name, cut to 259 characters.
    EXPECT_FATAL(l.GetS32("other", &value), "DesFile Error",
                 ("data \"other\" not found in file \"" + kept + "\"").c_str());

    const std::string missing = name + "x";
    // A failed open names the file in full, one character longer than the opened name, without
    // cutting it.
    EXPECT_FATAL(m_file.Open(&root, missing.c_str()), "DES_File::Open() file not found", missing.c_str());
}

// While a description is open, a pool that runs out first names the file, and the count whose
// blocks its reader is making, then stops with its own fatal error; reading a count claims
// nothing. A file closed, or kept open after its reading ended, is not named.
TEST_F(DesFileTest, APoolThatRunsOutWhileAFileIsReadNamesItAndTheCountItsReaderMakes)
{
    m_dir.Write("terrain.des", "[Tile]\n{\n    NumOfTriangulationMaps = 4096\n    NumOfTiles = 2\n"
                               "    [Tile0] { A = 1 }\n    [Tile1] { A = 2 }\n}\n");
    m_dir.Write("inner.des", "[Inner] { Count = 3 }\n");
    // The start of every expected line here; rows with a count being made add that count to it.
    const std::string reading = "a pool ran out of memory while reading \"terrain.des\"";
    // Each row reads the file its own way, then runs the pool exhaustion. The file is named while
    // it is open and its reading has not ended, and a count is named only while a DES_SizedBy for
    // it is alive. Reading a count alone, or a DES_SizedBy already ended, adds nothing. After
    // Close or EndReading, nothing is printed at all.
    const struct
    {
        const char* what;
        std::function<void(DES_File&, DES_Section&, const std::function<void()>&)> read;
        std::string line;
    } rows[] = {
        {"opened", [](DES_File&, DES_Section&, const std::function<void()>& _run) { _run(); }, reading},
        {"counts read, nothing made for them yet",
         [](DES_File&, DES_Section& _tile, const std::function<void()>& _run) {
             _tile.GetCapacity("NumOfTriangulationMaps", 4096);
             _tile.GetCount("NumOfTiles", DES_Items::SECTIONS, "Tile", 10);
             _run();
         },
         reading},
        {"the blocks of the count read first, after another one",
         [](DES_File&, DES_Section& _tile, const std::function<void()>& _run) {
             const s32 maps = _tile.GetCapacity("NumOfTriangulationMaps", 4096);
             _tile.GetCount("NumOfTiles", DES_Items::SECTIONS, "Tile", 10);
             // This DES_SizedBy is alive while the pool runs out, so the message adds
             // NumOfTriangulationMaps and its 4096, even though NumOfTiles was read after it.
             const DES_SizedBy sized(_tile, "NumOfTriangulationMaps", maps);
             _run();
         },
         reading + ", whose \"NumOfTriangulationMaps\" is 4096"},
        {"after the blocks of a count were made",
         [](DES_File&, DES_Section& _tile, const std::function<void()>& _run) {
             const s32 tiles = _tile.GetCount("NumOfTiles", DES_Items::SECTIONS, "Tile", 10);
             {
                 // This DES_SizedBy ends before the pool runs out, so no count is named.
                 const DES_SizedBy sized(_tile, "NumOfTiles", tiles);
             }
             _run();
         },
         reading},
        {"closed",
         [](DES_File& _file, DES_Section&, const std::function<void()>& _run) {
             _file.Close();
             _run();
         },
         ""},
        {"kept open, its reading ended",
         [](DES_File& _file, DES_Section& _tile, const std::function<void()>& _run) {
             _file.EndReading();
             // Once EndReading was called, even a live DES_SizedBy is not named.
             const DES_SizedBy sized(_tile, "NumOfTiles", 2);
             _run();
         },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DES_File file;
        DES_Section root;
        DES_Section tile;
        ASSERT_EQ(1u, file.Open(&root, "terrain.des"));
        ASSERT_EQ(1u, root.FindSection(&tile, "Tile"));
        testing::internal::CaptureStderr();
        // A fresh pool is exhausted each time, and it must stop with the segment allocator's fatal
        // error whatever state the file is in.
        row.read(file, tile, [] {
            TST_PoolRunOut pool;
            EXPECT_FATAL(pool.Exhaust(40), "SE_AllocateSegment()", "out of segments [64]");
        });
        // Standard error must hold the expected line exactly, or nothing.
        EXPECT_EQ(row.line.empty() ? "" : row.line + "\n", testing::internal::GetCapturedStderr());
    }

    // A file opened while another is read is the one named, until it is closed.
    DES_File outer;
    DES_Section root;
    ASSERT_EQ(1u, outer.Open(&root, "terrain.des"));
    // Round 0 keeps inner open, so inner.des and its Count of 3 are named. Round 1 closes it
    // first, so the outer file, still open, is named again without a count, even though the
    // DES_SizedBy on inner's section is still alive.
    for (int round = 0; round < 2; ++round) {
        DES_File inner;
        DES_Section innerRoot;
        DES_Section section;
        ASSERT_EQ(1u, inner.Open(&innerRoot, "inner.des"));
        ASSERT_EQ(1u, innerRoot.FindSection(&section, "Inner"));
        const DES_SizedBy sized(section, "Count", section.GetCount("Count", 10));
        if (round == 1)
            inner.Close();
        testing::internal::CaptureStderr();
        {
            TST_PoolRunOut pool;
            EXPECT_FATAL(pool.Exhaust(40), "SE_AllocateSegment()", "out of segments [64]");
        }
        EXPECT_EQ(round == 0 ? "a pool ran out of memory while reading \"inner.des\", whose \"Count\" is 3\n"
                             : reading + "\n",
                  testing::internal::GetCapturedStderr())
            << round;
    }
}

// The tilde goes before the last dot of the base name only. A dot in a directory ("dir.v") is not
// an extension, "b.c.des" gets it before ".des", and names without an extension, even the empty
// one, get it at the end.
TEST(DesImageNameTest, TildeGoesAfterTheBaseName)
{
    struct Case
    {
        const char* name;
        const char* image;
    };
    const Case cases[] = {
        {"ini\\display.des", "ini\\display~.des"}, {"display.des", "display~.des"}, {"noext", "noext~"},
        {"dir.v\\file", "dir.v\\file~"},           {"a/b.c.des", "a/b.c~.des"},     {"", "~"},
    };
    for (const Case& test : cases) {
        char out[64] = {};
        ASSERT_EQ(1u, DES_ImageName(test.name, out, sizeof(out))) << test.name;
        EXPECT_STREQ(test.image, out);
    }
    char small[12];
    // "abcd~.des" is 9 characters plus the terminator, exactly the 10 given; "abcde~.des" needs
    // 11, so that name is refused with 0.
    EXPECT_EQ(1u, DES_ImageName("abcd.des", small, 10));  // 9 characters and the terminator
    EXPECT_EQ(0u, DES_ImageName("abcde.des", small, 10));
}

TEST(DesCallerFatalTest, FormsNameCallerKeyAndFile)
{
    TST_TempDir dir;
    // These helpers stop with the caption "DES FILE ERROR". The caller is shown in parentheses, a
    // section key in brackets and quotes, and a plain key in quotes; an index is joined to its
    // stem.
    EXPECT_FATAL(DES_FatalSection("SND_Device::Init()", "Sound", "ini\\sound.des"), "DES FILE ERROR",
                 "(SND_Device::Init()): Get [\"Sound\"] in file \"ini\\sound.des\" failed");
    EXPECT_FATAL(DES_FatalSectionIndexed("X::Load()", "Layer", 3, "a.des"), "DES FILE ERROR",
                 "(X::Load()): Get [\"Layer3\"] in file \"a.des\" failed");
    EXPECT_FATAL(DES_FatalKey("X::Load()", "Width", "a.des"), "DES FILE ERROR",
                 "(X::Load()): Get \"Width\" in file \"a.des\" failed");
    EXPECT_FATAL(DES_FatalKeyIndexed("X::Load()", "V", 12, "a.des"), "DES FILE ERROR",
                 "(X::Load()): Get \"V12\" in file \"a.des\" failed");
}
}  // namespace
