// The animation set's load behind the program's stop (LoadSet): the mesh from the run's mesh
// table, the skin and the animations, every check of the set file, and what a failed load
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "brisel_cache.h"
#include "des_tree.h"
#include "display_fixture.h"
#include "mem_alloc.h"
#include "sim_name.h"
#include "tools_des_image.h"
#include "vca_animdata.h"
#include "vca_cache.h"
#include "vca_skin.h"
#include "vec_mesh.h"

namespace
{

class VcaCacheTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        SITO_DISPLAY = Open();
        m_cache = new Brisel_Cache();
        Brisel_TheCache = m_cache;
        TST_WriteAnimationFixture(m_dir, m_fixture);
    }
    void TearDown() override
    {
        delete m_cache;
        Brisel_TheCache = nullptr;
        SITO_DISPLAY = nullptr;
        DisplayTest::TearDown();
    }
    void WriteSet(const TOOL_AnimationSet& _set) const
    {
        m_dir.Write("dat/animation/bad.des", "[Other]\n{\n    A = 1\n}\n" + TOOL_AnimationSetText(_set));
    }

    TST_TempDir m_dir;
    Brisel_Cache* m_cache = nullptr;
    TOOL_AnimationFixture m_fixture = TOOL_MakeAnimationFixture();
};

TEST_F(VcaCacheTest, ASetHoldsItsMeshSkinAndNamedAnimations)
{
    VCA_Cache* set = new VCA_Cache();
    ASSERT_NE(nullptr, set->skin);
    EXPECT_EQ(1u, set->LoadSet("dat\\animation\\walker.des"));
    EXPECT_STREQ("animation\\walker.msh", set->path);
    CON_Cache<VEC_Mesh>* meshes = m_cache->GetMeshCache();
    ASSERT_NE(0, set->meshHandle);
    EXPECT_EQ(meshes->Get(set->meshHandle), set->skin->GetMesh());
    EXPECT_EQ(8, set->skin->vertexCount);
    ASSERT_EQ(2, set->NumOfAnimation);
    EXPECT_STREQ("Walk", set->names[0].GetName());
    EXPECT_STREQ("Wave", set->names[1].GetName());
    EXPECT_EQ(3, set->animations[0].count);
    EXPECT_NE(nullptr, set->animations[1].GetTrack(2));
    EXPECT_EQ(1, set->FindAnimation("WAVE"));
    EXPECT_EQ(0, set->FindAnimation("walk"));
    EXPECT_EQ(-1, set->FindAnimation("Jump"));

    // In the table as if it had loaded there; the last release gives the mesh back.
    CON_Cache<VCA_Cache>* sets = m_cache->GetAnimationCache();
    const s32 handle = sets->Insert("walker.des", set);
    EXPECT_EQ(handle, sets->Allocate("WALKER.des", 1));
    sets->Release(handle);
    EXPECT_EQ(1, meshes->GetCount());
    sets->Release(handle);
    EXPECT_EQ(0, sets->GetCount());
    EXPECT_EQ(0, meshes->GetCount());
}

TEST_F(VcaCacheTest, EveryLoadCheckStopsAndLeavesNothingBehind)
{
    struct Case
    {
        TOOL_AnimationSet set;
        std::string caption;
        std::string message;
    };
    std::vector<Case> cases;
    auto add = [&](auto _change, const std::string& _caption, const std::string& _message) {
        TOOL_AnimationSet set = m_fixture.set;
        _change(set);
        cases.push_back({set, _caption, _message});
    };
    const std::string file = "dat\\animation\\bad.des";
    add([](TOOL_AnimationSet& _s) { _s.omitSection = "TotalAnimation"; }, "DES FILE ERROR",
        "(VCA_Cache::Load()): Get [\"TotalAnimation\"] in file \"" + file + "\" failed");
    add([](TOOL_AnimationSet& _s) { _s.omitSection = "Animation1"; }, "DES FILE ERROR",
        "(NOD_Character::ParseIniFile()): Get [\"Animation1\"] in file \"" + file + "\" failed");
    add([](TOOL_AnimationSet& _s) { _s.numOfAnimation = 3; }, "DES FILE ERROR",
        "(NOD_Character::ParseIniFile()): Get [\"Animation2\"] in file \"" + file + "\" failed");
    // A count far beyond any character is refused before the sections are even counted.
    add([](TOOL_AnimationSet& _s) { _s.numOfAnimation = 2147483647; }, "DesFile Error",
        "data \"NumOfAnimation\" in file \"" + file + "\" is 2147483647, more than the 65536 it may be");
    add([](TOOL_AnimationSet& _s) { _s.numOfAnimation = -3; }, "DesFile Error",
        "data \"NumOfAnimation\" in file \"" + file + "\" is -3, below 0");
    add([](TOOL_AnimationSet& _s) { _s.animations[1].name = "FifteenLetters!"; }, "SIM_Name::SetName() : name too long",
        "FifteenLetters!");
    add([](TOOL_AnimationSet& _s) { _s.mesh = std::string(246, 'm'); }, "VCA_Cache::LoadSet()",
        "\"animation\\" + std::string(246, 'm') + "\" is longer than 255 characters in file \"" + file + "\"");
    add([](TOOL_AnimationSet& _s) { _s.mesh = "nothere.msh"; }, "CON_Cache::Allocate() file not found",
        "vfx\\msh\\nothere.msh");
    add([](TOOL_AnimationSet& _s) { _s.animations[0].file = "nothere.des"; }, "DES_File::Open() file not found",
        "animation\\nothere.des");
    add([](TOOL_AnimationSet& _s) { _s.mistypedKey = "NumOfAnimation"; }, "DesFile Error",
        "data \"NumOfAnimation\" in file \"" + file + "\" has wrong type");
    // An animation of more bones than the skeleton.
    TOOL_AnimData big = m_fixture.walk;
    big.bones.push_back(big.bones[0]);
    m_dir.Write("animation/big.des", TOOL_AnimDataText(big));
    add([](TOOL_AnimationSet& _s) { _s.animations[1].file = "big.des"; }, "VCA_AnimData::Load()",
        "animation file \"animation\\big.des\" has 4 bones, its skeleton \"animation\\walker.msh\" 3");

    for (const Case& c : cases) {
        WriteSet(c.set);
        VCA_Cache* set = new VCA_Cache();
        bool thrown = false;
        try {
            set->LoadSet(file.c_str());
        } catch (const OS_FatalError& _error) {
            thrown = true;
            EXPECT_EQ(c.caption, _error.Caption());
            EXPECT_EQ(c.message, _error.Message());
        }
        EXPECT_TRUE(thrown) << c.message;
        delete set;
        EXPECT_EQ(0, m_cache->GetMeshCache()->GetCount()) << c.message;
    }
}

// The animations of a set cost what their own files hold: as each one is read, what the
// animations read so far hold is checked against the set's budget, so that sections naming
// one large animation file stop at the one that passes it, named with its key, its file and
// the bytes.
TEST_F(VcaCacheTest, TheAnimationsOfASetHoldAtMostTheirBudget)
{
    // The walk, each of its three bones sampled 8,000 times: a few hundred kilobytes of tracks
    // in a few large blocks. It is read from its pre-parsed image, as the engine reads a file
    // that has one, so that the test reads it a dozen times within seconds.
    TOOL_AnimData longWalk = m_fixture.walk;
    for (TOOL_AnimBone& bone : longWalk.bones) {
        const std::vector<TOOL_BoneSample> samples = bone.samples;
        bone.samples.clear();
        for (s32 k = 0; k < 8000; ++k) {
            bone.samples.push_back(samples[(size_t)k % samples.size()]);
            bone.samples.back().time = 0.01f * (f32)k;
        }
    }
    const std::string text = TOOL_AnimDataText(longWalk);
    DES_Tree* tree = DES_Text_ParseBuffer((const u8*)text.data(), (u32)text.size());
    ASSERT_NE(nullptr, tree);
    ASSERT_EQ(1u, TOOL_WriteDesImage(tree, (m_dir.Path() + "/animation/long~.des").c_str()));
    DES_Tree_Free(tree);
    u32 animationBytes = 0;
    {
        const u32 before = MEM_GetBytesInUse();
        VCA_AnimData one;
        one.Load("animation\\long.des", "animation\\walker.msh");
        animationBytes = MEM_GetBytesInUse() - before;
    }
    const u32 budget = VCA_Cache::MAX_ANIMATION_BYTES;
    // The last animation read is the first whose reading passes the budget.
    const s32 last = (s32)(budget / animationBytes);
    TOOL_AnimationSet set = m_fixture.set;
    set.animations.clear();
    for (s32 i = 0; i < last + 8; ++i)
        set.animations.push_back({"A" + std::to_string(i), "long.des"});
    WriteSet(set);
    const std::string file = "dat\\animation\\bad.des";
    const std::string refused =
        "section \"Animation" + std::to_string(last) + "\" in file \"" + file + "\" brings the animation set to ";

    VCA_Cache* loaded = new VCA_Cache();
    const u32 before = MEM_GetBytesInUse();
    MEM_ResetPeakBytesInUse();
    bool thrown = false;
    try {
        loaded->LoadSet(file.c_str());
    } catch (const OS_FatalError& _error) {
        thrown = true;
        EXPECT_STREQ("VCA_Cache::LoadSet()", _error.Caption());
        const std::string message = _error.Message();
        ASSERT_EQ(0u, message.rfind(refused, 0)) << message;
        const u64 taken = std::stoull(message.substr(refused.size()));
        EXPECT_GT(taken, budget);
        EXPECT_LE(taken, budget + animationBytes);
        EXPECT_EQ(refused + std::to_string(taken) + " bytes, more than the " + std::to_string(budget) + " allowed",
                  message);
    }
    EXPECT_TRUE(thrown);
    // One animation past the budget at most, besides the records and the files being read.
    EXPECT_LE(MEM_GetPeakBytesInUse() - before, budget + 2 * animationBytes + (1u << 20));
    delete loaded;
}

}  // namespace
