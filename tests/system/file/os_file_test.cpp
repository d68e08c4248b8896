#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mem_alloc.h"
#include "os_file.h"
#include "os_path.h"
#include "test_dir.h"
#include "tools_archive.h"
#include "tst_filelimit.h"
#include "tst_hangguard.h"
#include "tst_runout.h"

namespace
{
// The whole contents of a data file opened through OS_File, or "<none>".
std::string Contents(const char* _name)
{
    OS_File file;
    if (!file.Open(_name))
        return "<none>";
    std::string bytes(file.Size(), '\0');
    EXPECT_EQ((u32)bytes.size(), file.Read(bytes.data(), (u32)bytes.size())) << _name;
    return bytes;
}

// A working directory holding a small archive, opened for the test and closed after it.
class OsArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(1u, TOOL_WriteArchive(".", {
                                                 {"dat\\tex\\Rock.tga", "ROCKDATA"},
                                                 {"logo10.tga", "TEN"},
                                                 {"logo1", "ONE"},
                                                 {"sound/Boom.wav", "BOOM!"},
                                                 {"shared.tga", "archive"},
                                             }));
        OS_Archive::Open();
        ASSERT_EQ(1u, OS_Archive::IsOpen());
    }
    void TearDown() override { OS_Archive::Close(); }

    TST_TempDir m_dir;
};

struct FindCase
{
    const char* name;
    const char* contents;
};

TEST_F(OsArchiveTest, FindsExactNamesFirstThenTheFirstLongerName)
{
    EXPECT_EQ(5u, OS_Archive::GetCount());
    const FindCase cases[] = {
        {"dat\\tex\\Rock.tga", "ROCKDATA"},
        {"DAT\\TEX\\ROCK.TGA", "ROCKDATA"},
        {"dat/tex/rock.tga", "ROCKDATA"},  // '/' and '\' are the same
        {"SOUND\\BOOM.WAV", "BOOM!"},
        {"logo1", "ONE"},  // exact, although "logo10.tga" comes first
        {"LOGO1", "ONE"},
        {"logo", "TEN"},  // only a beginning: the first entry it begins
        {"dat\\tex\\ro", "ROCKDATA"},
        {"logo100", "<none>"},
        {"rock.tga", "<none>"},
        {"", "<none>"},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(c.contents, Contents(c.name)) << c.name;
    EXPECT_EQ(nullptr, OS_Archive::Find(std::string(300, 'l').c_str()));
}

TEST_F(OsArchiveTest, DiskOverridesTheArchiveWhateverTheCase)
{
    m_dir.Write("Shared.TGA", "disk");
    EXPECT_EQ("disk", Contents("shared.tga"));
    m_dir.Write("dat/tex/rock.tga", "loose");
    EXPECT_EQ("loose", Contents("DAT\\TEX\\ROCK.TGA"));
}

struct SeekCase
{
    char mode;  // 's' SeekSet, 'c' SeekCur, 'e' SeekEnd
    s32 offset;
    u32 tell;
};

TEST_F(OsArchiveTest, SeeksStayWithinTheEntry)
{
    OS_File file;
    ASSERT_EQ(1u, file.Open("dat\\tex\\rock.tga"));  // "ROCKDATA", 8 bytes
    const SeekCase cases[] = {
        {'s', 3, 3},   {'c', 2, 5},    {'e', 0, 8}, {'e', -2, 6},   {'s', -5, 0},
        {'s', 100, 8}, {'c', -100, 0}, {'e', 4, 8}, {'e', -100, 0}, {'c', 7, 7},
    };
    for (const SeekCase& c : cases) {
        const u32 done = c.mode == 's'   ? file.SeekSet(c.offset)
                         : c.mode == 'c' ? file.SeekCur(c.offset)
                                         : file.SeekEnd(c.offset);
        EXPECT_EQ(1u, done);
        EXPECT_EQ(c.tell, file.Tell()) << c.mode << " " << c.offset;
    }
    file.SeekEnd(-2);
    char bytes[2] = {};
    EXPECT_EQ(2u, file.Read(bytes, 2));
    EXPECT_EQ(0, memcmp("TA", bytes, 2));
}

TEST_F(OsArchiveTest, ReadsStopAtTheEntryEndAndZeroFillTheRest)
{
    OS_File file;
    ASSERT_EQ(1u, file.Open("dat\\tex\\rock.tga"));
    ASSERT_EQ(1u, file.SeekSet(5));
    u8 buffer[8];
    memset(buffer, 0xCC, sizeof(buffer));
    EXPECT_EQ(3u, file.Read(buffer, sizeof(buffer)));  // the next entry's bytes never show
    EXPECT_EQ(0, memcmp("ATA\0\0\0\0\0", buffer, 8));
    EXPECT_EQ(8u, file.Tell());
    u8 byte = 0xCC;
    EXPECT_EQ(0u, file.ReadByte(&byte));
    EXPECT_EQ(0, byte);

    OS_ArchiveEntry* entry = OS_Archive::Find("logo1");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(3u, OS_Archive::Read(buffer, 2, 4, entry));  // item size x count, clamped
    EXPECT_EQ(3u, OS_Archive::Tell(entry));
    OS_Archive::Seek(entry, 1, OS_Archive::SEEK_FROM_START);
    EXPECT_EQ(2u, OS_Archive::Read(buffer, 0x10000, 0x10000, entry));  // the product overflows u32
    EXPECT_EQ(0, memcmp("NE", buffer, 2));
    OS_Archive::Release(entry);
}

TEST_F(OsArchiveTest, InterleavedHandlesKeepTheirOwnPositions)
{
    OS_File rock;
    OS_File boom;
    ASSERT_EQ(1u, rock.Open("dat\\tex\\rock.tga"));
    ASSERT_EQ(1u, boom.Open("sound\\boom.wav"));
    std::string mixed;
    for (int i = 0; i < 4; ++i) {
        u8 byte = 0;
        rock.ReadByte(&byte);
        mixed += (char)byte;
        boom.ReadByte(&byte);
        mixed += (char)byte;
    }
    EXPECT_EQ("RBOOCOKM", mixed);
}

TEST_F(OsArchiveTest, ReopeningAnObjectClosesWhatItHad)
{
    OS_ResetPathCache();  // lookups of missing names cache directory listings
    const u32 before = MEM_GetBytesInUse();
    {
        OS_File file;
        ASSERT_EQ(1u, file.Open("logo1"));
        ASSERT_EQ(1u, file.Open("logo10.tga"));
        EXPECT_EQ(3u, file.Size());
        char bytes[3] = {};
        file.Read(bytes, 3);
        EXPECT_EQ(0, memcmp("TEN", bytes, 3));
        EXPECT_EQ(0u, file.Open("missing"));
        EXPECT_EQ(0u, file.IsOpen());
        ASSERT_EQ(1u, file.Open("logo1"));
    }
    OS_ResetPathCache();
    EXPECT_EQ(before, MEM_GetBytesInUse());  // every handle released
}

TEST_F(OsArchiveTest, WritesToAnArchiveEntryAreIgnored)
{
    OS_File file;
    ASSERT_EQ(1u, file.Open("logo1"));
    file.Write("XYZ", 3);
    file.WriteU8(1);
    file.WriteU16(2);
    EXPECT_EQ(0u, file.Tell());
    file.Close();
    EXPECT_EQ("ONE", Contents("logo1"));
    EXPECT_EQ(std::string("ROCKDATATENONEBOOM!archive"), m_dir.Read("dorim.dat"));
}

TEST_F(OsArchiveTest, ExistsLooksOnDiskAndInTheArchive)
{
    m_dir.Write("Sub/File.txt", "x");
    EXPECT_EQ(1u, OS_File::Exists("SUB\\FILE.TXT"));
    EXPECT_EQ(1u, OS_File::Exists("Sound\\Boom.wav"));
    EXPECT_EQ(1u, OS_File::Exists("logo"));
    EXPECT_EQ(0u, OS_File::Exists("sub"));  // a directory is not a file
    EXPECT_EQ(0u, OS_File::Exists("nothing.tga"));
}

TEST(OsArchiveFilesTest, AreFoundWithoutRegardToCase)
{
    TST_TempDir dir;
    ASSERT_EQ(1u, TOOL_WriteArchive(".", {{"a.tga", "A"}}));
    ASSERT_EQ(0, rename("dorim.hdr", "DORIM.HDR"));
    ASSERT_EQ(0, rename("dorim.dat", "Dorim.Dat"));
    OS_Archive::Open();
    EXPECT_EQ(1u, OS_Archive::IsOpen());
    EXPECT_EQ("A", Contents("A.TGA"));
    OS_Archive::Close();
}

TEST(OsArchiveFilesTest, OpenAndCloseLeaveNothingBehind)
{
    TST_TempDir dir;
    ASSERT_EQ(1u, TOOL_WriteArchive(".", {{"a.tga", "A"}, {"b.tga", "B"}}));
    const u32 before = MEM_GetBytesInUse();
    OS_Archive::Open();
    OS_Archive::Open();  // a second open changes nothing
    EXPECT_EQ(2u, OS_Archive::GetCount());
    OS_Archive::Close();
    EXPECT_EQ(0u, OS_Archive::IsOpen());
    EXPECT_EQ(0u, OS_Archive::GetCount());
    EXPECT_EQ(nullptr, OS_Archive::Find("a.tga"));
    EXPECT_EQ(before, MEM_GetBytesInUse());
}

TEST(OsArchiveFilesTest, WithoutIndexOrDataEverythingComesFromDisk)
{
    for (const char* present : {"", "dorim.hdr"}) {
        TST_TempDir dir;
        ASSERT_EQ(1u, TOOL_WriteArchive(".", {{"a.tga", "A"}, {"b.tga", "B"}}));
        remove("dorim.dat");
        if (present[0] == 0)
            remove("dorim.hdr");
        dir.Write("b.tga", "disk");
        OS_Archive::Open();
        EXPECT_EQ(0u, OS_Archive::IsOpen()) << present;
        EXPECT_EQ(0u, OS_Archive::GetCount()) << present;
        EXPECT_EQ(nullptr, OS_Archive::Find("a.tga")) << present;
        EXPECT_EQ(0u, OS_File::Exists("a.tga")) << present;
        EXPECT_EQ("<none>", Contents("a.tga")) << present;
        EXPECT_EQ("disk", Contents("B.TGA")) << present;
        OS_Archive::Close();
    }
}

// A file of the pair that is there but cannot be read is named with the system's reason, ahead of
// what then fails: the archive is not open, and the files it holds are not found. A missing one
// is said by nothing. The open never waits, whatever stands there.
TEST(OsArchiveFilesTest, AnArchiveFileThatCannotBeReadIsNamedWithTheSystemsReason)
{
    enum How
    {
        MISSING,
        FOLDER,
        PIPE,
        NO_PERMISSION,  // no read permission for the user (as root: the user "nobody")
        NO_DESCRIPTOR   // no descriptor left
    };
    const struct
    {
        const char* what;
        const char* file;
        How how;
        const char* reason;
    } cases[] = {
        {"the data missing", "dorim.dat", MISSING, nullptr},
        {"the index a folder", "dorim.hdr", FOLDER, "Is a directory"},
        {"the data a folder", "dorim.dat", FOLDER, "Is a directory"},
        {"the index a pipe", "dorim.hdr", PIPE, "not a regular file"},
        {"the data a pipe", "dorim.dat", PIPE, "not a regular file"},
        {"the index unreadable to the user", "dorim.hdr", NO_PERMISSION, "Permission denied"},
        {"the data unreadable to the user", "dorim.dat", NO_PERMISSION, "Permission denied"},
        {"no descriptor left for the index", "dorim.hdr", NO_DESCRIPTOR, "Too many open files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TST_TempDir dir;
        ASSERT_EQ(1u, TOOL_WriteArchive(".", {{"a.tga", "A"}}));
        const std::string line = c.reason == nullptr ? ""
                                                     : std::string("OS_Archive::Open() \"") + c.file +
                                                           "\": cannot read file: " + c.reason + "\n";
        if (c.how == MISSING || c.how == FOLDER || c.how == PIPE) {
            unlink(c.file);
            if (c.how == FOLDER)
                dir.Write(std::string(c.file) + "/inside", "x");
            if (c.how == PIPE) {
                ASSERT_EQ(0, mkfifo(c.file, 0644));
            }
            testing::internal::CaptureStderr();
            OS_Archive::Open();
            EXPECT_EQ(line, testing::internal::GetCapturedStderr());
            EXPECT_EQ(0u, OS_Archive::IsOpen());
            EXPECT_FATAL(OS_RequireFile("a.tga"), "a.tga", "ERROR: FILE NOT FOUND");
            EXPECT_EQ(line, dir.Read("log.txt").substr(0, line.size()));
            OS_Archive::Close();
            continue;
        }
        // A user or a descriptor limit of its own: a child process takes it. As root the user is
        // "nobody", who reads the folder but not the file. The log may not be writable for it: the
        // child's standard error shows the line.
        chmod(dir.Path().c_str(), 0755);
        testing::internal::CaptureStderr();
        const pid_t child = fork();
        if (child == 0) {
            if (c.how == NO_PERMISSION) {
                chmod(c.file, 0);
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(2);
            } else {
                TST_LeaveNoDescriptor();
            }
            OS_Archive::Open();
            _exit(OS_Archive::IsOpen() ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == 2) {
            ADD_FAILURE() << "root could not take the user nobody (65534) to read as";
            continue;
        }
        EXPECT_EQ(0, WEXITSTATUS(status)) << "the archive opened";
        EXPECT_NE(std::string::npos, errors.find(line)) << errors;
    }
}

struct LookupCase
{
    std::string name;
    std::string contents;  // "<none>" when not found
};

struct IndexCase
{
    const char* what;
    std::string index;
    u32 count;
    std::vector<LookupCase> lookups;
    // Lines the open logs about entries it dropped or cut; none logged when empty.
    std::vector<std::string> logged;
};

std::string Bytes(const std::string& _index, u32 _size) { return _index.substr(0, _size); }

TEST(OsArchiveFilesTest, CorruptIndexesNeverReachOutsideTheirData)
{
    const std::string longName(128, 'n');  // fills its field: no terminator
    const std::vector<TOOL_ArchiveRecord> two = {{"a.tga", 3, 0}, {"b.tga", 4, 3}};
    const IndexCase cases[] = {
        {"count larger than the records",
         TOOL_ArchiveIndexBytes(two, 1000),
         2,
         {{"a.tga", "012"}, {"b.tga", "3456"}},
         {"\"dorim.hdr\" (288 bytes) declares 1000 entries and holds 2: the rest are dropped",
          "\"dorim.hdr\" entry 3 of 1000 is missing: dropped", "\"dorim.hdr\" entry 18 of 1000 is missing: dropped",
          "\"dorim.hdr\" 982 more entries are missing: dropped"}},
        {"huge count",
         TOOL_ArchiveIndexBytes({}, 0x7FFFFFFF),
         0,
         {{"a", "<none>"}},
         {"\"dorim.hdr\" (16 bytes) declares 2147483647 entries and holds 0",
          "\"dorim.hdr\" entry 1 of 2147483647 is missing: dropped"}},
        {"negative count", TOOL_ArchiveIndexBytes(two, -1), 0, {{"a.tga", "<none>"}}, {}},
        {"last record cut short",
         Bytes(TOOL_ArchiveIndexBytes(two, 2), 16 + 136 + 50),
         1,
         {{"a.tga", "012"}, {"b.tga", "<none>"}},
         {"\"dorim.hdr\" (202 bytes) declares 2 entries and holds 1",
          "\"dorim.hdr\" entry 2 of 2 (\"b.tga\") is cut off: dropped"}},
        {"header too short for the count", Bytes(TOOL_ArchiveIndexBytes(two, 2), 14), 0, {{"a.tga", "<none>"}}, {}},
        {"empty index", "", 0, {{"a.tga", "<none>"}}, {}},
        {"name without terminator",
         TOOL_ArchiveIndexBytes({{longName, 3, 7}}, 1),
         1,
         {{longName, "789"}, {"nnnnn", "789"}, {longName + "x", "<none>"}},
         {}},
        {"entries past the data",
         TOOL_ArchiveIndexBytes({{"far", 4, 20}, {"edge", 100, 8}, {"wrap", 0x20, 0xFFFFFFF0u}, {"end", 4, 10}}, 4),
         4,
         {{"far", ""}, {"edge", "89"}, {"wrap", ""}, {"end", ""}},
         {"\"dorim.dat\" (10 bytes): entry \"far\" (offset 20, 4 bytes) lies past its end: empty",
          "\"dorim.dat\" (10 bytes) ends inside entry \"edge\" (offset 8, 100 bytes): cut to 2 bytes",
          "\"dorim.dat\" (10 bytes): entry \"wrap\" (offset 4294967280, 32 bytes) lies past its end: empty",
          "\"dorim.dat\" (10 bytes): entry \"end\" (offset 10, 4 bytes) lies past its end: empty"}},
    };
    for (const IndexCase& c : cases) {
        TST_TempDir dir;
        dir.Write("dorim.hdr", c.index);
        dir.Write("dorim.dat", "0123456789");
        OS_Archive::Open();
        EXPECT_EQ(1u, OS_Archive::IsOpen()) << c.what;
        EXPECT_EQ(c.count, OS_Archive::GetCount()) << c.what;
        for (const LookupCase& lookup : c.lookups)
            EXPECT_EQ(lookup.contents, Contents(lookup.name.c_str())) << c.what << ": " << lookup.name;
        OS_Archive::Close();
        const std::string log = dir.Exists("log.txt") ? dir.Read("log.txt") : std::string();
        for (const std::string& line : c.logged)
            EXPECT_NE(std::string::npos, log.find("OS_Archive::Open() " + line)) << c.what << ":\n" << log;
        if (c.logged.empty()) {
            EXPECT_EQ(std::string::npos, log.find("OS_Archive")) << c.what << ":\n" << log;
        }
    }
}

TEST(OsFileTest, DiskFilesReadSeekAndZeroFillPastTheEnd)
{
    TST_TempDir dir;
    dir.Write("Data/Level.bin", "abcdef");
    OS_File file;
    ASSERT_EQ(1u, file.Open("data\\level.bin"));
    EXPECT_EQ(6u, file.Size());
    EXPECT_EQ(1u, file.SeekEnd(-2));
    EXPECT_EQ(4u, file.Tell());
    char bytes[4];
    memset(bytes, 'X', sizeof(bytes));
    EXPECT_EQ(2u, file.Read(bytes, 4));
    EXPECT_EQ(0, memcmp("ef\0\0", bytes, 4));
    EXPECT_EQ(1u, file.SeekSet(1));
    EXPECT_EQ(1u, file.SeekCur(1));
    u8 byte = 0;
    EXPECT_EQ(1u, file.ReadByte(&byte));
    EXPECT_EQ('c', byte);
    EXPECT_EQ(0u, file.SeekCur(-100));  // a disk seek error is reported
}

TEST(OsFileTest, ClosedObjectDoesNothing)
{
    OS_File file;
    char bytes[3] = {'x', 'y', 'z'};
    EXPECT_EQ(0u, file.IsOpen());
    EXPECT_EQ(0u, file.Read(bytes, 3));
    EXPECT_EQ(0, memcmp("\0\0\0", bytes, 3));
    EXPECT_EQ(0u, file.SeekSet(1));
    EXPECT_EQ(0u, file.SeekCur(1));
    EXPECT_EQ(0u, file.SeekEnd(0));
    EXPECT_EQ(0u, file.Tell());
    EXPECT_EQ(0u, file.Size());
    file.Write("abc", 3);
    file.Close();
}

TEST(OsFileTest, WritesLittleEndianBytesUnderTheNameAsGiven)
{
    TST_TempDir dir;
    OS_File file;
    ASSERT_EQ(1u, file.OpenWrite("Shot.tga"));
    file.Write("ab", 2);
    file.WriteU8(0x7F);
    file.WriteU16(0x1234);
    EXPECT_EQ(5u, file.Size());
    EXPECT_EQ(5u, file.Tell());
    file.Close();
    EXPECT_TRUE(dir.Exists("Shot.tga"));
    EXPECT_EQ(std::string("ab\x7F\x34\x12"), dir.Read("Shot.tga"));
}

TEST(OsFileTest, AFileThatCannotBeCreatedIsSaidWithItsReason)
{
    TST_TempDir dir;
    OS_File file;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0u, file.OpenWrite("no/such/dir/x.tga"));
    const std::string said =
        "OS_File::OpenWrite(): \"no/such/dir/x.tga\" cannot be created: No such file or directory; "
        "nothing is written\n";
    EXPECT_EQ(said, testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, dir.Read("log.txt").find(said));
    EXPECT_EQ(1u, file.Close()) << "nothing was open";
}

// A write that fails (past the file-size limit: a full disk fails the same way) cuts the file: it is
// said once, with the reason of the first failure, and removed.
TEST(OsFileTest, AFileThatCannotBeWrittenWholeIsSaidOnceAndRemoved)
{
    const TST_WriteFault& limit = TST_WRITE_FAULTS[0];
    // Past the limit: larger than the stream's buffer, so that a write itself fails, and within
    // it, so that only the close does.
    const std::string big(20000, 'p'), small(1500, 's');
    for (const std::string* piece : {&big, &small}) {
        SCOPED_TRACE(piece == &big ? "the write fails" : "the close fails");
        TST_TempDir dir;
        OS_File file;
        ASSERT_EQ(1u, file.OpenWrite("shot.tga"));
        testing::internal::CaptureStderr();
        u32 closed = 1;
        {
            TST_FileSizeLimit below(2000);  // the messages stay below it
            file.Write(piece->data(), (u32)piece->size());
            file.Write(piece->data(), (u32)piece->size());
            closed = file.Close();
        }
        EXPECT_EQ(1u, file.Close()) << "said once: nothing is left to close";
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, closed);
        const std::string said = std::string("OS_File::Close(): \"shot.tga\" not fully written: ") + limit.reason +
                                 "; the cut file is removed\n";
        EXPECT_EQ(said, errors);
        EXPECT_NE(std::string::npos, dir.Read("log.txt").find(said));
        EXPECT_FALSE(dir.Exists("shot.tga"));
    }
}

// A name that stands for no regular file is refused at once, said with the reason, and nothing is
// written there: a pipe, which would hold the program until a reader comes (or hand a reader the
// file), a device (a full one would refuse every byte anyway), a folder. What stands there stays.
TEST(OsFileTest, ANameThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const struct
    {
        const char* what;
        const char* make;  // "pipe", "pipe with a reader", "device", "folder"
        const char* reason;
    } rows[] = {
        {"a pipe without a reader", "pipe", "not a regular file"},
        {"a pipe with a reader", "pipe with a reader", "not a regular file"},
        {"a link to a device", "device", "not a regular file"},
        {"a folder", "folder", "Is a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        const std::string make = row.make;
        int reader = -1;
        if (make == "folder") {
            dir.Write("shot.tga/inside", "x");
        } else if (make == "device") {
            TST_FullFile("shot.tga");
        } else {
            ASSERT_EQ(0, mkfifo("shot.tga", 0600));
            if (make == "pipe with a reader")
                reader = open("shot.tga", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        OS_File file;
        testing::internal::CaptureStderr();
        {
            const TST_HangGuard guard(TST_OPEN_WAIT_SECONDS);
            EXPECT_EQ(0u, file.OpenWrite("shot.tga"));
        }
        const std::string said = std::string("OS_File::OpenWrite(): \"shot.tga\" cannot be created: ") + row.reason +
                                 "; nothing is written\n";
        EXPECT_EQ(said, testing::internal::GetCapturedStderr());
        EXPECT_NE(std::string::npos, dir.Read("log.txt").find(said));
        file.Write("abc", 3);
        EXPECT_EQ(1u, file.Close()) << "nothing was open";
        struct stat there = {};
        ASSERT_EQ(0, lstat("shot.tga", &there)) << "what stood there stays";
        if (reader >= 0) {
            char taken[8];
            EXPECT_GE(0, read(reader, taken, sizeof(taken))) << "nothing reached the reader";
            close(reader);
        }
    }
}

// A numbered file takes the first number from the one asked whose name nothing holds: whatever
// holds a name (a file, a folder, a dangling link, a pipe with a reader, a link to a device) is
// passed over unsaid and stays as it was, and nothing reaches it; the file opened is the next free
// one, and the number says which.
TEST(OsFileTest, ANumberedFileTakesTheFirstFreeNameAndReplacesNothing)
{
    TST_TempDir dir;
    dir.Write("shot00004.tga", "kept");
    dir.Write("shot00005.tga/inside", "x");
    ASSERT_EQ(0, symlink("nowhere", "shot00006.tga"));
    ASSERT_EQ(0, mkfifo("shot00007.tga", 0600));
    const int reader = open("shot00007.tga", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_LE(0, reader);
    TST_FullFile("shot00008.tga");
    OS_File file;
    s32 number = 4;
    testing::internal::CaptureStderr();
    {
        const TST_HangGuard guard(TST_OPEN_WAIT_SECONDS);
        ASSERT_EQ(1u, file.OpenWriteNumbered("shot", ".tga", &number, 10));
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(9, number);
    file.Write("new", 3);
    EXPECT_EQ(1u, file.Close());
    EXPECT_EQ("new", dir.Read("shot00009.tga"));
    EXPECT_EQ("kept", dir.Read("shot00004.tga"));
    EXPECT_EQ("x", dir.Read("shot00005.tga/inside"));
    char link[16] = {};
    EXPECT_EQ(7, readlink("shot00006.tga", link, sizeof(link) - 1));
    EXPECT_FALSE(dir.Exists("nowhere")) << "a dangling link is not followed";
    char taken[8];
    EXPECT_GE(0, read(reader, taken, sizeof(taken))) << "nothing reached the pipe's reader";
    close(reader);
    // Numbers past five digits are written as they are.
    number = 123456;
    ASSERT_EQ(1u, file.OpenWriteNumbered("shot", ".tga", &number, 10));
    EXPECT_EQ(1u, file.Close());
    EXPECT_TRUE(dir.Exists("shot123456.tga"));
}

// The search is bounded: so many names all taken, or the last number of all taken, end in one line
// naming the first and the last name tried, with nothing written and the number at the last one;
// a name that cannot be made for another reason ends it at once, said as any writer's.
TEST(OsFileTest, ANumberedFileSaysWhenNoNameIsFreeOrOneCannotBeMade)
{
    const struct
    {
        const char* what;
        s32 first;
        s32 tries;
        std::vector<std::string> taken;
        s32 last;
        const char* said;
    } rows[] = {
        {"three tries, three taken",
         0,
         3,
         {"shot00000.tga", "shot00001.tga", "shot00002.tga"},
         2,
         "OS_File::OpenWrite(): \"shot00000.tga\" to \"shot00002.tga\" are all taken; nothing is written\n"},
        {"the last number taken",
         INT32_MAX - 1,
         10,
         {"shot2147483646.tga", "shot2147483647.tga"},
         INT32_MAX,
         "OS_File::OpenWrite(): \"shot2147483646.tga\" to \"shot2147483647.tga\" are all taken; nothing is "
         "written\n"},
        {"a folder that is not there",
         3,
         10,
         {},
         3,
         "OS_File::OpenWrite(): \"no such folder/shot00003.tga\" cannot be created: No such file or directory; "
         "nothing is written\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        for (const std::string& name : row.taken)
            dir.Write(name, name);
        const char* base = row.taken.empty() ? "no such folder/shot" : "shot";
        OS_File file;
        s32 number = row.first;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0u, file.OpenWriteNumbered(base, ".tga", &number, row.tries));
        EXPECT_EQ(row.said, testing::internal::GetCapturedStderr());
        EXPECT_NE(std::string::npos, dir.Read("log.txt").find(row.said));
        EXPECT_EQ(row.last, number);
        EXPECT_EQ(0u, file.IsOpen());
        for (const std::string& name : row.taken)
            EXPECT_EQ(name, dir.Read(name));
        EXPECT_FALSE(dir.Exists("shot00003.tga"));
    }
}

TEST(OsRequireFileTest, NamesTheMissingFile)
{
    TST_TempDir dir;
    dir.Write("present.txt", "x");
    OS_RequireFile("present.txt");
    testing::internal::CaptureStderr();
    EXPECT_FATAL(OS_RequireFile("missing\\file.tga"), "missing\\file.tga", "ERROR: FILE NOT FOUND");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // One that is there but cannot be read gets the same fatal error, after the system's reason.
    dir.Write("Folder.tga/inside", "x");
    testing::internal::CaptureStderr();
    EXPECT_FATAL(OS_RequireFile("folder.tga"), "folder.tga", "ERROR: FILE NOT FOUND");
    EXPECT_EQ("OS_RequireFile() \"folder.tga\": cannot read file: Is a directory\n",
              testing::internal::GetCapturedStderr());
}

}  // namespace

// A pool that runs out while the archive's index is read names the index ahead of its fatal
// error.
TEST(OsArchiveFilesTest, APoolThatRunsOutWhileTheIndexIsReadNamesIt)
{
    TST_TempDir dir;
    ASSERT_EQ(1u, TOOL_WriteArchive(".", {{"a.tga", "A"}, {"b.tga", "B"}}));
    // Opened once, so that the folder is listed before the pools are emptied.
    OS_Archive::Open();
    OS_Archive::Close();
    const TST_EmptyPoolsRun run = TST_RunWithThePoolsEmpty([] { OS_Archive::Open(); });
    EXPECT_EQ("SE_AllocateSegment()", run.fatal.caption);
    EXPECT_EQ("a pool ran out of memory while reading \"dorim.hdr\"\n", run.errors);
    EXPECT_EQ(0u, OS_Archive::IsOpen());
    OS_Archive::Close();
}
