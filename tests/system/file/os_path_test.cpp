/*
 * Tests for turning data names into paths: OS_NormalisePath folds either separator, a leading
 * drive letter and, on request, ASCII case into one spelling, and OS_ResolvePath matches that
 * spelling against the directories on disk without regard to case. OS_JoinDataName,
 * OS_OpenDataFile, OS_GetFileTime and OS_ReadDataFile take names in the same loose form, and
 * OS_TextModeConvert does the in-place text conversion that OS_ReadDataFile applies on request.
 * Each test writes its files through a TST_TempDir, and relative names such as "data" reach those
 * files. The directory listings that resolving keeps persist from one call and one test to the
 * next until OS_ResetPathCache frees them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "mem_alloc.h"
#include "os_path.h"
#include "test_dir.h"

namespace
{
// One name for OS_ResolvePath, with the return it must give and the text it must leave in the
// output.
struct ResolveCase
{
    const char* name;
    // The expected return: 1 when the name matched something on disk, 0 when it did not.
    u32 found;
    const char* path;  // the resolved path, or the normalised name when not found
};

TEST(OsPathTest, ResolvesNamesWithoutRegardToCaseOrSeparator)
{
    TST_TempDir dir;
    dir.Write("data/tex/a.tga", "a");
    dir.Write("Sounds/Boom.WAV", "b");
    // A drive letter is dropped and a relative name stays relative. A trailing separator is
    // dropped, so "data\\TEX\\" resolves to the directory "data/tex". A name that passes through a
    // file ("a.tga\\x") is not found. A missing name still leaves its normalised spelling in the
    // output.
    const ResolveCase cases[] = {
        {"data/tex/a.tga", 1, "data/tex/a.tga"},
        {"DATA\\Tex\\A.TGA", 1, "data/tex/a.tga"},
        {"data//TEX\\\\a.tga", 1, "data/tex/a.tga"},
        {"sounds\\boom.wav", 1, "Sounds/Boom.WAV"},
        {"C:data\\tex\\A.tga", 1, "data/tex/a.tga"},  // the drive letter is dropped
        {"data\\TEX\\", 1, "data/tex"},
        {"data\\tex\\missing.tga", 0, "data/tex/missing.tga"},
        {"data\\tex\\a.tga\\x", 0, "data/tex/a.tga/x"},
        {"d:\\Data\\x.tga", 0, "/Data/x.tga"},  // absolute without its drive letter
        {"", 0, ""},
        {"c:", 0, ""},
    };
    for (const ResolveCase& c : cases) {
        char out[256];
        // Filling the buffer with 'X' first means that any path which returns without writing and
        // terminating the output fails EXPECT_STREQ, because leftover bytes would show instead of
        // the expected text.
        memset(out, 'X', sizeof(out));
        EXPECT_EQ(c.found, OS_ResolvePath(c.name, out, sizeof(out))) << c.name;
        EXPECT_STREQ(c.path, out) << c.name;
    }
}

// The spelling every name is resolved, counted and compared in.
TEST(OsPathTest, NormalisePathFoldsSeparatorsDriveAndOnRequestCase)
{
    // The expected return is fits: 1 when the whole normalised name and its terminator fit in size
    // bytes, 0 otherwise. "AB\\CDE" with size 6 gives 0 and keeps the 5 characters "ab/cd" plus
    // the terminator. "C:\\Data\\X.tga" loses only the drive, so the result starts at the root
    // "/". A null name gives 0 and an empty string.
    const struct
    {
        const char* name;
        u32 lowerCase;
        u32 size;  // of the output
        u32 fits;
        const char* out;
    } cases[] = {
        {"vfx\\osd\\Emitter\\Emi_Drift.OSD", 0, 64, 1, "vfx/osd/Emitter/Emi_Drift.OSD"},
        {"vfx\\osd\\Emitter\\Emi_Drift.OSD", 1, 64, 1, "vfx/osd/emitter/emi_drift.osd"},
        {"vfx//osd\\\\/emitter/\\x.osd", 1, 64, 1, "vfx/osd/emitter/x.osd"},  // runs of either separator
        {"C:\\Data\\X.tga", 1, 64, 1, "/data/x.tga"},                         // the drive goes, the root stays
        {"d:data\\X.tga", 0, 64, 1, "data/X.tga"},
        {"c:", 0, 64, 1, ""},
        {"vfx\\c:x", 0, 64, 1, "vfx/c:x"},  // a drive only at the start
        {"1:x", 0, 64, 1, "1:x"},           // and only a letter
        {"data\\tex\\", 0, 64, 1, "data/tex"},
        {"\\\\", 0, 64, 1, "/"},
        {"@AZ[`az{\xC3\x84", 1, 64, 1, "@az[`az{\xC3\x84"},  // ASCII letters only
        {"ab\\cd", 1, 6, 1, "ab/cd"},                        // exactly fits
        {"AB\\CDE", 1, 6, 0, "ab/cd"},                       // what fits, terminated
        {nullptr, 1, 64, 0, ""},
    };
    for (const auto& c : cases) {
        const char* name = c.name != nullptr ? c.name : "(null)";
        char out[64];
        memset(out, 'X', sizeof(out));
        EXPECT_EQ(c.fits, OS_NormalisePath(c.name, out, c.size, c.lowerCase)) << name;
        EXPECT_STREQ(c.out, out) << name;
    }
    // With a size of 0 there is no room even for the terminator: the call returns 0 and leaves the
    // byte untouched.
    char none[1] = {'X'};
    EXPECT_EQ(0u, OS_NormalisePath("a", none, 0, 1));
    EXPECT_EQ('X', none[0]);
}

// A folder and a name joined as messages print them: one separator, the backslash, however the
// name begins and the folder ends; the letters as written; the file opened is the one the parts
// name.
TEST(OsPathTest, JoinedDataNamesHaveOneSeparatorAndTheirCaseAsWritten)
{
    // The parts are joined in order. Separators at the joins, and runs of them inside a part,
    // collapse to a single backslash. An empty or null part adds nothing. length is the length of
    // the whole joined name, so it can exceed what was written: {"ab/", "cde"} needs "ab\\cde" (6
    // characters), but size 6 keeps only "ab\\cd" and its terminator, and the call still returns
    // 6.
    const struct
    {
        std::initializer_list<const char*> parts;
        u32 size;  // of the output
        const char* out;
        u32 length;  // of the whole name
    } cases[] = {
        {{"vfx\\", "osd/h/Leaf.osd"}, 64, "vfx\\osd\\h\\Leaf.osd", 18},
        {{"vfx/", "osd\\weapon/Buzzer.OSD"}, 64, "vfx\\osd\\weapon\\Buzzer.OSD", 25},
        {{"c:", "sfx/sample/", "a.wav"}, 64, "c:sfx\\sample\\a.wav", 18},
        {{"vfx\\", "/osd/h/leaf.osd"}, 64, "vfx\\osd\\h\\leaf.osd", 18},     // leading slash
        {{"vfx\\", "\\osd\\h\\leaf.osd"}, 64, "vfx\\osd\\h\\leaf.osd", 18},  // leading backslash
        {{"vfx\\/\\", "osd/h/leaf.osd"}, 64, "vfx\\osd\\h\\leaf.osd", 18},   // trailing separators
        {{"vfx//", "\\/osd//h/leaf.osd"}, 64, "vfx\\osd\\h\\leaf.osd", 18},  // both, and a run inside
        {{"vfx", "/", "", "/osd"}, 64, "vfx\\osd", 7},                       // across an empty part
        {{"/data/", "/vfx/"}, 64, "\\data\\vfx\\", 10},                      // an absolute folder
        {{"vfx\\", nullptr, ""}, 64, "vfx\\", 4},
        {{"ab/", "cd"}, 6, "ab\\cd", 5},    // exactly fits
        {{"ab/", "cde"}, 6, "ab\\cd", 6},   // what fits, terminated; the whole length answered
        {{"ab//", "/cd"}, 6, "ab\\cd", 5},  // a run counts once
    };
    for (const auto& c : cases) {
        char out[64];
        memset(out, 'X', sizeof(out));
        EXPECT_EQ(c.length, OS_JoinDataName(out, c.size, c.parts)) << c.out;
        EXPECT_STREQ(c.out, out);
    }
    // A size of 0 writes nothing, yet the call still answers the full length, 1 for "a".
    char none[1] = {'X'};
    EXPECT_EQ(1u, OS_JoinDataName(none, 0, {"a"}));
    EXPECT_EQ('X', none[0]);

    // The joined name keeps its case as written ("VFX\\osd\\H\\leaf.osd") and uses backslashes,
    // yet OS_ReadDataFile still finds the lower-case file on disk. This shows that reading
    // resolves the name rather than opening it as spelled.
    TST_TempDir dir;
    dir.Write("vfx/osd/h/leaf.osd", "leaf");
    char joined[64];
    OS_JoinDataName(joined, sizeof(joined), {"VFX\\", "/osd/H//leaf.osd"});
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_EQ(1u, OS_ReadDataFile(joined, 0, &data, &size));
    EXPECT_EQ("leaf", std::string((const char*)data, size));
    MEM_Free(data);
}

// Only the drive letter is removed from an absolute name. The leading root of dir.Path() stays,
// and each component below it is matched without regard to case, so the result is the on-disk
// "data/tex/a.tga" under that root.
TEST(OsPathTest, AbsolutePathStaysAbsoluteAndIsMatchedToo)
{
    TST_TempDir dir;
    dir.Write("data/tex/a.tga", "a");
    const std::string name = "C:" + dir.Path() + "\\DATA\\TEX\\A.TGA";
    char out[512];
    ASSERT_EQ(1u, OS_ResolvePath(name.c_str(), out, sizeof(out)));
    EXPECT_EQ(dir.Path() + "/data/tex/a.tga", out);
}

// Both spellings exist side by side, which needs a case-sensitive file system. An exact match
// takes precedence. When neither entry is spelled exactly, repeated lookups must pick the same
// entry.
TEST(OsPathTest, ExactSpellingWinsOverOtherCaseVariants)
{
    TST_TempDir dir;
    dir.Write("a.tga", "lower");
    dir.Write("A.tga", "upper");
    char out[64];
    ASSERT_EQ(1u, OS_ResolvePath("a.tga", out, sizeof(out)));
    EXPECT_STREQ("a.tga", out);
    ASSERT_EQ(1u, OS_ResolvePath("A.tga", out, sizeof(out)));
    EXPECT_STREQ("A.tga", out);
    // Neither spelled exactly: always the same one.
    ASSERT_EQ(1u, OS_ResolvePath("a.TGA", out, sizeof(out)));
    const std::string first = out;
    ASSERT_EQ(1u, OS_ResolvePath("A.TGA", out, sizeof(out)));
    EXPECT_EQ(first, out);
}

// The resolved "data/tex/a.tga" has 14 characters and cannot fit in 8 bytes. The call reports not
// found and leaves 7 characters plus the terminator.
TEST(OsPathTest, ResultThatDoesNotFitIsNotFound)
{
    TST_TempDir dir;
    dir.Write("data/tex/a.tga", "a");
    char out[8];
    EXPECT_EQ(0u, OS_ResolvePath("DATA/TEX/A.TGA", out, sizeof(out)));
    EXPECT_EQ(7u, strlen(out));
}

// The lookup for OLD.TGA lists data/ and keeps that listing. The new file and the removed file
// must still be seen on the next lookup, even though the directory's times were first set far in
// the past.
TEST(OsPathTest, DirectoryListingSeesChangesAfterTheFirstLookup)
{
    TST_TempDir dir;
    dir.Write("data/old.tga", "old");
    // A directory untouched for long, so that its listing is kept rather than re-read.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, "data", past, 0));
    char out[64];
    ASSERT_EQ(1u, OS_ResolvePath("DATA/OLD.TGA", out, sizeof(out)));  // lists data/
    EXPECT_EQ(0u, OS_ResolvePath("DATA/NEW.TGA", out, sizeof(out)));

    dir.Write("data/new.tga", "new");
    ASSERT_EQ(1u, OS_ResolvePath("DATA/NEW.TGA", out, sizeof(out)));
    EXPECT_STREQ("data/new.tga", out);

    ASSERT_EQ(0, unlink("data/old.tga"));
    EXPECT_EQ(0u, OS_ResolvePath("DATA/OLD.TGA", out, sizeof(out)));
}

// After the first temporary directory is gone, a second one holds a data/ directory of the same
// relative name. A listing kept from the first must not answer for it: A.TGA must be missing and
// B.TGA present.
TEST(OsPathTest, ListingsBelongToTheDirectoryNotToTheRelativeName)
{
    char out[64];
    {
        TST_TempDir first;
        first.Write("data/a.tga", "a");
        ASSERT_EQ(1u, OS_ResolvePath("DATA/A.TGA", out, sizeof(out)));
    }
    TST_TempDir second;
    second.Write("data/b.tga", "b");
    EXPECT_EQ(0u, OS_ResolvePath("DATA/A.TGA", out, sizeof(out)));
    EXPECT_EQ(1u, OS_ResolvePath("DATA/B.TGA", out, sizeof(out)));
}

// There are 150 directories, each looked up twice, so the second pass revisits names after many
// other listings have been added since their first lookup. OS_ResetPathCache must then hand memory
// back, which MEM_GetBytesInUse shows by falling, and resolving must still work afterwards.
TEST(OsPathTest, MoreDirectoriesThanTheCacheHoldsStillResolve)
{
    TST_TempDir dir;
    for (int i = 0; i < 150; ++i)
        dir.Write("d" + std::to_string(i) + "/f.txt", "x");
    char out[64];
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 150; ++i) {
            const std::string name = "D" + std::to_string(i) + "\\F.TXT";
            ASSERT_EQ(1u, OS_ResolvePath(name.c_str(), out, sizeof(out))) << name;
            EXPECT_EQ("d" + std::to_string(i) + "/f.txt", std::string(out));
        }
    }
    const u32 before = MEM_GetBytesInUse();
    OS_ResetPathCache();
    EXPECT_LT(MEM_GetBytesInUse(), before);
    ASSERT_EQ(1u, OS_ResolvePath("D0\\F.TXT", out, sizeof(out)));
}

TEST(OsPathTest, OpenDataFileOpensRegularFilesInBinaryMode)
{
    TST_TempDir dir;
    dir.Write("Ini/Sound.des", "a\r\nb");
    // The "rt" mode is asked for, yet the fread below gets all 4 raw bytes with the CR kept.
    FILE* file = OS_OpenDataFile("ini\\sound.des", "rt");
    ASSERT_NE(nullptr, file);
    char text[8] = {};
    EXPECT_EQ(4u, fread(text, 1, sizeof(text), file));
    EXPECT_STREQ("a\r\nb", text);
    fclose(file);
    EXPECT_EQ(nullptr, OS_OpenDataFile("ini", "rb"));  // a directory is not a data file
    EXPECT_EQ(nullptr, OS_OpenDataFile("ini\\missing.des", "rb"));
}

// The value is the modification time, the second entry given to utimensat, packed as seconds times
// 10^9 plus nanoseconds: 1600000000 * 10^9 + 987654321. A missing file returns 0 and sets the time
// to 0.
TEST(OsPathTest, FileTimeHasNanoseconds)
{
    TST_TempDir dir;
    dir.Write("data/a.tga", "a");
    const timespec times[2] = {{1600000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, "data/a.tga", times, 0));
    s64 time = -1;
    ASSERT_EQ(1u, OS_GetFileTime("DATA\\A.TGA", &time));
    EXPECT_EQ(1600000000987654321LL, time);
    EXPECT_EQ(0u, OS_GetFileTime("data\\b.tga", &time));
    EXPECT_EQ(0, time);
}

// Bytes given to OS_TextModeConvert, and the bytes that must remain within the size it returns.
struct TextCase
{
    std::string in;
    std::string out;
};

TEST(OsPathTest, TextModeDropsCarriageReturnBeforeLineFeedAndStopsAtEof)
{
    // The conversion works in place and returns the new size. Only a CR that comes directly before
    // an LF is removed, so "a\r\r\nb" becomes "a\r\nb". A 0x1A byte ends the text, together with
    // everything after it. NUL bytes are kept as they are.
    const TextCase cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\rb"},        // a lone CR stays
        {"a\r\r\nb", "a\r\nb"},  // only the CR right before LF goes
        {"a\r", "a\r"},
        {"ab\x1A"
         "cd",
         "ab"},
        {"\x1A"
         "ab",
         ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const TextCase& c : cases) {
        std::string bytes = c.in;
        const u32 size = OS_TextModeConvert((u8*)bytes.data(), (u32)bytes.size());
        EXPECT_EQ(c.out, bytes.substr(0, size)) << testing::PrintToString(c.in);
    }
}

TEST(OsPathTest, ReadDataFileReadsWholeFilesWithATerminator)
{
    TST_TempDir dir;
    dir.Write("Scripts/Main.lua", "x = 1\r\ny = 2\r\n\x1Agarbage");
    u8* data = nullptr;
    u32 size = 0;
    // In raw mode (0) the size is the whole file, 22 bytes: 7 for "x = 1\r\n", 7 for "y = 2\r\n",
    // 1 for 0x1A and 7 for "garbage". A terminator follows at data[size].
    ASSERT_EQ(1u, OS_ReadDataFile("scripts\\main.lua", 0, &data, &size));
    EXPECT_EQ(22u, size);
    EXPECT_EQ(0, data[size]);
    EXPECT_EQ(0, memcmp("x = 1\r\ny = 2\r\n\x1Agarbage", data, size));
    MEM_Free(data);

    // In text mode (1) both CRs and everything from 0x1A on are removed, which leaves 12 bytes,
    // still terminated.
    ASSERT_EQ(1u, OS_ReadDataFile("scripts\\main.lua", 1, &data, &size));
    EXPECT_EQ(std::string("x = 1\ny = 2\n"), std::string((const char*)data, size));
    EXPECT_EQ(0, data[size]);
    MEM_Free(data);

    dir.Write("empty.txt", "");
    // An empty file still gives an allocated, terminated buffer, which the caller must free with
    // MEM_Free.
    ASSERT_EQ(1u, OS_ReadDataFile("EMPTY.TXT", 1, &data, &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(0, data[0]);
    MEM_Free(data);
}

TEST(OsPathTest, ReadDataFileRefusesMissingDirectoriesAndHugeFiles)
{
    TST_TempDir dir;
    dir.Write("sub/x", "x");
    // Sparse: nothing is written, only the size is announced.
    const int handle = open("huge.bin", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(0, ftruncate(handle, (off_t)0x80000001LL));
    close(handle);
    OS_ResetPathCache();  // a missing name caches a directory listing
    const u32 before = MEM_GetBytesInUse();
    for (const char* name : {"missing.txt", "sub", "huge.bin"}) {
        // data and size start as non-null and non-zero values, so the checks below prove that each
        // refused read clears them.
        u8* data = (u8*)&dir;
        u32 size = 7;
        EXPECT_EQ(0u, OS_ReadDataFile(name, 0, &data, &size)) << name;
        EXPECT_EQ(nullptr, data) << name;
        EXPECT_EQ(0u, size) << name;
    }
    OS_ResetPathCache();
    // Comparing against the count taken after the first reset shows that the refused reads leave
    // no allocation behind once the listings are freed again.
    EXPECT_EQ(before, MEM_GetBytesInUse());  // nothing allocated for the refused files
}

}  // namespace
