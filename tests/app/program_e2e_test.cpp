// The real program end to end: "quorvex -window", headless, in a directory the sample-scene
// generator writes with the whole 90-second scene or its first 10 seconds, driven by key scripts
// through the intro, the menu pages, runs, the results page and the outro.
//
// Each start plays the twelve seconds of intro, so these tests take a while (the whole scene's
// run the longest, some minutes under the sanitizers); each keeps well within the test timeout.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brisel_scene.h"
#include "des_weapons.h"
#include "dsp_texturecache.h"
#include "nod_particleemitter.h"
#include "os_path.h"
#include "os_string.h"
#include "os_types.h"
#include "program_keys.h"
#include "rti_class.h"
#include "sample_run_figures.h"
#include "snd_sounddevice.h"
#include "test_dir.h"
#include "tools_spawner.h"
#include "tst_datagen.h"

#ifdef QV_KEY_SCRIPT

namespace
{

// The bodies the engine makes from what the scene places: a class (or a class derived from it)
// and the class of the bodies it launches, fires or bursts into.
const std::pair<const char*, const char*> MADE_BY[] = {
    {"NOD_Gun", "NOD_Bullet"},
    {"NOD_NPC_Gun", "NOD_Bullet"},
    {"NOD_TorpedoLauncher", "NOD_Torpedo"},
    {"NOD_BuzzerLauncher", "NOD_Buzzer"},
    {"NOD_Vessel", "NOD_Shrapnel"},
};
// The spawner's prototypes that bodies of the scene make as they hit, burn or die: a class (or a
// class derived from it) and the file of what it makes, an emitter or debris whose file names
// the children it bursts into.
const std::pair<const char*, const char*> SPAWNED_BY[] = {
    {"NOD_Bullet", TOOL_SpawnerEmitterFile(0)},      // the flash of an object hit
    {"NOD_Bullet", TOOL_SpawnerEmitterFile(2)},      // the sand of a ground hit
    {"NOD_Shrapnel", TOOL_SpawnerEmitterFile(3)},    // its smoke
    {"NOD_Vessel", TOOL_SpawnerDebrisFile(0)},       // its death
    {"NOD_Turret_Base", TOOL_SpawnerDebrisFile(0)},  // its end
    {"NOD_Torpedo", TOOL_SpawnerDebrisFile(0)},      // its blast
    {"NOD_Buzzer", TOOL_SpawnerDebrisFile(0)},       // its blast
    {"NOD_Mine", TOOL_SpawnerDebrisFile(0)},         // its blast
};
// Classes the renderer files that draw nothing themselves: the flare keeps its planes as read and
// the cone holds no mesh.
const char* const FILED_BUT_DRAWING_NOTHING[] = {"NOD_Flare", "NOD_Cone"};

// The registered name of a class the data names without regard to case; empty when none is.
std::string ClassName(const std::string& _name)
{
    const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(_name.c_str());
    return definition != nullptr ? definition->GetName() : std::string();
}

// Whether the class or one it derives from is _base.
bool DerivesFrom(const std::string& _class, const char* _base)
{
    for (const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(_class.c_str()); definition != nullptr;
         definition = definition->GetBaseDefinition())
        if (OS_StrICmp(definition->GetName(), _base) == 0)
            return true;
    return false;
}

// Whether bodies of the class draw: the renderer files them (a render bucket) and their Render
// draws, or they emit particles, which the particle pass draws. A class that cannot be made
// outside a run (its body builds meshes on the display) is taken to draw.
bool Draws(const std::string& _class)
{
    for (const char* name : FILED_BUT_DRAWING_NOTHING)
        if (_class == name)
            return false;
    const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(_class.c_str());
    if (definition == nullptr)
        return false;
    std::unique_ptr<RTI_Class> instance;
    try {
        instance.reset(definition->CreateInstance());
    } catch (const OS_FatalError&) {
        return true;
    }
    if (dynamic_cast<NOD_ParticleEmitter*>(instance.get()) != nullptr)
        return true;
    const Brisel_Renderable* body = dynamic_cast<Brisel_Renderable*>(instance.get());
    return body != nullptr && body->renderBucket >= 0 && body->renderBucket < BRISEL_BUCKET_COUNT;
}

class ProgramEndToEndTest : public testing::Test
{
protected:
    // Writes the sample scene of that length into the test's directory.
    void Generate(const TST_RunFigures& _figures)
    {
        m_figures = &_figures;
        ASSERT_EQ(0, TST_WriteSample(m_dir.Path(), std::string("--scene-seconds ") + _figures.seconds))
            << m_dir.Read("datagen.txt");
    }

    void SetUp() override { Generate(TST_SHORT_RUN); }

    // Runs the program with the key script. A run that has not ended one second of frames past
    // the scene's frames is stopped by the program (its frame limit) and fails the test with the
    // frames it reached. A program that is still running after _seconds is stopped and reads as
    // exit code -1000: only a program hung outside a run takes that long, as a start takes half
    // a minute and the whole scene's run a quarter of an hour on a busy machine; the test's own
    // timeout is five minutes longer, for the test's work around the program.
    int RunProgram(const std::string& _keys, int _seconds = QV_LONG_TEST_TIMEOUT - 300)
    {
        m_dir.Write("keys.txt", _keys);
        const s32 sceneFrames = m_figures->FrameCount();
        const std::string command = "QV_KEY_SCRIPT='" + m_dir.Path() +
                                    "/keys.txt' QV_FRAME_LIMIT=" + std::to_string(TST_FrameLimit(sceneFrames)) +
                                    " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL " +
                                    std::to_string(_seconds) + " '" + QV_PROGRAM +
                                    "' -window > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        const std::string errors = m_dir.Read("stderr.txt");
        const std::string stopped = "the run has not ended after ";
        const size_t at = errors.find(stopped);
        if (at != std::string::npos)
            ADD_FAILURE() << TST_NotEnded(std::atoi(errors.c_str() + at + stopped.size()), sceneFrames);
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 137)
            return -1000;
        return WEXITSTATUS(status);
    }

    std::vector<std::string> Lines(const std::string& _name) const
    {
        std::vector<std::string> lines;
        std::istringstream text(m_dir.Read(_name));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // What every results file holds: the frame of texts around the figures, the run's
    // settings, the pinned figures and the format of those that depend on the machine's speed.
    // _warning is the line between the empty lines after the dashes, or empty.
    void ExpectResults(const std::string& _warning, const char* _pixelShader, const char* _texture)
    {
        SCOPED_TRACE(m_dir.Read("quorvex.txt"));
        const std::string text = m_dir.Read("quorvex.txt");
        ASSERT_FALSE(text.empty());
        EXPECT_EQ('\n', text.back());
        std::vector<std::string> lines = Lines("quorvex.txt");
        ASSERT_EQ(_warning.empty() ? 24u : 25u, lines.size());
        EXPECT_NE("", lines[0]);  // the banner
        EXPECT_EQ(std::string(60, '-'), lines[1]);
        EXPECT_EQ("", lines[2]);
        u32 at = 3;
        if (!_warning.empty()) {
            EXPECT_EQ(_warning, lines[at++]);
        }
        EXPECT_EQ("", lines[at++]);
        EXPECT_EQ("RESOLUTION : 640x480x16", lines[at++]);
        EXPECT_EQ("FSAA       : NONE", lines[at++]);
        EXPECT_EQ(std::string("PIXELSHADER: ") + _pixelShader, lines[at++]);
        EXPECT_EQ(std::string("TEXTURE    : ") + _texture, lines[at++]);
        // "%.2f" and a blank before the end of the line.
        EXPECT_TRUE(std::regex_match(lines[at++], std::regex("SECONDS    : [0-9]+\\.[0-9]{2} "))) << lines[at - 1];
        const std::regex counter(" : -?[0-9]+");
        const std::regex fps(" : [0-9]+\\.[0-9]");
        const char* const machineCounters[] = {"MIN POLY/S", "MAX POLY/S"};
        const char* const machineRates[] = {"MIN FPS   ", "MAX FPS   ", "AVG FPS   "};
        if (_warning.empty() || _warning.find("USER BREAK") != std::string::npos) {
            EXPECT_EQ(m_figures->frames, lines[at++]);
            EXPECT_EQ(m_figures->polygons, lines[at++]);
            // The scene must stay light enough for a software renderer: whatever it is pinned
            // to, it averages at most 30,000 polygons a frame.
            const s64 frames = std::stoll(lines[at - 2].substr(13)), polygons = std::stoll(lines[at - 1].substr(13));
            EXPECT_LE(polygons, frames * 30000) << lines[at - 1];
            EXPECT_EQ(m_figures->minPolygons, lines[at++]);
            EXPECT_EQ(m_figures->maxPolygons, lines[at++]);
        } else {
            for (const char* name : {"NUM FRAMES", "NUM POLYS ", "MIN POLY/F", "MAX POLY/F"}) {
                EXPECT_EQ(name, lines[at].substr(0, 10));
                EXPECT_TRUE(std::regex_match(lines[at].substr(10), counter)) << lines[at];
                ++at;
            }
        }
        for (const char* name : machineCounters) {
            EXPECT_EQ(name, lines[at].substr(0, 10));
            EXPECT_TRUE(std::regex_match(lines[at].substr(10), counter)) << lines[at];
            ++at;
        }
        for (const char* name : machineRates) {
            EXPECT_EQ(name, lines[at].substr(0, 10));
            EXPECT_TRUE(std::regex_match(lines[at].substr(10), fps)) << lines[at];
            ++at;
        }
        EXPECT_EQ("", lines[at++]);
        EXPECT_EQ("Thank you for using Quorvex.", lines[at++]);
        EXPECT_EQ("", lines[at++]);
        EXPECT_NE("", lines[at++]);  // the program's web page
        EXPECT_EQ("", lines[at++]);
        EXPECT_NE("", lines[at++]);  // the product family's web page
    }

    // A run that ended normally leaves neither script errors nor a fatal error in the log
    // (which a program that logs nothing does not write at all), every texture the scene
    // names has a file, and every sound it plays decodes: the texture cache names each texture
    // without a usable file there, and the sound device each sound it cannot decode, and the
    // run goes on without them.
    void ExpectCleanLog() const
    {
        const std::string log = m_dir.Read("log.txt");
        EXPECT_EQ(std::string::npos, log.find("[SCRIPTERROR]")) << log;
        EXPECT_EQ(std::string::npos, log.find("[TERMINATION]")) << log;
        EXPECT_EQ(std::string::npos, log.find("key script")) << log;  // every key script line is good
        const std::string missing = DSP_NO_TEXTURE_FILE;
        for (const std::string& line : TST_LinesStarting(log, {missing})) {
            const size_t end = line.find('"', missing.size());
            ADD_FAILURE() << "texture " << line.substr(missing.size(), end - missing.size())
                          << " has no usable file: " << line;
        }
        const std::string undecodable = SND_UNDECODABLE_SOUND;
        for (const std::string& line : TST_LinesStarting(log, {undecodable})) {
            const size_t end = line.find('"', undecodable.size());
            ADD_FAILURE() << "sound " << line.substr(undecodable.size(), end - undecodable.size())
                          << " cannot be decoded: " << line;
        }
    }

    // The probes' and the story's lines, once each for each run of the start.
    void ExpectEffects(size_t _runs) const
    {
        const std::vector<std::string> lines = TST_LinesStarting(m_dir.Read("log.txt"), TST_PROBE_PREFIXES);
        std::vector<std::string> expected;
        for (size_t run = 0; run < _runs; ++run)
            expected.insert(expected.end(), m_figures->probes.begin(), m_figures->probes.end());
        EXPECT_EQ(expected, lines) << m_dir.Read("log.txt");
    }

    // The director's shot lines, once each for each run of the start: every shot of its table
    // started with its bodies there, in order; none fell back to the player (a fall back writes
    // a line of its own, "shot: <second> falls back from <subject> to <body>").
    void ExpectShots(size_t _runs) const
    {
        const std::vector<std::string> lines = TST_LinesStarting(m_dir.Read("log.txt"), TST_SHOT_PREFIXES);
        std::vector<std::string> expected;
        for (size_t run = 0; run < _runs; ++run)
            expected.insert(expected.end(), m_figures->shots.begin(), m_figures->shots.end());
        EXPECT_EQ(expected, lines) << m_dir.Read("log.txt");
        for (const std::string& line : lines)
            EXPECT_EQ(std::string::npos, line.find("falls back")) << line;
    }

    // The renderer logs the camera once per second of scene time ("[LOG] camera: <second>
    // <position> <direction>"): between any two samples two seconds apart the camera moved at
    // least one unit or turned at least five degrees, over the whole of a single run.
    void ExpectTheCameraNeverRests(s32 _seconds) const
    {
        std::map<s32, std::array<f64, 6>> samples;
        for (const std::string& line : Lines("log.txt")) {
            s32 second = 0;
            std::array<f64, 6> v{};
            if (std::sscanf(line.c_str(), "[LOG] camera: %d %lf %lf %lf %lf %lf %lf", &second, &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5]) == 7)
                samples[second] = v;
        }
        ASSERT_GE(samples.size(), (size_t)_seconds);
        for (s32 second = 0; second + 2 < _seconds; ++second) {
            ASSERT_TRUE(samples.count(second) && samples.count(second + 2)) << second;
            const std::array<f64, 6>& a = samples[second];
            const std::array<f64, 6>& b = samples[second + 2];
            const f64 moved = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                        (b[2] - a[2]) * (b[2] - a[2]));
            const f64 lengths =
                std::sqrt(a[3] * a[3] + a[4] * a[4] + a[5] * a[5]) * std::sqrt(b[3] * b[3] + b[4] * b[4] + b[5] * b[5]);
            const f64 cosine = lengths > 0.0 ? (a[3] * b[3] + a[4] * b[4] + a[5] * b[5]) / lengths : 1.0;
            const f64 turned = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / 3.14159265358979;
            EXPECT_TRUE(moved >= 1.0 || turned >= 5.0)
                << "seconds " << second << " to " << second + 2 << ": moved " << moved << ", turned " << turned;
        }
    }

    // The file a data path of the scene names (below "vfx/") in the form the renderer counts
    // particle descriptions under.
    static std::string DataPath(const std::string& _path)
    {
        char path[Brisel_ParticleLook::FILE_BYTES];
        EXPECT_EQ(1u, OS_NormalisePath(("vfx/" + _path).c_str(), path, sizeof(path), 1)) << _path;
        return path;
    }

    // What the generated scene's data makes: node classes, and the description files it reads
    // (as DataPath gives them).
    struct SceneData
    {
        std::set<std::string> classes;
        std::set<std::string> files;
    };

    // The classes its script creates (a quoted class name) or adds as the player's weapons, the
    // sons that the description files it names place ("NameCLA"), following the files those
    // name in turn, the bodies these launch, fire or burst into (MADE_BY) and the spawner's
    // prototypes those make (SPAWNED_BY), following their files in turn.
    SceneData WhatTheSceneMakes() const
    {
        const std::string script = m_dir.Read("map/kovra1/script/quorvex.sco");
        std::set<std::string> placed;
        std::vector<std::string> files;
        const std::regex quotedClass(R"re(['"]([Nn][Oo][Dd]_\w+)['"])re");
        for (std::sregex_iterator at(script.begin(), script.end(), quotedClass), end; at != end; ++at)
            placed.insert(ClassName((*at)[1]));
        const std::regex quotedFile(R"re(['"]([^'"\n]+\.osd)['"])re");
        for (std::sregex_iterator at(script.begin(), script.end(), quotedFile), end; at != end; ++at)
            files.push_back((*at)[1]);
        // The player's weapons: the names in the script's PlayerWeapons table.
        std::smatch weapons;
        if (!std::regex_search(script, weapons, std::regex(R"re(PlayerWeapons = \{([^}]*)\})re"))) {
            ADD_FAILURE() << "the script names no PlayerWeapons";
            return {};
        }
        const std::string names = weapons[1];
        const std::regex quotedWord(R"re(['"](\w+)['"])re");
        for (std::sregex_iterator at(names.begin(), names.end(), quotedWord), end; at != end; ++at)
            for (const DES_Weapon& weapon : DES_WEAPONS)
                if (OS_StrICmp(weapon.name, (*at)[1].str().c_str()) == 0) {
                    placed.insert(weapon.className);
                    files.push_back(weapon.file);
                }
        const std::regex son(R"re(NameCLA\s*=\s*"([^"]+)")re");
        std::set<std::string> read;
        while (!files.empty()) {
            while (!files.empty()) {
                const std::string file = DataPath(files.back());
                files.pop_back();
                if (!read.insert(file).second)
                    continue;
                const std::string text = m_dir.Read(file);
                EXPECT_NE("", text) << file;
                for (std::sregex_iterator at(text.begin(), text.end(), son), end; at != end; ++at)
                    placed.insert(ClassName((*at)[1]));
                for (std::sregex_iterator at(text.begin(), text.end(), quotedFile), end; at != end; ++at)
                    files.push_back((*at)[1]);
            }
            for (const std::string& name : std::set<std::string>(placed))
                for (const auto& [maker, made] : MADE_BY)
                    if (DerivesFrom(name, maker))
                        placed.insert(made);
            for (const std::string& name : placed)
                for (const auto& [maker, file] : SPAWNED_BY)
                    if (DerivesFrom(name, maker) && read.count(DataPath(file)) == 0)
                        files.push_back(file);
        }
        placed.erase("");
        return {placed, read};
    }

    // The node classes the scene makes that draw.
    std::set<std::string> ClassesTheSceneDraws() const
    {
        std::set<std::string> drawing;
        for (const std::string& name : WhatTheSceneMakes().classes)
            if (Draws(name))
                drawing.insert(name);
        return drawing;
    }

    // The particle descriptions the scene makes emitters of: the files it reads that hold an
    // emitter's section.
    std::set<std::string> EmitterFilesTheSceneDraws() const
    {
        std::set<std::string> emitters;
        for (const std::string& file : WhatTheSceneMakes().files)
            if (m_dir.Read(file).find("[ParticleEmitter]") != std::string::npos)
                emitters.insert(file);
        return emitters;
    }

    // Each of _expected counts above 0 in the last of the log's lines that starts with _prefix
    // ("<name> <count> ...").
    static void ExpectEachDrawnInView(const std::vector<std::string>& _log, const std::string& _prefix,
                                      const std::set<std::string>& _expected)
    {
        std::string drawn;
        for (const std::string& line : _log)
            if (line.compare(0, _prefix.size(), _prefix) == 0)
                drawn = line;
        ASSERT_NE("", drawn) << "no line " << _prefix;
        std::map<std::string, u64> counts;
        std::istringstream words(drawn.substr(_prefix.size()));
        std::string name;
        u64 count = 0;
        while (words >> name >> count)
            counts[name] = count;
        for (const std::string& expected : _expected)
            EXPECT_LT(0u, counts[expected]) << expected << " never drawn in view: " << drawn;
    }

    // The run's "[LOG] drawn:" line counts every class that the scene's data makes and that
    // draws, and its "[LOG] drawn emitters:" line every particle description the scene makes
    // emitters of, by its file: each was drawn in the camera's view in some frame, so that an
    // effect moved out of every shot fails by its file while other emitters stay in view. The
    // log is read first: the classes that need a run to be made log their refusal here, and
    // this process's first line starts "log.txt" anew.
    void ExpectEveryClassAndEmitterDrawn() const
    {
        const std::vector<std::string> log = Lines("log.txt");
        const std::set<std::string> classes = ClassesTheSceneDraws();
        // Vessels, vehicles, turrets, the player's guns, shots, glows, the ground and what grows
        // and drifts over it at least.
        EXPECT_LE(20u, classes.size());
        EXPECT_TRUE(std::any_of(classes.begin(), classes.end(),
                                [](const std::string& _name) { return DerivesFrom(_name, "NOD_Gun"); }));
        ExpectEachDrawnInView(log, "[LOG] drawn:", classes);
        const std::set<std::string> emitters = EmitterFilesTheSceneDraws();
        // The drone's bubbles, the column, the explosions' flash and smoke, the ground hits' sand
        // and the shrapnel's smoke at least.
        EXPECT_LE(6u, emitters.size());
        ExpectEachDrawnInView(log, "[LOG] drawn emitters:", emitters);
    }

    TST_TempDir m_dir;
    const TST_RunFigures* m_figures = nullptr;
};

// The whole scene once: its figures, its probes, every shot on its subject, a camera that never
// rests and every class and emitter drawn.
TEST_F(ProgramEndToEndTest, IntroSetupRunResultsAndOutro)
{
    ASSERT_NO_FATAL_FAILURE(Generate(TST_SAMPLE_RUN));
    const std::string keys =
        std::string(TST_KEYS_INTRO) + TST_KEYS_SETUP + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT;
    ASSERT_EQ(0, RunProgram(keys)) << m_dir.Read("stderr.txt") << m_dir.Read("log.txt");
    ExpectResults("", "NO", "32MB");
    ExpectCleanLog();
    ExpectEffects(1);
    ExpectShots(1);
    ExpectTheCameraNeverRests(90);
    ExpectEveryClassAndEmitterDrawn();
}

TEST_F(ProgramEndToEndTest, TwoRunsOfOneStartWriteTheSameFigures)
{
    // The second run is built from nothing again and computes the same frames as the run of
    // the start above.
    const std::string keys = std::string(TST_KEYS_INTRO) + TST_KEYS_SETUP + TST_KEYS_RUN + TST_KEYS_CONTINUE +
                             TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT;
    ASSERT_EQ(0, RunProgram(keys)) << m_dir.Read("stderr.txt") << m_dir.Read("log.txt");
    ExpectResults("", "NO", "32MB");
    ExpectCleanLog();
    ExpectEffects(2);
    ExpectShots(2);
}

TEST_F(ProgramEndToEndTest, AScriptWithoutACameraStopsTheRunAndMarksTheResultsInvalid)
{
    // "/player1" but no camera: the run's first frame is rendered before any simulation step,
    // so the renderer is the first to find the camera missing.
    m_dir.Write("map/kovra1/script/quorvex.sco", "function __StartUp()\n"
                                                 "    local root = Node_Find(nil, '/')\n"
                                                 "    Node_AddSon(root, Node_CreateNode(nil, 'nod_body', 'player1'))\n"
                                                 "end\n");
    const std::string keys = std::string(TST_KEYS_INTRO) + TST_KEYS_RUN;
    const int code = RunProgram(keys);
    EXPECT_NE(0, code);
    EXPECT_NE(-1000, code) << "the program did not stop by itself";
    const std::string errors = m_dir.Read("stderr.txt");
    EXPECT_NE(std::string::npos, errors.find("no camera or wrong camera node type")) << errors;
    std::vector<std::string> terminations;
    for (const std::string& line : Lines("log.txt"))
        if (line.compare(0, 13, "[TERMINATION]") == 0)
            terminations.push_back(line);
    const std::vector<std::string> expected = {
        "[TERMINATION] Brisel_Renderer::Render() no camera or wrong camera node type"};
    EXPECT_EQ(expected, terminations);
    // The emergency clean-up writes the file with the warning; the menu applied the defaults.
    ExpectResults(">>>> WARNING - RESULTS ARE INVALID DUE TO FATAL ERROR <<<<", "YES", "24MB");
}

}  // namespace

#endif
