#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mem_activity.h"
#include "mem_alloc.h"
#include "mos_map.h"
#include "mos_string.h"
#include "os_nameset.h"
#include "test_dir.h"
#include "tst_runout.h"

namespace
{
// What a pool that ran out put on standard error and in the log, and its fatal error.
struct RunOut
{
    std::string errors;
    std::string log;
    std::string caption;
    std::string message;
};

// Empties the 64-byte pool and gives it back.
RunOut RunOutOfSegments(const TST_TempDir& _dir)
{
    RunOut out;
    TST_PoolRunOut pool;
    testing::internal::CaptureStderr();
    try {
        pool.Exhaust(40);
    } catch (const OS_FatalError& error) {
        out.caption = error.Caption();
        out.message = error.Message();
    }
    out.errors = testing::internal::GetCapturedStderr();
    out.log = _dir.Exists("log.txt") ? _dir.Read("log.txt") : std::string();
    return out;
}

// Names a command, as a line or as the cause of a file it reads; an empty name is an activity
// with nothing to say.
void DescribeCommand(const void* _subject, MEM_DescribeAs _as, char* _line, u32 _bytes)
{
    const char* name = (const char*)_subject;
    if (name[0] == '\0')
        _line[0] = '\0';
    else if (_as == MEM_DescribeAs::CAUSE)
        snprintf(_line, _bytes, "for the command %s", name);
    else if (_as == MEM_DescribeAs::STOP)
        snprintf(_line, _bytes, "a command stopped: %s", name);
    else
        snprintf(_line, _bytes, "a command ran out: %s", name);
}

// The terrain's description read, its reader making what the counts _sized size, each scope
// inside the one before; the first _ended scopes (innermost first) have ended when it runs.
std::function<void(const std::function<void()>&)> ReadingSized(std::vector<std::pair<std::string, s64>> _sized,
                                                               size_t _ended = 0)
{
    return [_sized, _ended](const std::function<void()>& _run) {
        MEM_Activity file;
        file.BeginReading("ini\\terrain.des");
        std::vector<std::unique_ptr<MEM_SizedBy>> scopes;
        for (const auto& [key, value] : _sized)
            scopes.push_back(std::make_unique<MEM_SizedBy>(file, key.c_str(), value));
        for (size_t i = 0; i < _ended; ++i)
            scopes.pop_back();
        _run();
        scopes.clear();
        file.End();
    };
}

// The script command _name running.
std::function<void(const std::function<void()>&)> Command(const char* _name)
{
    return [_name](const std::function<void()>& _run) {
        MEM_Activity command;
        command.Begin(&DescribeCommand, _name);
        _run();
        command.End();
    };
}

// A script command that reads the height field; with _fileEnded the file is done before the
// pool runs out.
std::function<void(const std::function<void()>&)> CommandReading(bool _fileEnded)
{
    return [_fileEnded](const std::function<void()>& _run) {
        MEM_Activity command;
        command.Begin(&DescribeCommand, "Node_ParseIniFile");
        MEM_Activity file;
        file.BeginReading("map\\h33.tga");
        if (_fileEnded)
            file.End();
        _run();
        file.End();
        command.End();
    };
}

// The terrain's description, and the height field read inside it; the description ends first,
// and with _innerEnded the height field too, before the pool runs out.
std::function<void(const std::function<void()>&)> OuterEndedFirst(bool _innerEnded)
{
    return [_innerEnded](const std::function<void()>& _run) {
        MEM_Activity outer;
        outer.BeginReading("ini\\terrain.des");
        MEM_Activity inner;
        inner.BeginReading("map\\h33.tga");
        outer.End();
        if (_innerEnded)
            inner.End();
        _run();
        inner.End();
    };
}

// The file _file read.
std::function<void(const std::function<void()>&)> Reading(const char* _file)
{
    return [_file](const std::function<void()>& _run) {
        const MEM_Reading reading(_file);
        _run();
    };
}

const char* const READING = "a pool ran out of memory while reading \"ini\\terrain.des\"";
const char* const READING_PICTURE = "a pool ran out of memory while reading \"map\\h33.tga\"";
}  // namespace

// The innermost running activity, and only it, is named ahead of the pool's fatal error, which
// stays as it is; outside every activity nothing is said.
TEST(MemActivityTest, APoolThatRunsOutNamesTheInnermostActivityAheadOfItsFatalError)
{
    const struct
    {
        const char* what;
        std::function<void(const std::function<void()>&)> within;
        std::string line;  // empty: nothing said
    } rows[] = {
        {"no activity", [](const std::function<void()>& _run) { _run(); }, ""},
        {"a file",
         [](const std::function<void()>& _run) {
             MEM_Reading reading("ini\\terrain.des");
             _run();
         },
         READING},
        {"a file whose reader makes what a count sizes", ReadingSized({{"NumOfTiles", 2000}}),
         std::string(READING) + ", whose \"NumOfTiles\" is 2000"},
        {"the inner of two counts' scopes", ReadingSized({{"NumOfTriangulationMaps", 4096}, {"NumOfTiles", 2000}}),
         std::string(READING) + ", whose \"NumOfTiles\" is 2000"},
        {"the outer count again once the inner scope ended",
         ReadingSized({{"NumOfTriangulationMaps", 4096}, {"NumOfTiles", 2000}}, 1),
         std::string(READING) + ", whose \"NumOfTriangulationMaps\" is 4096"},
        {"no count once its scope ended", ReadingSized({{"NumOfTiles", 2000}}, 1), READING},
        {"a count of a long key, cut", ReadingSized({{std::string(80, 'k'), -3}}),
         std::string(READING) + ", whose \"" + std::string(MEM_ACTIVITY_KEY_BYTES - 1, 'k') + "\" is -3"},
        {"a count of the outer file, while an inner one is read",
         [](const std::function<void()>& _run) {
             MEM_Activity file;
             file.BeginReading("ini\\terrain.des");
             const MEM_SizedBy sized(file, "NumOfTiles", 2000);
             MEM_Reading inner("map\\h33.tga");
             _run();
             file.End();
         },
         READING_PICTURE},
        {"a count marked on a file no longer read",
         [](const std::function<void()>& _run) {
             MEM_Reading reading("ini\\terrain.des");
             MEM_Activity ended;
             ended.BeginReading("map\\h33.tga");
             ended.End();
             const MEM_SizedBy sized(ended, "NumOfTiles", 2000);
             _run();
         },
         READING},
        {"a script command", Command("Node_CreateNode"), "a command ran out: Node_CreateNode"},
        {"a file read by a command, which is its cause", CommandReading(false),
         std::string(READING_PICTURE) + ", for the command Node_ParseIniFile"},
        {"a file read by a file read by a command: the innermost and the command",
         [](const std::function<void()>& _run) {
             MEM_Activity command;
             command.Begin(&DescribeCommand, "Node_ParseIniFile");
             MEM_Reading outer("ini\\terrain.des");
             MEM_Activity silent;
             silent.Begin(&DescribeCommand, "");
             MEM_Reading inner("map\\h33.tga");
             _run();
             silent.End();
             command.End();
         },
         std::string(READING_PICTURE) + ", for the command Node_ParseIniFile"},
        {"the file ended, the command goes on", CommandReading(true), "a command ran out: Node_ParseIniFile"},
        {"the outer one ended first", OuterEndedFirst(false), READING_PICTURE},
        {"the inner one kept past the outer one's end", OuterEndedFirst(true), ""},
        {"one with nothing to say passes to the one outside it, past one that ended",
         [](const std::function<void()>& _run) {
             MEM_Reading reading("ini\\terrain.des");
             MEM_Activity ended;
             ended.BeginReading("map\\h33.tga");
             MEM_Activity silent;
             silent.Begin(&DescribeCommand, "");
             ended.End();
             _run();
             silent.End();
         },
         READING},
        {"an ended one left on top when the depth is put back",
         [](const std::function<void()>& _run) {
             MEM_Reading reading("ini\\terrain.des");
             const u32 depth = MEM_GetActivityDepth();
             MEM_Activity ended;
             ended.BeginReading("map\\h33.tga");
             MEM_Activity skipped;
             skipped.Begin(&DescribeCommand, "Node_CreateNode");
             ended.End();  // under one that runs: it stays until that one goes
             MEM_RestoreActivityDepth(depth + 1);
             _run();
         },
         READING},
        {"dropped with the depth, as a Lua error drops it",
         [](const std::function<void()>& _run) {
             MEM_Reading reading("ini\\terrain.des");
             const u32 depth = MEM_GetActivityDepth();
             MEM_Activity skipped;  // its owner's frame is left by longjmp: never ended
             skipped.Begin(&DescribeCommand, "Node_CreateNode");
             MEM_RestoreActivityDepth(depth);
             _run();
             // Ending it late touches nothing that runs now.
             MEM_Activity later;
             later.BeginReading("map\\h33.tga");
             skipped.End();
             EXPECT_TRUE(later.IsRunning());
             later.End();
         },
         READING},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        const u32 depth = MEM_GetActivityDepth();
        RunOut out;
        row.within([&] { out = RunOutOfSegments(dir); });
        EXPECT_EQ(depth, MEM_GetActivityDepth()) << "every activity ended";
        EXPECT_EQ("SE_AllocateSegment()", out.caption);
        EXPECT_EQ("out of segments [64]", out.message);
        const std::string fatal = "[TERMINATION] SE_AllocateSegment() out of segments [64]\n\n";
        if (row.line.empty()) {
            EXPECT_EQ("", out.errors);
            EXPECT_EQ(fatal, out.log);
        } else {
            EXPECT_EQ(row.line + "\n", out.errors);
            EXPECT_EQ(row.line + "\n" + fatal, out.log);
        }
    }
}

// A block that the program cannot go on without and does not get (the C heap refuses it, or no
// allocator can describe it) is named as a pool that runs out is, with its bytes, ahead of the
// caller's own fatal error; a refusal that its caller handles says nothing.
TEST(MemActivityTest, ABlockRefusedForGoodIsNamedAheadOfItsFatalError)
{
    const u32 HEAP_LIMIT = 1u << 20;
    const u32 REFUSED = 4u << 20;
    const u32 NO_CLASS = 0xFFFFFFF0u;
    const struct
    {
        const char* what;
        std::function<void(const std::function<void()>&)> within;
        u32 bytes;
        bool handled;      // taken with MEM_Alloc, whose caller goes on without it
        std::string line;  // empty: nothing said
    } rows[] = {
        {"a file whose reader makes what a count sizes", ReadingSized({{"NumOfTiles", 2000}}), REFUSED, false,
         "a block of 4194304 bytes was refused while reading \"ini\\terrain.des\", whose \"NumOfTiles\" is 2000"},
        {"a file read by a command, which is its cause", CommandReading(false), REFUSED, false,
         "a block of 4194304 bytes was refused while reading \"map\\h33.tga\", for the command Node_ParseIniFile"},
        {"a script command, which names itself", Command("Node_CreateNode"), REFUSED, false,
         "a command ran out: Node_CreateNode"},
        {"a block no allocator can describe", ReadingSized({}), NO_CLASS, false,
         "a block of 4294967280 bytes was refused while reading \"ini\\terrain.des\""},
        {"no activity", [](const std::function<void()>& _run) { _run(); }, REFUSED, false, ""},
        {"a refusal its caller handles", ReadingSized({{"NumOfTiles", 2000}}), REFUSED, true, ""},
    };
    MEM_RefuseHeapAbove(HEAP_LIMIT);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        TST_Fatal fatal;
        void* block = &fatal;
        testing::internal::CaptureStderr();
        row.within([&] {
            fatal = TST_FatalOf(
                [&] { block = row.handled ? MEM_Alloc(row.bytes) : MEM_AllocOrDie(row.bytes, "TST_Load()"); });
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string log = dir.Exists("log.txt") ? dir.Read("log.txt") : std::string();
        if (row.handled) {
            EXPECT_EQ(nullptr, block);
            EXPECT_EQ("", fatal.caption);
            EXPECT_EQ("", errors);
            EXPECT_EQ("", log);
            continue;
        }
        EXPECT_EQ("TST_Load()", fatal.caption);
        EXPECT_EQ("out of memory", fatal.message);
        const std::string said = row.line.empty() ? "" : row.line + "\n";
        EXPECT_EQ(said, errors);
        EXPECT_EQ(said + "[TERMINATION] TST_Load() out of memory\n\n", log);
    }
    MEM_RefuseHeapAbove(0);
    // The C heap decides again: the same block is had.
    void* had = MEM_Alloc(REFUSED);
    EXPECT_NE(nullptr, had);
    MEM_Free(had);
}

// Every block that the base's own containers cannot have is refused as one: the C heap refusing
// a name set's array, and a string or a map beyond what the allocator's 32-bit sizes can hold,
// which is refused before anything is asked. Each is named with its bytes ahead of the
// container's own fatal error.
TEST(MemActivityTest, TheContainersRefuseABlockAsTheAllocatorDoes)
{
    const struct
    {
        const char* what;
        std::function<void()> make;
        u64 bytes;
        const char* caption;
        const char* message;
    } rows[] = {
        // 512 names take a 4096-byte array, above the C heap's limit here.
        {"a name set's array",
         [] {
             OS_NameSet names;
             for (int i = 0; i < 600; ++i)
                 names.Add(("name" + std::to_string(i)).c_str(), "TST_Names()");
         },
         4096, "TST_Names()", "out of memory"},
        {"a string beyond 2^31 characters",
         [] {
             MOS_String text("x");
             text.Replace(1, 0, "y", 0x80000000u);
         },
         // 2^31 + 1 characters and their terminator after the header.
         0x80000002u + sizeof(MOS_StringRep), "MOS_String::Replace()", "out of memory"},
        {"the string's capacity beyond 2^31 characters", [] { MOS_String::CapacityFor(0x80000000u); },
         0x80000001u + sizeof(MOS_StringRep), "MOS_String::AllocRep()", "out of memory"},
        {"a map's rows beyond 2^32 bytes",
         [] {
             MOS_Map<u8> map;
             map.Reconstruct(1, 1 << 30);
         },
         (u64)8 << 30, "couldn't allocate dataline field (out of memory).", "void MOS_Map<T>::Reconstruct()"},
        {"a map beyond 2^31 cells",
         [] {
             MOS_Map<u16> map;
             map.Reconstruct(65536, 65536);
         },
         (u64)65536 * 65536 * 2, "couldn't allocate data field (out of memory).", "void MOS_Map<T>::Reconstruct()"},
    };
    MEM_RefuseHeapAbove(4000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        testing::internal::CaptureStderr();
        TST_Fatal fatal;
        ReadingSized({})([&] { fatal = TST_FatalOf(row.make); });
        EXPECT_EQ("a block of " + std::to_string(row.bytes) + " bytes was refused while reading \"ini\\terrain.des\"\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_EQ(row.caption, fatal.caption);
        EXPECT_EQ(row.message, fatal.message);
    }
    MEM_RefuseHeapAbove(0);
}

// Deeper than the table, activities are not recorded and the innermost recorded one is named;
// below it again, every one is.
TEST(MemActivityTest, NestingBeyondTheTableNamesTheInnermostRecorded)
{
    const u32 depth = MEM_GetActivityDepth();
    std::vector<MEM_Activity> activities(MEM_ACTIVITY_DEPTH + 4);
    std::vector<std::string> names;
    for (size_t i = 0; i < activities.size(); ++i)
        names.push_back("file" + std::to_string(i));
    for (size_t i = 0; i < activities.size(); ++i)
        activities[i].BeginReading(names[i].c_str());
    char line[256];
    MEM_DescribeActivity(line, sizeof(line));
    const size_t last = MEM_ACTIVITY_DEPTH - 1 - depth;
    EXPECT_EQ("a pool ran out of memory while reading \"" + names[last] + "\"", std::string(line));
    EXPECT_FALSE(activities.back().IsRunning());
    for (size_t i = activities.size(); i > 0; --i) {
        activities[i - 1].End();
        MEM_DescribeActivity(line, sizeof(line));
        const std::string expected =
            i > 1 ? "a pool ran out of memory while reading \"" + names[std::min(i - 2, last)] + "\"" : "";
        EXPECT_EQ(expected, std::string(line)) << i;
    }
    EXPECT_EQ(depth, MEM_GetActivityDepth());
}

// Any fatal error that comes while a file is read or a script command runs is preceded by the
// line of the innermost activity that has something to say, in the words of a stop; its texts
// stay as they are. Nothing outside every activity, nothing that the texts already say, nothing
// after a memory line said for the same fatal error, and a fatal error raised again in other
// words within the same activity says it once.
TEST(MemActivityTest, AFatalErrorNamesWhatWasBeingReadOrRunAheadOfItsTexts)
{
    const char* const STOPPED = "stopped while reading \"ini\\terrain.des\"";
    const char* const STOPPED_PICTURE = "stopped while reading \"map\\h33.tga\"";
    auto fatal = [](const char* _caption, const char* _message) {
        return [_caption, _message] { OS_Fatal(_caption, _message); };
    };
    const auto plain = fatal("TST_Reader::Load()", "value out of range");
    const struct
    {
        const char* what;
        std::function<void(const std::function<void()>&)> within;
        std::function<void()> stop;  // the fatal error(s), the last one thrown out
        std::string line;            // what standard error says ahead of the texts; empty: nothing
    } rows[] = {
        {"no activity", [](const std::function<void()>& _run) { _run(); }, plain, ""},
        {"a file", ReadingSized({}), plain, STOPPED},
        {"a file whose reader makes what a count sizes: the count is no cause of a stop",
         ReadingSized({{"NumOfTiles", 2000}}), plain, STOPPED},
        {"a script command", Command("Node_CreateNode"), plain, "a command stopped: Node_CreateNode"},
        {"a file read by a command, which is its cause", CommandReading(false), plain,
         std::string(STOPPED_PICTURE) + ", for the command Node_ParseIniFile"},
        {"the file ended, the command goes on", CommandReading(true), plain, "a command stopped: Node_ParseIniFile"},
        {"texts that name the file", ReadingSized({}), fatal("DES_File::Open() root is NULL", "ini\\terrain.des"), ""},
        {"texts that name the file with other separators and letters", ReadingSized({}),
         fatal("TST_Reader::Load()", "data in file \"INI/Terrain.des\" out of range"), ""},
        {"texts that name the file a command read: the command is new", CommandReading(false),
         fatal("GFX_PictureTGA::Open() : only 16, 24 or 32 bit pixel depth is supported", "map\\h33.tga"),
         std::string(STOPPED_PICTURE) + ", for the command Node_ParseIniFile"},
        {"texts that name a longer name that holds the file: another file", Reading("sound\\x.sam"),
         fatal("SND_Sample::Open()", "cannot open sound\\x.sam.wav"), "stopped while reading \"sound\\x.sam\""},
        {"texts that name the file inside a longer path: another file", Reading("x.sam"),
         fatal("SND_Sample::Open()", "cannot read old/x.sam"), "stopped while reading \"x.sam\""},
        {"texts that name the file ahead of more letters: another file", Reading("x.sam"),
         fatal("SND_Sample::Open()", "cannot read x.sample"), "stopped while reading \"x.sam\""},
        {"texts that name the file at a sentence's end", Reading("sound\\x.sam"),
         fatal("SND_Sample::Open()", "cannot read sound\\x.sam."), ""},
        {"texts that name the file at the start, then a longer name", Reading("x.sam"),
         fatal("x.sam: cannot open x.sam.wav", "SND_Sample::Open()"), ""},
        {"texts that name the file only after the longer name", Reading("x.sam"),
         fatal("SND_Sample::Open()", "x.sam.wav named by 'x.sam' is missing"), ""},
        {"texts that name only an outer file",
         [](const std::function<void()>& _run) {
             MEM_Reading outer("ini\\terrain.des");
             MEM_Reading inner("map\\h33.tga");
             _run();
         },
         fatal("TST_Reader::Load()", "in file \"ini\\terrain.des\""), STOPPED_PICTURE},
        {"a fatal error caught and raised again in other words", ReadingSized({}),
         [plain] {
             TST_FatalOf(plain);
             OS_Fatal("TST_Reader::Open()", "file not found or syntax error");
         },
         STOPPED},
        {"after a block refused for good: its line alone", ReadingSized({}),
         [] { MEM_FatalRefused(4096, "TST_Load()", "out of memory"); },
         "a block of 4096 bytes was refused while reading \"ini\\terrain.des\""},
        {"after a line its reader words itself: that line alone", ReadingSized({}),
         [plain] {
             MEM_ReportOwnLine("[SCRIPTERROR] a script ran out of memory");
             plain();
         },
         "[SCRIPTERROR] a script ran out of memory"},
        {"a line of its reader's own, then the program goes on", ReadingSized({}),
         [plain] {
             MEM_ReportOwnLine("[SCRIPTERROR] a script ran out of memory");
             {
                 const MEM_Reading next("map\\h33.tga");
             }
             plain();
         },
         std::string("[SCRIPTERROR] a script ran out of memory\n") + STOPPED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_TempDir dir;
        const u32 depth = MEM_GetActivityDepth();
        testing::internal::CaptureStderr();
        TST_Fatal stopped;
        row.within([&] { stopped = TST_FatalOf(row.stop); });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(depth, MEM_GetActivityDepth()) << "every activity ended";
        ASSERT_FALSE(stopped.caption.empty());
        const std::string termination = "[TERMINATION] " + stopped.caption + " " + stopped.message + "\n\n";
        const std::string log = dir.Read("log.txt");
        const std::string said = row.line.empty() ? "" : row.line + "\n";
        EXPECT_EQ(said, errors);
        EXPECT_EQ(log.size() - termination.size(), log.rfind(termination)) << log;
        EXPECT_EQ(0u, log.find(said)) << log;
        EXPECT_EQ(std::string::npos, log.find("stopped", said.size())) << "once: " << log;
    }
}

// The same file read again is a new activity: a fatal error in it says its line again.
TEST(MemActivityTest, AFileReadAgainIsNamedAgain)
{
    TST_TempDir dir;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        const MEM_Reading reading("ini\\terrain.des");
        TST_FatalOf([] { OS_Fatal("TST_Reader::Load()", "value out of range"); });
    }
    EXPECT_EQ("stopped while reading \"ini\\terrain.des\"\nstopped while reading \"ini\\terrain.des\"\n",
              testing::internal::GetCapturedStderr());
}
