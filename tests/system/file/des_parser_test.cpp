/*
 * Tests a parser that turns a text of bracketed sections, braces and key = value entries into a
 * DES_Tree, and a loader that rebuilds the same tree from its binary image. Parsed trees are
 * printed by Dump into a compact string and compared with expectations. Refused inputs are checked
 * through DES_GetLastError, DES_GetLastErrorLine and DES_GetLastErrorFound. Images come from
 * TOOL_DesImageBytes on a parsed tree, are loaded with DES_Image_LoadBuffer, and patched copies
 * must be refused with an error starting "corrupt image". The error accessors report the latest
 * parse or load, so every check of them follows its own call directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "des_tree.h"
#include "test_dir.h"
#include "tools_des_image.h"

namespace
{

// Deleter so that std::unique_ptr releases a tree through DES_Tree_Free instead of delete; a null
// pointer is never passed, since unique_ptr skips its deleter when empty.
struct TreeFree
{
    void operator()(DES_Tree* _tree) const { DES_Tree_Free(_tree); }
};
using TreePtr = std::unique_ptr<DES_Tree, TreeFree>;

// Hands the string's bytes and length to the text parser. A refused text comes back as null and so
// as an empty TreePtr, which callers compare with nullptr. Using data() and size() lets a text
// carry a zero byte.
TreePtr Parse(const std::string& _text)
{
    return TreePtr(DES_Text_ParseBuffer((const u8*)_text.data(), (u32)_text.size()));
}

// Same as Parse for binary image bytes; the image is expected to hold zero bytes, so the length is
// passed rather than relying on a terminator.
TreePtr LoadImage(const std::string& _image)
{
    return TreePtr(DES_Image_LoadBuffer((const u8*)_image.data(), (u32)_image.size()));
}

// Formats one value with a printf-style format; snprintf cuts anything past 63 characters and
// always terminates the buffer.
std::string Number(const char* _format, double _value)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), _format, _value);
    return buffer;
}

// Reads _count consecutive little-endian 32-bit words, turns each into an f32 by copying its bits,
// and joins them with commas. "%g" keeps six significant digits and drops a trailing ".0", so the
// floats 1, 2, 3 print as "1,2,3" and 3. prints as "3".
std::string Floats(const u8* _value, u32 _count)
{
    std::string text;
    for (u32 i = 0; i < _count; ++i) {
        // Each float takes 4 bytes, so the i-th component starts 4*i bytes into the value.
        const u32 bits = OS_ReadU32LE(_value + 4 * i);
        f32 f;
        // memcpy moves the bits without an aliasing cast; the f32 is promoted to double when
        // passed to Number.
        memcpy(&f, &bits, 4);
        text += (i ? "," : "") + Number("%g", f);
    }
    return text;
}

// The tree as text: name{entries subsections}, each entry key=<type letter><value>;
// entries and subsections are two lists, each printed in its stored order.
std::string DumpSection(const DES_Tree* _tree, u32 _section)
{
    // The root section's name prints as HEAD in every expected dump, so every non-empty dump
    // starts "HEAD{".
    std::string text = std::string(DES_Node::SectionName(_tree, _section)) + "{";
    // Entries form a singly linked list ending in DES_NONE; an empty section prints just its
    // braces.
    for (u32 e = DES_Node::SectionFirstEntry(_tree, _section); e != DES_NONE; e = DES_Node::EntryNext(_tree, e)) {
        text += std::string(DES_Node::EntryKey(_tree, e)) + "=";
        const u8* value = DES_Node::EntryValue(_tree, e);
        switch (DES_Node::EntryType(_tree, e)) {
        case DES_TYPE_INT:
            // Integers are 4-byte little-endian signed values, so a hexadecimal 0xFFFFFFFF prints
            // as -1.
            text += "i" + std::to_string(OS_ReadS32LE(value));
            break;
        case DES_TYPE_FLOAT:
            text += "f" + Floats(value, 1);
            break;
        case DES_TYPE_STRING:
            // The stored string is read up to its zero terminator, so the dump shows it between
            // single quotes as stored.
            text += "s'" + std::string((const char*)value) + "'";
            break;
        // Both vector kinds print as "v(...)"; only the count of components tells them apart in a
        // dump.
        case DES_TYPE_VECTOR3:
            text += "v(" + Floats(value, 3) + ")";
            break;
        case DES_TYPE_VECTOR2:
            text += "v(" + Floats(value, 2) + ")";
            break;
        // An unknown type prints "?" so that the mismatch shows in the compared string.
        default:
            text += "?";
            break;
        }
        text += ";";
    }
    // All subsections follow all entries, whatever their order in the text; that is why "[s] { a =
    // 1 [t] { } b = 2 ... }" dumps as s{a=i1;b=i2;c=i3;t{}u{...}}.
    for (u32 s = DES_Node::SectionFirstSub(_tree, _section); s != DES_NONE; s = DES_Node::SectionNext(_tree, s))
        text += DumpSection(_tree, s);
    return text + "}";
}

// A text with no sections, such as an empty file or only comments, has root DES_NONE and dumps as
// the empty string.
std::string Dump(const DES_Tree* _tree) { return _tree->root == DES_NONE ? "" : DumpSection(_tree, _tree->root); }

// A case's test name: its description with every character outside [A-Za-z0-9] as '_'.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& _info)
{
    // For example "two floats" becomes "two_floats"; the cast to unsigned char keeps isalnum
    // defined for bytes above 127.
    std::string name;
    for (const char* p = _info.param.what; *p; ++p)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

// One row of the text table; text is a std::string so that a row can hold a zero byte, built with
// an explicit length.
struct TextCase
{
    const char* what;
    std::string text;
    const char* tree;  // null: the text must fail with "parse error"
};

class DesTextCaseTest : public testing::TestWithParam<TextCase>
{
};

// A row with a null tree must be refused with "parse error"; any other row must parse and dump to
// exactly its expected string.
TEST_P(DesTextCaseTest, ParsesToTree)
{
    const TextCase& c = GetParam();
    TreePtr tree = Parse(c.text);
    if (c.tree == nullptr) {
        EXPECT_EQ(nullptr, tree.get());
        EXPECT_STREQ("parse error", DES_GetLastError());
        return;
    }
    // ASSERT stops here on a null tree so that Dump never reads through null; the message gives
    // the parser's error and its line.
    ASSERT_NE(nullptr, tree.get()) << DES_GetLastError() << " at line " << DES_GetLastErrorLine();
    EXPECT_EQ(c.tree, Dump(tree.get()));
    // The parser fills an arena of size bytes, of which used are taken; used must never pass size.
    EXPECT_LE(tree->used, tree->size);
}

// The longest match decides: '[', '{' and '=' are printable, so a section header, a brace and
// a key without blanks between them scan as one key. Real files put them on lines of their own.
const TextCase TEXT_CASES[] = {
    {"empty file has no root", "", ""},
    {"comments only have no root", "// a line\n/* a block */\n \t\v\f\n", ""},
    {"section and key are lower-cased", "[Display]\n{\n    Width = 640\n}\n", "HEAD{display{width=i640;}}"},
    {"blanks before the equals sign", "[a] { Key \t= \"x y\" }", "HEAD{a{key=s'x y';}}"},
    {"key ends at the first equals sign", "[a] { x==1 }", "HEAD{a{x=i1;}}"},
    {"key runs to the last equals sign of the run", "[a] { a=b=5 }", "HEAD{a{a=i5;}}"},
    {"header runs into a key without blanks", "[a]{x=1}", nullptr},
    {"only ASCII letters are lowered", "[a] { GR\xDC\xDF = 1 }", "HEAD{a{gr\xDC\xDF=i1;}}"},
    {"section name ends at the final bracket", "[A]B] {}", "HEAD{a]b{}}"},
    {"hexadecimal", "[a] { v = 0x10 w = 0XaB }", "HEAD{a{v=i16;w=i171;}}"},
    {"leading zero stays decimal", "[a] { v = 010 }", "HEAD{a{v=i10;}}"},
    {"negative integers", "[a] { v = -12 w = -0 }", "HEAD{a{v=i-12;w=i0;}}"},
    {"minus before hexadecimal", "[a] { v = -0x5 }", nullptr},
    {"float with a point only", "[a] { v = 3. }", "HEAD{a{v=f3;}}"},
    {"float without integer digits", "[a] { v = .5 }", nullptr},
    {"negative float", "[a] { v = -2.25 }", "HEAD{a{v=f-2.25;}}"},
    {"integers do not make a vector", "[a] { v = 1, 2, 3 }", nullptr},
    {"three floats", "[a] { v = 1., 2., 3. }", "HEAD{a{v=v(1,2,3);}}"},
    {"two floats", "[a] { v = 1.5, -2. }", "HEAD{a{v=v(1.5,-2);}}"},
    {"mixed vector", "[a] { v = 1., 2 }", nullptr},
    {"four floats", "[a] { v = 1., 2., 3., 4. }", nullptr},
    {"float entry ends at the next key", "[a] { f = 1.5 g = 2 }", "HEAD{a{f=f1.5;g=i2;}}"},
    {"two-float entry ends at a section", "[a] { v = 1., 2. [b] { } }", "HEAD{a{v=v(1,2);b{}}}"},
    {"empty string", "[a] { s = \"\" }", "HEAD{a{s=s'';}}"},
    {"string runs to the last quote of the line", "[a] { s = \"abc\" // the \"end\"\n}",
     "HEAD{a{s=s'abc\" // the \"end';}}"},
    {"tab ends a string", "[a] { s = \"a\tb\" }", nullptr},
    {"block comments swallow what lies between them",
     "[a] { x = 1 }\n/* one */\n[b] { y = 2 }\n/* two */\n[c] { z = 3 }", "HEAD{a{x=i1;}c{z=i3;}}"},
    {"entries, subsections, entries keep their order", "[s] { a = 1 [t] { } b = 2 [u] { u1 = 1 } c = 3 }",
     "HEAD{s{a=i1;b=i2;c=i3;t{}u{u1=i1;}}}"},
    {"top-level sections share the root", "[a] { } [b] { [c] { } } [d] { }", "HEAD{a{}b{c{}}d{}}"},
    {"entry outside every section", "x = 1", nullptr},
    {"unclosed section", "[a] {", nullptr},
    {"extra closing brace", "[a] { } }", nullptr},
    {"section without braces", "[a] x = 1", nullptr},
    {"key without value", "[a] { x = }", nullptr},
    {"lone carriage return is no white space", "[a] { x = 1 }\r\n", nullptr},
    {"control byte", "[a] { x = 1 }\x01", nullptr},
    {"zero byte", std::string("[a] { x = 1 }\0", 14), nullptr},
    // Integers are 32 bits: decimal signed, hexadecimal unsigned; the edges of both are kept.
    {"largest integer", "[a] { v = 2147483647 w = 0002147483647 }", "HEAD{a{v=i2147483647;w=i2147483647;}}"},
    {"smallest integer", "[a] { v = -2147483648 w = -0002147483648 }", "HEAD{a{v=i-2147483648;w=i-2147483648;}}"},
    {"hex stores all bits", "[a] { v = 0xFFFFFFFF w = 0x80000000 }", "HEAD{a{v=i-1;w=i-2147483648;}}"},
    {"hex leading zeros are not significant", "[a] { v = 0x00000000000000FF w = 0x00FFFFFFFF }",
     "HEAD{a{v=i255;w=i-1;}}"},
    {"float below f64 is zero", "[a] { v = 0." + std::string(400, '0') + "1 }", "HEAD{a{v=f0;}}"},
};

// CaseName turns each row's description into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, DesTextCaseTest, testing::ValuesIn(TEXT_CASES), CaseName<TextCase>);

// One refusal: the expected error message, its line counted from 1, and the excerpt the parser
// reports, either quoted and escaped or the words "end of file".
struct ErrorCase
{
    const char* what;
    std::string text;
    const char* error;
    u32 line;
    std::string found;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to print a failing parameter,
// so a failure shows the description rather than the whole text, which can be over 16000 bytes
// long.
void PrintTo(const ErrorCase& _case, std::ostream* _out) { *_out << _case.what; }

class DesTextErrorTest : public testing::TestWithParam<ErrorCase>
{
};

// A refused text says where: the line, and what stands there as written, quoted, cut and
// escaped so that a reader can find it in the file.
TEST_P(DesTextErrorTest, NamesItsLineAndWhatWasFoundThere)
{
    const ErrorCase& c = GetParam();
    // The temporary tree is freed at the end of this statement; the error state read below stays
    // set after that.
    EXPECT_EQ(nullptr, Parse(c.text).get());
    EXPECT_STREQ(c.error, DES_GetLastError());
    EXPECT_EQ(c.line, DES_GetLastErrorLine());
    EXPECT_EQ(c.found, DES_GetLastErrorFound());
}

// Shared message for integers that no signed or unsigned 32-bit value holds.
const char* const OUT_OF_RANGE = "integer out of 32-bit range";

const ErrorCase ERROR_CASES[] = {
    {"value missing before the brace", "[a]\n{\n  x = 1\n  y =\n}\n", "parse error", 5, "\"}\""},
    {"lines counted through a block comment", "/* one\n\n*/ [a] { x = 1 }\n]", "parse error", 4, "\"]\""},
    // "1" reads as an integer, then "e" fails: the word shows whole.
    {"exponent", "[a]\n{\n  NumOfLines = 1e9\n}\n", "parse error", 3, "\"1e9\""},
    {"integers make no vector", "[a] { v = 1, 2, 3 }", "parse error", 1, "\"1,\""},
    // A comma parts what touches a token, as a blank does; a comma at fault shows what touches it
    // on either side, and a token that holds a comma shows whole.
    {"comma at fault between integers", "[a] { v = 1,2,3 }", "parse error", 1, "\"1,2\""},
    {"comma where a float should be", "[a] { v = 1.,,2. }", "parse error", 1, "\",2.\""},
    {"word after a comma", "[a] { v = 1.,2e9 }", "parse error", 1, "\"2e9\""},
    {"key holding a comma outside every section", "a,b= 1", "parse error", 1, "\"a,b=\""},
    {"unclosed section", "[a] {\n x = 1\n", "parse error", 3, "end of file"},
    // A number no 32-bit entry holds is refused as such, not clamped.
    {"decimal just above the largest", "[a]\n{\n v = 2147483648\n}\n", OUT_OF_RANGE, 3, "\"2147483648\""},
    {"decimal far above the largest", "[a] { v = 99999999999999999999 }", OUT_OF_RANGE, 1, "\"99999999999999999999\""},
    {"decimal just below the smallest", "[a]\n{\n\n v = -2147483649 }", OUT_OF_RANGE, 4, "\"-2147483649\""},
    {"hexadecimal of nine digits", "[a] {\n v = 0x100000000 }", OUT_OF_RANGE, 2, "\"0x100000000\""},
    {"hexadecimal of nine digits after zeros", "[a] { v = 0x000123456789 }", OUT_OF_RANGE, 1, "\"0x000123456789\""},
    {"out of range where no value may stand", "[a] { }\n4294967296", OUT_OF_RANGE, 2, "\"4294967296\""},
    // What is shown is printable ASCII whatever the file holds.
    {"control byte", "[a] { x = 1 }\x01", "parse error", 1, "\"}\\x01\""},
    {"lone carriage return", "[a] { x = 1 }\r\n", "parse error", 1, "\"}\\x0D\""},
    {"quote and backslash", "[a] { }\n\"\\", "parse error", 2, "\"\\\"\\\\\""},
    {"Latin-1 letter", "[a] { x = \xC4 }", "parse error", 1, "\"\\xC4\""},
    {"long word cut after", "[a] { x = " + std::string(100, 'q') + " }", "parse error", 1,
     "\"" + std::string(48, 'q') + "...\""},
    {"long word cut before", "[a] { x = 1." + std::string(40, '5') + "e }", "parse error", 1,
     "\"..." + std::string(16, '5') + "e\""},
    {"token longer than the input buffer", "[a] {\n s = \"" + std::string(16383, 's') + "\" }",
     "input buffer overflow, can't enlarge buffer because scanner uses REJECT", 2,
     "\"\\\"" + std::string(47, 's') + "...\""},
};

// The error rows get their test names from their descriptions, as the text rows do.
INSTANTIATE_TEST_SUITE_P(Cases, DesTextErrorTest, testing::ValuesIn(ERROR_CASES), CaseName<ErrorCase>);

// A float is read as atof reads it and stored as f32: one that f32 holds only as an infinity,
// rounded once from its text, is refused as an integer beyond 32 bits is, in every place a float
// stands, naming the line and the number alone; one below the smallest f32 reads as what f32 comes nearest to (zero or a
// denormal), and any number of digits is fine while the value stays within range.
TEST(DesTextTest, FloatsBeyondF32AreRefusedWhereverAFloatStands)
{
    // The digits of std::numeric_limits<f32>::max() written as an integer; adding "." or ".0"
    // makes it a float literal.
    const std::string largest = "340282346638528859811704183484516925440";
    const f32 LARGEST = std::numeric_limits<f32>::max();
    // fits says whether the literal must parse; value is the f32 it must give, compared bit for
    // bit, and stays 0 for rows that must be refused.
    const struct
    {
        const char* what;
        std::string literal;
        bool fits;
        f32 value = 0.0f;
    } cases[] = {
        {"largest f32", largest + ".0", true, LARGEST},
        {"largest f32, negative", "-" + largest + ".", true, -LARGEST},
        {"just above the largest, rounding down to it", "340282356779733600000000000000000000000.0", true, LARGEST},
        // One below half way to the next power of two reads as a double of half way; rounded once,
        // straight to f32, it is the largest f32.
        {"largest f32 written out in full", "340282356779733661637539395458142568447.0", true, LARGEST},
        {"largest f32 written out in full, negative", "-340282356779733661637539395458142568447.", true, -LARGEST},
        {"a fraction below half way", "340282356779733661637539395458142568447." + std::string(60, '9'), true, LARGEST},
        {"many digits rounding to the largest", largest + "." + std::string(200, '9'), true, LARGEST},
        {"many digits rounding within range", "3.14159265358979323846264338327950288419716939937510582097", true,
         3.14159274f},
        // Half way to the next power of two rounds to even, which is the infinity.
        {"half way past the largest", "340282356779733661637539395458142568448.0", false},
        {"half way past the largest, negative", "-340282356779733661637539395458142568448.0", false},
        {"a fraction past half way", "340282356779733661637539395458142568448." + std::string(60, '0') + "1", false},
        {"1e42", "1" + std::string(42, '0') + ".0", false},
        {"1e42, negative", "-1" + std::string(42, '0') + ".0", false},
        {"beyond f64", std::string(400, '9') + ".", false},
        {"beyond f64, negative", "-" + std::string(400, '9') + ".5", false},
        {"1e-50 reads zero", "0." + std::string(49, '0') + "1", true, 0.0f},
        {"-1e-50 reads zero", "-0." + std::string(49, '0') + "1", true, -0.0f},
        {"1e-40 reads a denormal", "0." + std::string(39, '0') + "1", true, 1e-40f},
    };
    // The number as the value, as the second of two floats, the third of three, the first of
    // three and the second of three, with and without blanks by its commas: the number shows
    // alone, without the commas that touch it.
    const struct
    {
        // Each placement wraps the literal in before and after, making it component index of a
        // float ("f") or a vector ("v") value.
        const char* before;
        const char* after;
        u32 index;
        const char* type;
    } places[] = {
        {"", "", 0, "f"},       {"1., ", "", 1, "v"},      {"1.,", "", 1, "v"},    {"1., 2., ", "", 2, "v"},
        {"1.,2.,", "", 2, "v"}, {"", " , 2., 3.", 0, "v"}, {"", ",2.,3.", 0, "v"}, {"1.,", ",3.", 1, "v"},
    };
    // Every one of the 18 literals is tried in all 8 placements, 144 parses in all.
    for (const auto& c : cases) {
        for (const auto& place : places) {
            // Names the literal and its placement in any failure raised inside this iteration.
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(place.index) + " of " + place.type);
            const std::string text =
                "[a]\n{\n  k = 1\n  v = " + std::string(place.before) + c.literal + place.after + "\n}\n";
            TreePtr tree = Parse(text);
            if (!c.fits) {
                EXPECT_EQ(nullptr, tree.get());
                EXPECT_STREQ("float out of 32-bit range", DES_GetLastError());
                EXPECT_EQ(4u, DES_GetLastErrorLine());
                // The excerpt is the literal alone, cut to its first 48 characters followed by
                // "..."; the 401-digit "beyond f64" literal shows 48 nines.
                const std::string shown = c.literal.size() > 48 ? c.literal.substr(0, 48) + "..." : c.literal;
                EXPECT_EQ("\"" + shown + "\"", DES_GetLastErrorFound());
                continue;
            }
            ASSERT_NE(nullptr, tree.get()) << DES_GetLastError();
            // Root's first subsection is [a]; its first entry is k, so the next entry is v.
            const u32 section = DES_Node::SectionFirstSub(tree.get(), tree->root);
            const u32 entry = DES_Node::EntryNext(tree.get(), DES_Node::SectionFirstEntry(tree.get(), section));
            // The component sits 4 bytes per index into the value, as Floats reads it.
            const u8* value = DES_Node::EntryValue(tree.get(), entry) + 4 * place.index;
            const u32 bits = OS_ReadU32LE(value);
            u32 expected = 0;
            // Comparing bits rather than floats tells -0.0f from 0.0f, which the "-1e-50 reads
            // zero" row needs.
            memcpy(&expected, &c.value, 4);
            EXPECT_EQ(expected, bits);
            // What a text gives, an image holds.
            EXPECT_NE(nullptr, LoadImage(TOOL_DesImageBytes(tree.get())).get()) << DES_GetLastError();
        }
    }
}

// Windows text mode: CR before LF disappears and 0x1A ends the text.
TEST(DesTextTest, ParsesFilesInTextMode)
{
    // The file is written as lower-case "ini/crlf.des" but opened as "INI\\CRLF.DES", so the
    // lookup must match it despite case and backslash separators. The expected dump shows CR
    // dropped, the section name lowered, and nothing after the 0x1A byte read, since "[b]{ junk"
    // would otherwise be refused.
    TST_TempDir dir;
    dir.Write("ini/crlf.des", "[A]\r\n{\r\n  x = 1\r\n  s = \"v\"\r\n}\r\n\x1A[b]{ junk");
    TreePtr tree(DES_Text_Parse("INI\\CRLF.DES"));
    ASSERT_NE(nullptr, tree.get()) << DES_GetLastError();
    EXPECT_EQ("HEAD{a{x=i1;s=s'v';}}", Dump(tree.get()));

    // A path that names no file gives a null tree.
    EXPECT_EQ(nullptr, DES_Text_Parse("ini\\missing.des"));
}

// The arena starts at four times the text size, which tiny texts outgrow at once.
TEST(DesTextTest, ArenaGrowsBeyondFourTimesTheText)
{
    // Each text is a few bytes long: "[a]{}" is 5 bytes, so its tree needs more than 20 arena
    // bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"[a]{}", "HEAD{a{}}"},
        {"[a]{ [b]{ [c]{ [d]{ }}}}", "HEAD{a{b{c{d{}}}}}"},
        {"[a]{ b=1}", "HEAD{a{b=i1;}}"},
        {"[a]{ b=\"\"}", "HEAD{a{b=s'';}}"},
        {"[a]{ b=1.,2.,3.}", "HEAD{a{b=v(1,2,3);}}"},
        {"[a]{} [b]{} [c]{} [d]{} [e]{}", "HEAD{a{}b{}c{}d{}e{}}"},
    };
    for (const auto& [text, expected] : cases) {
        TreePtr tree = Parse(text);
        ASSERT_NE(nullptr, tree.get()) << text;
        // Proves the arena grew: the tree takes more than the first four-times allocation, yet
        // stays within size.
        EXPECT_GT(tree->used, 4 * text.size()) << text;
        EXPECT_LE(tree->used, tree->size) << text;
        EXPECT_EQ(expected, Dump(tree.get()));
        // The built block is a sound image: every length, terminator and link checks out.
        EXPECT_NE(nullptr, LoadImage(TOOL_DesImageBytes(tree.get())).get()) << text;
    }
}

// Names and keys have a one-byte length that counts the terminator.
TEST(DesTextTest, RejectsNamesTheLengthByteCannotHold)
{
    // A 254-character name plus its terminator is 255, the largest one byte holds; 255 characters
    // would need 256 and must be refused.
    for (u32 length : {254u, 255u}) {
        const std::string name(length, 'n');
        const bool fits = length <= 254;
        TreePtr section = Parse("[" + name + "]{}");
        TreePtr key = Parse("[a] { " + name + " = 1 }");
        EXPECT_EQ(fits, section != nullptr) << length;
        EXPECT_EQ(fits, key != nullptr) << length;
        if (!fits) {
            EXPECT_STREQ("parse error", DES_GetLastError());
            continue;
        }
        const u32 s = DES_Node::SectionFirstSub(section.get(), section->root);
        // The first byte of a section node is its name length, so a 254-character name must store
        // 255 there.
        EXPECT_EQ(255, section->block[s]);
        const u32 e = DES_Node::SectionFirstEntry(key.get(), DES_Node::SectionFirstSub(key.get(), key->root));
        EXPECT_EQ(255, DES_Node::EntryKeyLength(key.get(), e));
    }
}

// One token, skipped ones included, must fit the scanner's 16384-byte buffer.
TEST(DesTextTest, TokenLongerThanTheInputBufferFails)
{
    const char* const OVERFLOW_TEXT = "input buffer overflow, can't enlarge buffer because scanner uses REJECT";
    struct Case
    {
        const char* what;
        std::string text;
        bool fits;
    };
    const Case cases[] = {
        {"line comment of 16384", "[a]{\n//" + std::string(16382, 'c') + "\n}", true},
        {"line comment of 16385", "[a]{\n//" + std::string(16383, 'c') + "\n}", false},
        {"string of 16384", "[a] { s = \"" + std::string(16382, 's') + "\" }", true},
        {"string of 16385", "[a] { s = \"" + std::string(16383, 's') + "\" }", false},
        {"white space", "[a]{" + std::string(20000, '\n') + "}", false},
        {"block comments far apart", "/* head */[a]{}" + std::string(17000, ' ') + "/* tail */", false},
    };
    for (const Case& c : cases) {
        TreePtr tree = Parse(c.text);
        EXPECT_EQ(c.fits, tree != nullptr) << c.what;
        if (!c.fits) {
            EXPECT_STREQ(OVERFLOW_TEXT, DES_GetLastError()) << c.what;
        }
    }
    // The 16382-character string that fits is stored with its terminator, so its value takes 16383
    // bytes.
    TreePtr tree = Parse(cases[2].text);
    ASSERT_NE(nullptr, tree.get());
    const u32 e = DES_Node::SectionFirstEntry(tree.get(), DES_Node::SectionFirstSub(tree.get(), tree->root));
    EXPECT_EQ(16383, DES_Node::EntryValueSize(tree.get(), e));
}

// The parser stack holds 10000 entries: 2 for the file, 4 per open section, and the tokens
// of the entry being read. Hostile nesting ends there, not in a crash.
TEST(DesTextTest, DeepNestingOverflowsTheParserStack)
{
    // Builds _depth nested "[s] { " openings, _inner in the innermost section, and the same number
    // of closing braces.
    auto nested = [](u32 _depth, const std::string& _inner) {
        std::string text;
        for (u32 i = 0; i < _depth; ++i)
            text += "[s] { ";
        std::string close;
        for (u32 i = 0; i < _depth; ++i)
            close += " }";
        return text + _inner + close;
    };
    // 2499 open sections take 2 + 4 * 2499 = 9998 of the 10000 stack entries, and "k = 1" still
    // fits in what is left.
    TreePtr deepest = Parse(nested(2499, "k = 1"));
    ASSERT_NE(nullptr, deepest.get()) << DES_GetLastError();
    u32 depth = 0;
    // Each level holds exactly one subsection, so following first subsections down counts the
    // depth.
    for (u32 s = DES_Node::SectionFirstSub(deepest.get(), deepest->root); s != DES_NONE;
         s = DES_Node::SectionFirstSub(deepest.get(), s))
        ++depth;
    EXPECT_EQ(2499u, depth);

    // 2500 empty sections need 2 + 4 * 2500 = 10002 entries; 2499 sections with a three-float
    // entry run out on the entry's tokens; 100000 levels must end in the same error rather than a
    // crash.
    for (const std::string& text : {nested(2500, ""), nested(2499, "v = 1., 2., 3."), nested(100000, "")}) {
        EXPECT_EQ(nullptr, Parse(text).get());
        EXPECT_STREQ("parser stack overflow", DES_GetLastError());
    }
}

// ---- pre-parsed images ----

const char* const IMAGE_SOURCE = "[a]\n{\n  i = 7\n  s = \"strings\"\n  f = 1.5\n  v = 1., 2., 3.\n  w = 1., 2.\n}\n"
                                 "[b]\n{\n  [c] { k = 1 }\n}\n";

// The image written to a file must be exactly used bytes long, load with the root at offset 0,
// keep every byte, and dump as the parsed tree did.
TEST(DesImageTest, RoundTripGivesTheSameTree)
{
    TST_TempDir dir;
    TreePtr parsed = Parse(IMAGE_SOURCE);
    ASSERT_NE(nullptr, parsed.get());
    // TOOL_WriteDesImage returns 1 when it has written the file, as asserted; the file is then
    // opened by an upper-case name, as in the text-mode test.
    ASSERT_EQ(1u, TOOL_WriteDesImage(parsed.get(), "test~.des"));
    const std::string bytes = dir.Read("test~.des");
    EXPECT_EQ(parsed->used, bytes.size());

    // The loaded tree's size and used both equal the file length, so the block is the file's bytes
    // as they stand.
    TreePtr loaded(DES_Image_Load("TEST~.DES"));
    ASSERT_NE(nullptr, loaded.get()) << DES_GetLastError();
    EXPECT_EQ(0u, loaded->root);
    EXPECT_EQ(bytes.size(), loaded->size);
    EXPECT_EQ(bytes, std::string((const char*)loaded->block, loaded->used));
    EXPECT_EQ(Dump(parsed.get()), Dump(loaded.get()));
    EXPECT_EQ("HEAD{a{i=i7;s=s'strings';f=f1.5;v=v(1,2,3);w=v(1,2);}b{c{k=i1;}}}", Dump(loaded.get()));

    // A missing image file gives null, as a missing text does.
    EXPECT_EQ(nullptr, DES_Image_Load("missing~.des"));
    // A file without sections has no image to load.
    EXPECT_EQ("", TOOL_DesImageBytes(Parse("// nothing").get()));
}

// A section's parent link sits 4 bytes into its node. Setting the root's parent to an arbitrary
// value and section b's parent to b itself must still load, return the stored value from
// SectionParent, and dump the same tree.
TEST(DesImageTest, ParentLinksAreKeptAsStored)
{
    TreePtr parsed = Parse(IMAGE_SOURCE);
    std::string image = TOOL_DesImageBytes(parsed.get());
    // b is the second top-level section: the first subsection of the root at offset 0, then its
    // next.
    const u32 b = DES_Node::SectionNext(parsed.get(), DES_Node::SectionFirstSub(parsed.get(), 0));
    TOOL_DesImagePatchU32(&image, 4, 0x12345678);
    TOOL_DesImagePatchU32(&image, b + 4, b);
    TreePtr loaded = LoadImage(image);
    ASSERT_NE(nullptr, loaded.get()) << DES_GetLastError();
    EXPECT_EQ(0x12345678u, DES_Node::SectionParent(loaded.get(), 0));
    EXPECT_EQ(Dump(parsed.get()), Dump(loaded.get()));
}

// Offsets of each node in the image of IMAGE_SOURCE: sections a, b, c and entries i, s, f, v, w,
// k, plus the whole image size.
struct ImageNodes
{
    u32 size, a, b, c, i, s, f, v, w, k;
};

// corrupt changes a copy of the image in place, using the node offsets to aim its patch.
struct CorruptCase
{
    const char* what;
    std::function<void(std::string*, const ImageNodes&)> corrupt;
};

// The patches follow the node layouts. A section node holds its name length at byte 0, parent at
// 4, first subsection at 8, next section at 12, first entry at 16, and its name from 20. An entry
// node holds type at 0, key length at 1, a 16-bit value size at 2, next entry at 4, key from 8,
// then the value. For a one-letter key the value starts at 10: "strings" ends with its terminator
// at s + 17, and the third float of v starts at v + 18.
TEST(DesImageTest, RejectsCorruptImages)
{
    TreePtr parsed = Parse(IMAGE_SOURCE);
    ASSERT_NE(nullptr, parsed.get());
    const DES_Tree* t = parsed.get();
    ImageNodes n = {};
    n.size = t->used;
    n.a = DES_Node::SectionFirstSub(t, 0);
    n.b = DES_Node::SectionNext(t, n.a);
    n.c = DES_Node::SectionFirstSub(t, n.b);
    n.i = DES_Node::SectionFirstEntry(t, n.a);
    n.s = DES_Node::EntryNext(t, n.i);
    n.f = DES_Node::EntryNext(t, n.s);
    n.v = DES_Node::EntryNext(t, n.f);
    n.w = DES_Node::EntryNext(t, n.v);
    n.k = DES_Node::SectionFirstEntry(t, n.c);
    // The unpatched image must load, so that each refusal below comes from its patch alone.
    const std::string image = TOOL_DesImageBytes(t);
    ASSERT_NE(nullptr, LoadImage(image).get());

    using P = std::string*;
    using N = const ImageNodes&;
    const CorruptCase cases[] = {
        {"empty", [](P _i, N) { _i->clear(); }},
        {"truncated by one byte", [](P _i, N _n) { _i->resize(_n.size - 1); }},
        {"truncated inside the root", [](P _i, N) { _i->resize(24); }},
        {"truncated inside a section header", [](P _i, N _n) { _i->resize(_n.a + 10); }},
        {"truncated inside an entry value", [](P _i, N _n) { _i->resize(_n.v + 14); }},
        {"root renamed", [](P _i, N) { TOOL_DesImagePatchU8(_i, 20, 'h'); }},
        {"root length byte", [](P _i, N) { TOOL_DesImagePatchU8(_i, 0, 6); }},
        {"link past the end", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, 8, _n.size); }},
        {"link to the last byte", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.a + 12, _n.size - 1); }},
        {"link into a node", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, 8, _n.a + 1); }},
        {"entry link past the end", [](P _i, N) { TOOL_DesImagePatchU32(_i, 16, 0xFFFFFFFE); }},
        {"entry link into a key", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.i + 4, _n.i + 8); }},
        {"section cycle back to the root", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.c + 12, 0); }},
        {"section is its own subsection", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.b + 8, _n.b); }},
        {"entry cycle", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.w + 4, _n.i); }},
        {"entry is its own next", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.k + 4, _n.k); }},
        {"shared entry list", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.b + 16, _n.k); }},
        {"shared section", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.a + 8, _n.c); }},
        {"name length too long", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.a, 3); }},
        {"name length too short", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.a, 1); }},
        {"name length zero", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.a, 0); }},
        {"name length past the end", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.c, 255); }},
        {"missing name terminator", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.a + 21, 'x'); }},
        {"key length too long", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.i + 1, 3); }},
        {"key length too short", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.i + 1, 1); }},
        {"key length zero", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.i + 1, 0); }},
        {"missing key terminator", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.i + 9, 'x'); }},
        {"missing string terminator", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.s + 17, 'x'); }},
        {"string size too small", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.s + 2, 7); }},
        {"string size too large", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.s + 2, 9); }},
        {"string size zero", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.s + 2, 0); }},
        {"integer value size", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.i + 2, 8); }},
        {"float value size", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.f + 2, 2); }},
        {"three-float value size", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.v + 2, 8); }},
        {"two-float value size", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.w + 2, 12); }},
        {"value past the end", [](P _i, N _n) { TOOL_DesImagePatchU16(_i, _n.k + 2, 0xFFFF); }},
        {"entry type 5", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.i, 5); }},
        {"entry type 255", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.k, 255); }},
        {"string typed as integer", [](P _i, N _n) { TOOL_DesImagePatchU8(_i, _n.s, DES_TYPE_INT); }},
        // No text gives a float that is not finite.
        {"infinite float", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.f + 10, 0x7F800000u); }},
        {"negative infinity last of three floats",
         [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.v + 18, 0xFF800000u); }},
        {"NaN second of two floats", [](P _i, N _n) { TOOL_DesImagePatchU32(_i, _n.w + 14, 0x7FC00000u); }},
    };
    // Each case patches a fresh copy, so patches never add up across cases.
    for (const CorruptCase& c : cases) {
        std::string corrupt = image;
        c.corrupt(&corrupt, n);
        EXPECT_EQ(nullptr, LoadImage(corrupt).get()) << c.what;
        // find returns 0 only when the message begins with "corrupt image"; any other message, or
        // none, fails and is printed.
        EXPECT_EQ(0, std::string(DES_GetLastError()).find("corrupt image")) << c.what << ": " << DES_GetLastError();
    }
}

}  // namespace
