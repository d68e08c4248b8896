// Every stream creator against the records that could stop or mislead a receiver: each is
// refused before anything is made, with one log line and no fatal error; a record cut short
// anywhere, or read from a failing stream, counts as cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "creator_fixture.h"
#include "mem_alloc.h"
#include "nod_bullet.h"
#include "nod_game.h"
#include "nod_generic.h"
#include "nod_player.h"
#include "nod_terrain.h"
#include "nod_torpedo.h"
#include "os_path.h"
#include "rpl_string.h"
#include "spawn_fixture.h"
#include "test_dir.h"
#include "tools_guns.h"
#include "tools_player.h"
#include "tools_terrainnode.h"

namespace
{
// A record field by field.
class TST_Record
{
public:
    TST_Record& Text(const std::string& _text)
    {
        // Writes _text with the string writer the creators' records use, taking its length from
        // the std::string so that embedded zero bytes are written too.
        RPL_WriteString(m_out, _text.data(), (u32)_text.size());
        return *this;
    }
    TST_Record& U8(u8 _value)
    {
        m_out.WriteU8(_value);
        return *this;
    }
    TST_Record& F32(f32 _value)
    {
        m_out.WriteF32(_value);
        return *this;
    }
    // The bytes written so far. This lets a chained record convert straight into a test case's
    // std::string.
    operator std::string() const { return m_out.Bytes(); }

private:
    TST_MemoryOutput m_out;
};

// Generic node record: description file, then father path, then node name, in that order.
std::string Generic(const std::string& _file, const std::string& _father, const std::string& _name)
{
    return TST_Record().Text(_file).Text(_father).Text(_name);
}
std::string Terrain(const std::string& _father, const std::string& _name, const std::string& _set)
{
    // Terrain record: an empty leading text, then father path, node name and terrain set.
    return TST_Record().Text("").Text(_father).Text(_name).Text(_set);
}
std::string Player(const std::string& _file, const std::string& _name) { return TST_Record().Text(_file).Text(_name); }
std::string Game(const std::string& _first, const std::string& _second)
{
    return TST_Record().Text(_first).Text(_second);
}
std::string Torpedo(u8 _type, f32 _time, f32 _z, const std::string& _shooter, const std::string& _target)
{
    // Torpedo record: type, launch time, three floats of which only the last varies here, then
    // shooter path and target path.
    return TST_Record().U8(_type).F32(_time).F32(0.0f).F32(1.0f).F32(_z).Text(_shooter).Text(_target);
}
std::string Bullet(u8 _type, const std::string& _shooter, f32 _time)
{
    // Bullet record: type, then shooter path, then launch time after the path.
    return TST_Record().U8(_type).Text(_shooter).F32(_time);
}

// Non-finite values used to test the launch data checks.
constexpr f32 NOT_A_NUMBER = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 INFINITE = std::numeric_limits<f32>::infinity();
const std::string LONG_NAME = "abcdefghijklmno";  // one character over a node name
const std::string LONG_CLASS_NAME(63, 'a');       // one character over a class name

// Counts _node and every node below it, so any node a creator leaves in the tree changes the
// total.
u32 CountNodes(const NOD_Node* _node)
{
    u32 count = 1;
    for (s32 i = 0; i < _node->GetNumOfSons(); ++i)
        count += CountNodes(_node->GetSon(i));
    return count;
}

class NodCreatorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registers every creator class under test before any record is read.
        for (auto registration :
             {&NOD_Node::RegisterStreamCreator, &NOD_Generic::RegisterStreamCreator, &NOD_Player::RegisterStreamCreator,
              &NOD_Terrain::RegisterStreamCreator, &NOD_Game::RegisterStreamCreator,
              &NOD_Torpedo::RegisterStreamCreator, &NOD_Bullet::RegisterStreamCreator})
            registration();
        for (const auto& file : TOOL_PlayerFiles())
            m_dir.Write(file.first, file.second);
        // Writes the gun files that the projectile creators use; the helper is expected to report
        // 1.
        ASSERT_EQ(1u, TOOL_WriteGunFiles(m_dir.Path()));
        m_dir.Write("vfx/osd/pla_zaredodoviv.osd", TOOL_PlayerDescriptionText(TOOL_PlayerDescription()));
        // lamp.des lies inside vfx and outside.des beside it, so "../outside.des" names a real
        // file that a record still may not reach.
        m_dir.Write("vfx/lamp.des", "[Lamp]\n{\n}\n");
        m_dir.Write("outside.des", "[Lamp]\n{\n}\n");
        m_dir.Write("dat/script/client.sco", "function __StartUp() end");
        // A fog file without its density picture, for the "fog\\green" case.
        m_dir.Write("fog/green.fog", "x");
        TOOL_TerrainDirectory set;
        set.directory = "ground";
        for (const auto& file : TOOL_TerrainDirectoryFiles(set))
            m_dir.Write(file.first, file.second);
        // A fatal error while building the world becomes an ordinary test failure that shows its
        // caption and message.
        try {
            m_world.reset(new TST_SpawnWorld(m_dir));
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
        // "/target" gives the projectile records a node their paths can name.
        m_world->root->AddSon(NOD_Node::CreateNode("NOD_Generic", "target"));
        // Building the index here keeps its allocation out of the byte counts that ExpectRefused
        // compares.
        RTI_ClassDefinition::GetByIndex(0);  // the registry builds its index on first use
    }
    void TearDown() override { m_world.reset(); }

    // The creator for _className on _in: null, nothing made and nothing kept, no fatal error,
    // and one log line naming _why.
    void ExpectRefused(const char* _className, IO_InputStream& _in, const char* _why)
    {
        // Records the tree size, the memory in use and the log before the call. Afterwards the
        // first two must be unchanged and the log must have exactly one line more.
        const u32 nodes = CountNodes(m_world->root);
        OS_ResetPathCache();  // the cached folder listings are no part of what a creator keeps
        const u32 bytes = MEM_GetBytesInUse();
        const std::string log = TST_LogText(m_dir);
        try {
            // A refusing creator returns null. A fatal error is recorded as a failure instead of
            // ending the test.
            EXPECT_EQ(nullptr, TST_CreateFromRecord(_className, _in, 1));
        } catch (const OS_FatalError& error) {
            ADD_FAILURE() << error.Caption() << ": " << error.Message();
        }
        EXPECT_EQ(m_world->root, NOD_Node::GetRoot());
        EXPECT_EQ(nodes, CountNodes(m_world->root));
        OS_ResetPathCache();
        // Equal byte counts, taken after the same cache reset, mean the refused record left no
        // allocation behind.
        EXPECT_EQ(bytes, MEM_GetBytesInUse());
        // The classes without a creator of their own share the generic one.
        const bool own = RTI_GetClassFunction((u32)RTI_ClassDefinition::Find(_className)->GetIndex()) !=
                         RTI_GetClassFunction((u32)NOD_Node::GetStaticClassDefinition()->GetIndex());
        const std::string expected =
            (own ? _className : "NOD_Replicator") + std::string("::CreateFromStream() refused: ") + _why + "\n";
        // The log must be the old text plus exactly this one line.
        EXPECT_EQ(log + expected, TST_LogText(m_dir));
    }
    void ExpectRefused(const char* _className, const std::string& _bytes, const char* _why)
    {
        // Wraps the bytes in a memory stream and runs the same checks.
        TST_MemoryInput in(_bytes);
        ExpectRefused(_className, in, _why);
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_SpawnWorld> m_world;
};

TEST_F(NodCreatorsTest, RefusedRecordsMakeNothing)
{
    // Each case gives a class, the record bytes, and the reason expected in the log line. Types
    // just past the accepted ones are refused: torpedo type 2 and bullet type 7, while the
    // accepted records use types 1 and 6.
    const struct
    {
        const char* className;
        std::string bytes;
        const char* why;
    } cases[] = {
        // Node names and path elements: empty, ".", "..", separators, over-long, five deep.
        {"NOD_Generic", Generic("", "/", ""), "node name"},
        {"NOD_Generic", Generic("", "/", "."), "node name"},
        {"NOD_Generic", Generic("", "/", ".."), "node name"},
        {"NOD_Generic", Generic("", "/", "camera/x"), "node name"},
        {"NOD_Generic", Generic("", "/", "camera\\x"), "node name"},
        {"NOD_Generic", Generic("", "/", LONG_NAME), "node name"},
        {"NOD_Generic", Generic("", "/", std::string("a\0b", 3)), "node name"},
        {"NOD_Generic", Generic("", "", "x"), "father path"},
        {"NOD_Generic", Generic("", "camera", "x"), "father path"},
        {"NOD_Generic", Generic("", "/camera/.", "x"), "father path"},
        {"NOD_Generic", Generic("", "/camera/..", "x"), "father path"},
        {"NOD_Generic", Generic("", "//camera", "x"), "father path"},
        {"NOD_Generic", Generic("", "/camera/", "x"), "father path"},
        {"NOD_Generic", Generic("", "/" + LONG_NAME, "x"), "father path"},
        {"NOD_Generic", Generic("", "/a/b/c/d/e", "x"), "father path"},
        // Description files the receiver lacks or that leave "vfx\".
        {"NOD_Generic", Generic("none.des", "/", "x"), "description file"},
        {"NOD_Generic", Generic("../outside.des", "/", "x"), "description file"},
        {"NOD_Generic", Generic("osd/../lamp.des", "/", "x"), "description file"},
        {"NOD_Generic", Generic("/lamp.des", "/", "x"), "description file"},
        {"NOD_Generic", Generic("c:lamp.des", "/", "x"), "description file"},
        {"NOD_Generic", Generic("osd", "/", "x"), "description file"},  // a folder
        {"NOD_Generic", Generic(std::string("lamp.des\0x", 10), "/", "x"), "description file"},
        // Terrain sets the receiver lacks or that leave the working folder.
        {"NOD_Terrain", Terrain("/", "ground", ""), "terrain set"},
        {"NOD_Terrain", Terrain("/", "ground", "none"), "terrain set"},
        {"NOD_Terrain", Terrain("/", "ground", "../ground"), "terrain set"},
        {"NOD_Terrain", Terrain("/", "ground", "/ground"), "terrain set"},
        {"NOD_Terrain", Terrain("/", "ground", "vfx"), "terrain set"},
        {"NOD_Terrain", Terrain("/", ".", "ground"), "node name"},
        {"NOD_Player", Player("osd/none.osd", "rplayer"), "description file"},
        {"NOD_Player", Player("../vfx/osd/pla_zaredodoviv.osd", "rplayer"), "description file"},
        {"NOD_Player", Player("osd/pla_zaredodoviv.osd", ""), "node name"},
        {"NOD_Player", Player("osd/pla_zaredodoviv.osd", ".."), "node name"},
        {"NOD_Player", Player("osd/pla_zaredodoviv.osd", "r/player"), "node name"},
        {"NOD_Player", Player("osd/pla_zaredodoviv.osd", LONG_NAME), "node name"},
        // The game's names; a fog the receiver lacks; a tree that is there.
        {"NOD_Game", Game(LONG_CLASS_NAME, ""), "replication name"},
        {"NOD_Game", Game("", LONG_CLASS_NAME), "replication name"},
        {"NOD_Game", Game(std::string("a\0b", 3), ""), "replication name"},
        {"NOD_Game", Game("", "fog\\green"), "fog"},  // its density picture is missing
        {"NOD_Game", Game("", "fog\\none"), "fog"},
        {"NOD_Game", Game("", "..\\fog\\green"), "fog"},
        {"NOD_Game", Game("arena", ""), "a root exists"},
        // Projectile types out of range, non-finite launch data, bad paths.
        {"NOD_Torpedo", Torpedo(2, 1.0f, 0.0f, "", ""), "torpedo type"},
        {"NOD_Torpedo", Torpedo(255, 1.0f, 0.0f, "", ""), "torpedo type"},
        {"NOD_Torpedo", Torpedo(0, NOT_A_NUMBER, 0.0f, "", ""), "launch data"},
        {"NOD_Torpedo", Torpedo(0, INFINITE, 0.0f, "", ""), "launch data"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, -INFINITE, "", ""), "launch data"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, NOT_A_NUMBER, "", ""), "launch data"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, 0.0f, "/..", ""), "path"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, 0.0f, "target", ""), "path"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, 0.0f, "", "/a/b/c/d/e"), "path"},
        {"NOD_Torpedo", Torpedo(0, 1.0f, 0.0f, "", "/" + LONG_NAME), "path"},
        {"NOD_Bullet", Bullet(7, "", 1.0f), "bullet type"},
        {"NOD_Bullet", Bullet(255, "", 1.0f), "bullet type"},
        {"NOD_Bullet", Bullet(0, "", NOT_A_NUMBER), "launch time"},
        {"NOD_Bullet", Bullet(0, "", -INFINITE), "launch time"},
        {"NOD_Bullet", Bullet(0, "/.", 1.0f), "path"},
        {"NOD_Bullet", Bullet(0, "/a/b/c/d/e", 1.0f), "path"},
        // A count far beyond the record.
        {"NOD_Player", std::string("\xF0\xFF\xFF\xFF\xFF", 5), "record cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.why);
        // Every case must leave the tree, the memory in use and the log as ExpectRefused demands.
        ExpectRefused(c.className, c.bytes, c.why);
    }
}

// Each creator checks the stream after its record: one byte short anywhere, or a stream that
// failed, and nothing is made; the whole record from a sound stream makes the node.
TEST_F(NodCreatorsTest, RecordsCutShortOrFromAFailingStreamMakeNothing)
{
    // Complete records that each creator accepts. Each is also tried cut short at every shorter
    // length.
    const struct
    {
        const char* className;
        std::string bytes;
    } records[] = {
        {"NOD_Node", Generic("lamp.des", "/camera", "lamp")},
        {"NOD_Terrain", Terrain("/", "ground", "ground")},
        {"NOD_Player", Player("osd/pla_zaredodoviv.osd", "rplayer")},
        {"NOD_Game", Game("arena", "")},
        {"NOD_Torpedo", Torpedo(1, 1.0f, 2.0f, "/target", "/target")},
        {"NOD_Bullet", Bullet(6, "/target", 1.0f)},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.className);
        // cut runs from 0 to size - 1, so every prefix, the empty one included, is shorter than
        // the whole record.
        for (size_t cut = 0; cut < r.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            ExpectRefused(r.className, r.bytes.substr(0, cut), "record cut short");
        }
        TST_MemoryInput failing(r.bytes);
        // The complete record behind a stream set to fail still counts as cut short.
        failing.SetError(5);
        ExpectRefused(r.className, failing, "record cut short");
        TST_MemoryInput in(r.bytes);
        // The world already has a root, so a complete game record is refused with "a root exists"
        // instead of making a node.
        if (std::string(r.className) == "NOD_Game")
            ExpectRefused(r.className, in, "a root exists");
        else {
            try {
                // The other classes make their node from the whole record read from a stream that
                // has not failed.
                EXPECT_NE(nullptr, TST_CreateFromRecord(r.className, in));
            } catch (const OS_FatalError& error) {
                ADD_FAILURE() << error.Caption() << ": " << error.Message();
            }
        }
    }
}
}  // namespace
