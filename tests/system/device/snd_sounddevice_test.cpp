// The sound device: its settings checks, the output open retries, voices and their limits,
// the volume and pan conversions and the pause on deactivation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os_fatal.h"
#include "os_file.h"
#include "snd_fixture.h"
#include "snd_sample.h"
#include "tools_archive.h"
#include "tools_bytes.h"
#include "tools_mp3.h"
#include "tools_wav.h"

namespace
{

class SndSoundDeviceTest : public SndTest
{
protected:
    // A sample on disk, loaded through the device's file callbacks.
    SND_Sample* Load(const char* _name, const std::string& _bytes)
    {
        // The file is written into the fixture's directory before the load, because loading goes
        // by name through the device's file callbacks.
        m_dir.Write(_name, _bytes);
        SND_Sample* sample = new SND_Sample;
        // A failed load is only recorded, and the sample is still kept and returned, so tests can
        // play samples that loaded with no known type.
        EXPECT_EQ(1u, sample->Load(_name)) << _name;
        // Every sample made here is owned by m_samples until TearDown.
        m_samples.push_back(sample);
        return sample;
    }
    // The file name comes from the count of samples loaded so far, so each call writes a fresh
    // file: with one sample already loaded, the next constant is "c1.wav". It holds _frames mono
    // 16-bit frames of _value at 22050 Hz.
    SND_Sample* Constant(s16 _value, u32 _frames)
    {
        return Load(("c" + std::to_string(m_samples.size()) + ".wav").c_str(),
                    TOOL_WavPcmBytes(1, 22050, 16, std::vector<s16>(_frames, _value)));
    }
    void TearDown() override
    {
        // The samples are deleted only after the base TearDown has run, so whatever it tears down
        // still finds them.
        SndTest::TearDown();
        for (SND_Sample* sample : m_samples)
            delete sample;
    }

    // The rate is fixed at 22050, the writers' rate here, so a voice plays one source frame per
    // output frame on a 22050 Hz device. A _loops of 1 plays once; the tests use 0 for a voice
    // that keeps playing.
    static SND_PlayParams Params(SND_Sample* _sample, s32 _loops = 1, f32 _volume = 1.0f, f32 _pan = 0.0f)
    {
        SND_PlayParams params;
        params.sample = _sample;
        params.rate = 22050;
        params.pan = _pan;
        params.loopCount = _loops;
        params.volume = _volume;
        return params;
    }

    std::vector<SND_Sample*> m_samples;
};

TEST_F(SndSoundDeviceTest, StopsOnBadSettingsWithTheirTexts)
{
    // The channel count is rejected both above two and at zero.
    EXPECT_FATAL(Create(1, 3, 22050, 16), "illegal numofchannels", "SND_SoundDevice2D::Init");
    EXPECT_FATAL(Create(1, 0, 22050, 16), "illegal numofchannels", "SND_SoundDevice2D::Init");
    EXPECT_FATAL(Create(1, 2, 48000, 16), "illegal rate", "SND_SoundDevice2D::Init");
    EXPECT_FATAL(Create(1, 2, 22050, 24), "illegal bits", "SND_SoundDevice2D::Init");
    // The checks run in that order, and before any output is tried.
    EXPECT_FATAL(Create(1, 5, 8000, 12), "illegal numofchannels", "SND_SoundDevice2D::Init");
    // With the channel count valid, the rate is the next check to fail.
    EXPECT_FATAL(Create(1, 1, 8000, 12), "illegal rate", "SND_SoundDevice2D::Init");
    // No check reached the output, so not one open attempt was recorded.
    EXPECT_TRUE(m_output.attempts.empty());

    // This description file has no "Sound" section, so the lookup itself is fatal.
    m_dir.Write("ini/sound.des", "[Display]\n{\n    Width = 640\n}\n");
    EXPECT_FATAL(new SND_SoundDevice2D("ini\\sound.des"), "DES FILE ERROR",
                 "(SND_SoundDevice2D::Init): Get [\"Sound\"] in file \"ini\\sound.des\" failed");
}

TEST_F(SndSoundDeviceTest, SoundOffOpensNothing)
{
    // A SoundOn of 0 leaves the device with no voices and without trying the output.
    Create(0, 2, 44100, 16);
    EXPECT_EQ(0, m_device->GetNumChannels());
    EXPECT_TRUE(m_output.attempts.empty());
    // With no voices, Play gives -1 before it looks at the sample.
    EXPECT_EQ(-1, m_device->Play(Params(nullptr)));
    // Sample files still load through the game's file system: a run with sound off reads its
    // sample descriptions' files all the same.
    EXPECT_NE(nullptr, Constant(100, 64));
}

// Each way to end without a voice tells its own reason, which the program logs as it goes
// silent; a device with voices has none.
TEST_F(SndSoundDeviceTest, TellsWhyItHasNoVoice)
{
    struct Case
    {
        s32 on, rate, bits;
        bool refuseAll;
        // The handles value is applied only while the device is created; see the loop.
        s32 handles;  // the library's sample handles per driver
        const char* reason;
        const char* refusal = "";  // what the output says of its refusal
    };
    // When every open is refused, the reason names the first and the lowest attempt. At 11025 Hz 8
    // bits nothing lower exists, so the "nor at any lower" clause is dropped. A non-empty refusal
    // text is appended after a colon. With one handle the device has voices and no reason.
    const Case cases[] = {
        {0, 44100, 16, false, 16, "sound is off in \"ini\\sound.des\""},
        {1, 44100, 16, true, 16,
         "no audio output could be opened at 44100 Hz 16 bits nor at any lower rate and size down to 11025 Hz 8 bits"},
        {1, 11025, 8, true, 16, "no audio output could be opened at 11025 Hz 8 bits"},
        {1, 22050, 8, true, 16,
         "no audio output could be opened at 22050 Hz 8 bits nor at any lower rate and size down to 11025 Hz 8 bits: "
         "no device here",
         "no device here"},
        {1, 22050, 16, false, 0, "the audio output gave no voice"},
        {1, 22050, 16, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " rate " << c.rate << " handles " << c.handles);
        m_output.refuseAll = c.refuseAll;
        m_output.refusal = c.refusal;
        // The preference must be in effect during Create and is put back to 16 right after it, so
        // later cases and tests see the default.
        PLT_AudioSetPreference(PLT_AUDIO_PREF_SAMPLE_HANDLES, c.handles);
        Create(c.on, 2, c.rate, c.bits);
        PLT_AudioSetPreference(PLT_AUDIO_PREF_SAMPLE_HANDLES, 16);
        // A null reason marks the case that is expected to end with voices.
        if (c.reason == nullptr) {
            EXPECT_LT(0, m_device->GetNumChannels());
            EXPECT_EQ(nullptr, m_device->GetSilenceReason());
        } else {
            EXPECT_EQ(0, m_device->GetNumChannels());
            EXPECT_STREQ(c.reason, m_device->GetSilenceReason());
        }
        // Deleted and cleared so that each case builds its own device.
        delete m_device;
        m_device = nullptr;
    }
}

TEST_F(SndSoundDeviceTest, RetriesTheOutputAtLowerRatesThenAt8Bits)
{
    struct Attempt
    {
        u32 rate, bits;
    };
    struct Case
    {
        s32 channels, rate, bits;
        size_t refusals;
        std::vector<Attempt> attempts;
        s32 voices;
    };
    // A refusal count of 99 refuses every attempt. The rate is halved down to 11025 at 16 bits,
    // then the same rates are tried at 8 bits: 44100 Hz gives 44100, 22050 and 11025 Hz at 16
    // bits, then again at 8, six attempts in all. With 3 refusals the fourth attempt (22050 Hz 8
    // bits) opens, and the device gets 8 voices.
    const Case cases[] = {
        {2, 44100, 16, 99, {{44100, 16}, {22050, 16}, {11025, 16}, {44100, 8}, {22050, 8}, {11025, 8}}, 0},
        {1, 22050, 16, 99, {{22050, 16}, {11025, 16}, {22050, 8}, {11025, 8}}, 0},
        {2, 11025, 8, 99, {{11025, 8}}, 0},
        {2, 22050, 16, 3, {{22050, 16}, {11025, 16}, {22050, 8}, {11025, 8}}, 8},
        {1, 44100, 16, 0, {{44100, 16}}, 8},
    };
    for (const Case& c : cases) {
        m_output.attempts.clear();
        m_output.refusals = c.refusals;
        Create(1, c.channels, c.rate, c.bits);
        // This is an ASSERT, so the loop below never indexes past the recorded attempts.
        ASSERT_EQ(c.attempts.size(), m_output.attempts.size()) << c.rate;
        for (size_t i = 0; i < c.attempts.size(); ++i) {
            const PLT_AudioWaveFormat& f = m_output.attempts[i];
            EXPECT_EQ(1u, f.formatTag);
            EXPECT_EQ((u32)c.channels, f.channels);
            EXPECT_EQ(c.attempts[i].rate, f.samplesPerSec) << i;
            EXPECT_EQ(c.attempts[i].bits, f.bitsPerSample) << i;
            // The sizes follow the attempt's bits: 8-bit stereo at 22050 Hz gives a blockAlign of
            // 2 and 44100 bytes per second.
            EXPECT_EQ(c.attempts[i].bits / 8 * c.channels, f.blockAlign) << i;
            EXPECT_EQ(c.attempts[i].bits / 8 * c.attempts[i].rate * c.channels, f.avgBytesPerSec) << i;
        }
        EXPECT_EQ(c.voices, m_device->GetNumChannels());
        delete m_device;
        m_device = nullptr;
        // Deleting the device closes the output it opened.
        EXPECT_FALSE(m_output.IsOpen());
    }
}

TEST_F(SndSoundDeviceTest, TakesFewerVoicesWhenTheLibraryHasFewer)
{
    // The library offers only 3 sample handles, so the device takes only 3 voices.
    PLT_AudioSetPreference(PLT_AUDIO_PREF_SAMPLE_HANDLES, 3);
    Create();
    PLT_AudioSetPreference(PLT_AUDIO_PREF_SAMPLE_HANDLES, 16);
    EXPECT_EQ(3, m_device->GetNumChannels());
    SND_Sample* tone = Constant(1000, 100);
    for (s32 i = 0; i < 3; ++i)
        EXPECT_EQ(i, m_device->Play(Params(tone, 0)));
    // All three voices still play, because a loop count of 0 keeps them going, so a fourth sound
    // finds none.
    EXPECT_EQ(-1, m_device->Play(Params(tone, 0)));
    // Index 5 is within eight but outside this device: ignored like -1.
    m_device->SetVolume(5, 10);
    m_device->Stop(5);
    // The getters give their out-of-range defaults: volume 0, rate 1, not playing.
    EXPECT_EQ(0, m_device->GetVolume(5));
    EXPECT_EQ(1, m_device->GetRate(5));
    EXPECT_EQ(0, m_device->IsPlaying(5));
}

TEST_F(SndSoundDeviceTest, TheNinthSoundWaitsForAFreeVoice)
{
    Create();
    ASSERT_EQ(8, m_device->GetNumChannels());
    SND_Sample* endless = Constant(100, 100);
    SND_Sample* brief = Constant(100, 10);
    for (s32 i = 0; i < 8; ++i)
        EXPECT_EQ(i, m_device->Play(Params(i == 5 ? brief : endless, i == 5 ? 1 : 0)));
    EXPECT_EQ(-1, m_device->Play(Params(endless)));
    m_output.Render16(10);  // the brief one plays out
    EXPECT_EQ(0, m_device->IsPlaying(5));
    // The one voice freed by the brief sound is the one handed out.
    EXPECT_EQ(5, m_device->Play(Params(endless)));
    EXPECT_EQ(-1, m_device->Play(Params(endless)));
    // Stop frees the voice at once, with no render in between.
    m_device->Stop(2);
    EXPECT_EQ(0, m_device->IsPlaying(2));
    EXPECT_EQ(2, m_device->Play(Params(endless)));
}

TEST_F(SndSoundDeviceTest, IgnoresVoicesOutsideItsRangeAndPlaysNothingWithoutASample)
{
    Create();
    SND_Sample* tone = Constant(100, 100);
    ASSERT_EQ(0, m_device->Play(Params(tone, 0, 0.5f)));
    // Negative indexes and any index from 8 up are all ignored.
    for (s32 voice : {-1, -2, 8, 9, 1000}) {
        m_device->Stop(voice);
        m_device->SetVolume(voice, 1);
        m_device->SetRate(voice, 1);
        EXPECT_EQ(0, m_device->IsPlaying(voice)) << voice;
        EXPECT_EQ(0, m_device->GetVolume(voice)) << voice;
        EXPECT_EQ(1, m_device->GetRate(voice)) << voice;
    }
    EXPECT_EQ(1, m_device->IsPlaying(0));
    // A volume of 0.5 reads back as 63, the mixer's value that the volume table below checks.
    EXPECT_EQ(63, m_device->GetVolume(0));
    EXPECT_EQ(22050, m_device->GetRate(0));

    SND_Sample empty;
    SND_Sample missing;
    EXPECT_EQ(0u, missing.Load("missing.wav"));
    // A null sample, a never-loaded one and one whose load failed are each refused without taking
    // a voice.
    EXPECT_EQ(-1, m_device->Play(Params(nullptr)));
    EXPECT_EQ(-1, m_device->Play(Params(&empty)));
    EXPECT_EQ(-1, m_device->Play(Params(&missing)));
    // The sound gets voice 1 because voice 0 still plays.
    EXPECT_EQ(1, m_device->Play(Params(tone)));  // no voice was used up

    // SetVolume and SetRate take the mixer's own values, volume 0 to 127 and rate in Hz, and read
    // back unchanged.
    m_device->SetVolume(1, 20);
    m_device->SetRate(1, 11025);
    EXPECT_EQ(20, m_device->GetVolume(1));
    EXPECT_EQ(11025, m_device->GetRate(1));
    m_device->SetPosition(1.0f, 2.0f, 3.0f);  // positional sound does nothing
}

TEST_F(SndSoundDeviceTest, ConvertsVolumeAndPanForTheMixer)
{
    // A constant 8001 at volume 127 mixes to 127 x the pan weight of each side
    // (left min(127 - pan, 63), right min(pan, 63)), which shows the pan value sent.
    struct Case
    {
        f32 pan;
        s32 left, right;  // pan value sent
    };
    // The five pans fit truncating (pan + 1) x 63.5: 0.5 gives 95.25, so 95. At pan 31 the right
    // weight is 31 of 63, so 8001 x 31 / 63 gives 3937.
    const Case cases[] = {
        {-1.0f, 8001, 0},     // 0
        {-0.5f, 8001, 3937},  // 31
        {0.0f, 8001, 8001},   // 63
        {0.5f, 4064, 8001},   // 95
        {1.0f, 0, 8001},      // 127
    };
    Create();
    SND_Sample* constant = Constant(8001, 4);
    for (const Case& c : cases) {
        // Each play gets voice 0, because the Stop after it frees that voice.
        ASSERT_EQ(0, m_device->Play(Params(constant, 1, 1.0f, c.pan)));
        EXPECT_EQ((std::vector<s32>{c.left, c.right}), m_output.Render16(1)) << c.pan;
        m_device->Stop(0);
    }
    const struct
    {
        f32 volume;
        s32 sent;
    } volumes[] = {{0.0f, 0}, {0.5f, 63}, {0.999f, 126}, {1.0f, 127}};
    for (const auto& v : volumes) {
        ASSERT_EQ(0, m_device->Play(Params(constant, 1, v.volume)));
        EXPECT_EQ(v.sent, m_device->GetVolume(0)) << v.volume;
        m_device->Stop(0);
    }
}

TEST_F(SndSoundDeviceTest, ReacquireResumesOnlyWhatReleasePaused)
{
    Create(1, 1, 22050, 16);
    SND_Sample* ramp = Load("ramp.wav", TOOL_WavPcmBytes(1, 22050, 16, {10, 20, 30, 40, 50, 60}));
    SND_Sample* brief = Constant(1, 1);
    EXPECT_EQ(0, m_device->Play(Params(ramp, 0)));
    EXPECT_EQ(1, m_device->Play(Params(ramp, 0)));
    EXPECT_EQ(2, m_device->Play(Params(brief)));
    m_device->Stop(1);
    // The first frame is 10 from the ramp on voice 0 plus 1 from the brief sound on voice 2; voice
    // 1 was stopped and adds nothing.
    EXPECT_EQ((std::vector<s32>{11, 20}), m_output.Render16(2));  // voice 2 plays out

    // Release reports every voice as not playing, and the output stays silent until Reacquire.
    m_device->Release();
    for (s32 voice = 0; voice < 8; ++voice)
        EXPECT_EQ(0, m_device->IsPlaying(voice)) << voice;
    EXPECT_EQ((std::vector<s32>{0, 0}), m_output.Render16(2));
    m_device->Reacquire();
    // Only voice 0 resumes; voice 1 was stopped and voice 2 had ended before the release.
    EXPECT_EQ(1, m_device->IsPlaying(0));
    EXPECT_EQ(0, m_device->IsPlaying(1));
    EXPECT_EQ(0, m_device->IsPlaying(2));
    // 30 and 40 are the ramp's third and fourth frames: the two rendered while released did not
    // advance it.
    EXPECT_EQ((std::vector<s32>{30, 40}), m_output.Render16(2));  // where it paused

    const std::string log = Log();
    const size_t released = log.find("ail released");
    ASSERT_NE(std::string::npos, released);
    // "ail reacquired" is searched for only after "ail released", so the log must hold them in
    // that order.
    EXPECT_NE(std::string::npos, log.find("ail reacquired", released));
}

TEST_F(SndSoundDeviceTest, RefusesAnUnknownFileTypeAndPlaysMp3)
{
    Create();
    SND_Sample* junk = Load("junk.bin", "not a sound file");
    EXPECT_EQ(0, junk->GetType());
    // A sample of type 0, whether unknown bytes or an empty file, is fatal at Play, and the
    // message names the file and its source.
    EXPECT_FATAL(m_device->Play(Params(junk)), "SND_SoundDevice2D::Play()",
                 "illegal sample filetype: \"junk.bin\" from disk");
    SND_Sample* empty = Load("empty.wav", "");
    EXPECT_EQ(0, empty->GetType());
    EXPECT_FATAL(m_device->Play(Params(empty)), "SND_SoundDevice2D::Play()",
                 "illegal sample filetype: \"empty.wav\" from disk");

    std::string mp3;
    for (int i = 0; i < 4; ++i) {
        std::string frame(417, '\0');
        // Each of the four 417-byte frames starts with the same 4-byte header and is zeros after
        // it.
        frame.replace(0, 4, "\xFF\xFB\x90\x64", 4);
        mp3 += frame;
    }
    SND_Sample* music = Load("music.mp3", mp3);
    EXPECT_EQ(13, music->GetType());
    const s32 voice = m_device->Play(Params(music));
    ASSERT_GE(voice, 0);
    EXPECT_EQ(1, m_device->IsPlaying(voice));
    m_output.Render16(2 * 4 * 1152);  // 4 frames of 1152 at 44100 Hz played at 22050 Hz
    // Played once, the voice has ended by the time its frames have been rendered.
    EXPECT_EQ(0, m_device->IsPlaying(voice));
}

// A sample no voice can play names itself and the archive; the archive is blamed only when its
// data file ends inside or before the sample's entry, as the archive's open logged.
TEST_F(SndSoundDeviceTest, NamesTheSampleAndBlamesTheArchiveOnlyWhenItIsCut)
{
    Create();
    const std::string wav = TOOL_WavPcmBytes(1, 22050, 16, {1, 2, 3, 4});
    const std::string junk = "not a sound file";
    const u32 size = (u32)wav.size();
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // "menu.wav" is played
        s64 dataBytes;                                             // the data file cut to, or -1
        std::string source;                                        // where the refusal says it came from
        std::string logged;                                        // the archive's line, or none
    };
    // In the second case the data file is cut to 6 bytes, inside the only entry. In the third, the
    // first entry fills exactly size bytes and the file is cut there, so "menu.wav" at offset size
    // lies wholly past the end.
    const std::vector<Case> cases = {
        {"intact, but no sound", {{"menu.wav", junk}}, -1, "the archive \"dorim.dat\"", ""},
        {"cut inside",
         {{"menu.wav", wav}},
         6,
         OS_Format("the archive \"dorim.dat\", which ends 6 bytes into its %u", size),
         OS_Format("\"dorim.dat\" (6 bytes) ends inside entry \"sfx\\sound\\menu.wav\" (offset 0, %u bytes): cut to 6 "
                   "bytes",
                   size)},
        {"cut before",
         {{"first.wav", wav}, {"menu.wav", wav}},
         size,
         OS_Format("the archive \"dorim.dat\", which ends before its %u bytes", size),
         OS_Format("\"dorim.dat\" (%u bytes): entry \"sfx\\sound\\menu.wav\" (offset %u, %u bytes) lies past its end: "
                   "empty",
                   size, size, size)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<TOOL_ArchiveFile> files;
        for (const auto& [name, bytes] : k.entries)
            files.push_back({"sfx\\sound\\" + name, bytes});
        // The archive is written into the fixture's directory, where OS_Archive::Open finds it.
        ASSERT_EQ(1u, TOOL_WriteArchive(m_dir.Path(), files));
        if (k.dataBytes >= 0) {
            ASSERT_EQ(0, truncate((m_dir.Path() + "/dorim.dat").c_str(), k.dataBytes));
        }
        // The log's length is noted so that only the lines this case adds are checked.
        const size_t logged = Log().size();
        {
            // The guard closes the archive even when an ASSERT inside returns early.
            struct Archive
            {
                Archive() { OS_Archive::Open(); }
                ~Archive() { OS_Archive::Close(); }
            } archive;
            SND_Sample sample;
            // The load still succeeds on a cut archive; what it reads has no known type.
            ASSERT_EQ(1u, sample.Load("sfx\\sound\\menu.wav"));
            EXPECT_EQ(0, sample.GetType());
            EXPECT_FATAL(m_device->Play(Params(&sample)), "SND_SoundDevice2D::Play()",
                         ("illegal sample filetype: \"sfx\\sound\\menu.wav\" from " + k.source).c_str());
        }
        const std::string log = Log().substr(logged);
        // Where no line is expected, the archive's open must not have logged at all.
        if (k.logged.empty())
            EXPECT_EQ(std::string::npos, log.find("OS_Archive::Open()")) << log;
        else
            EXPECT_NE(std::string::npos, log.find("OS_Archive::Open() " + k.logged)) << log;
    }
}

// _bytes with _value written over the little-endian field at _offset.
std::string Patched(std::string _bytes, size_t _offset, const std::string& _value)
{
    // _bytes is taken by value, so the caller's file is left as it was, and the replacement keeps
    // the length.
    return _bytes.replace(_offset, _value.size(), _value);
}

// The offset of a chunk's length field (the chunk's id is searched for).
size_t ChunkLength(const std::string& _wav, const char* _id) { return _wav.find(_id, 12) + 4; }

// A sound of a type the device hands the library, but which the library cannot decode, plays as
// silence and is named once in the log with why, however often it is played or loaded again.
TEST_F(SndSoundDeviceTest, NamesEachSoundThatCannotBeDecodedOnceWithWhy)
{
    Create();
    const std::string pcm = TOOL_WavPcmBytes(1, 22050, 16, {1000, 2000, 3000, 4000});
    const std::string stereo = TOOL_WavPcmBytes(2, 22050, 16, {1000, 2000, 3000, 4000});
    const std::string ima = TOOL_WavAdpcmBytes(1, 22050, 256, TOOL_WavTone(1, 22050, 1000, 440.0, 8000));
    const std::string mp3 = TOOL_Mp3Bytes(2, 3, 7);
    // The tag is 10 bytes, so "garbage.mp3" totals the 3010 bytes its reason gives.
    const std::string tag = std::string("ID3\3\0\0\0\0\0\0", 10);
    // Offsets in the writers' files: "fmt " first, its body at 20.
    const size_t CHANNELS = 22, RATE = 24, BLOCK_ALIGN = 32;
    struct Case
    {
        const char* name;
        std::string bytes;
        s32 type;
        std::string why;
    };
    // Each case breaks one field. "lying.wav" claims 100000 data bytes but is cut 6 bytes after
    // the length field's start: 4 bytes of length and 2 of data, less than one 4-byte stereo
    // frame. In "nothing.wav" the frame count sits 8 bytes into the "fact" chunk, after its id and
    // length.
    const std::vector<Case> cases = {
        {"garbage.mp3", tag + std::string(3000, 'x'), 13, "no MPEG audio layer III frame decodes from its 3010 bytes"},
        {"cut.mp3", mp3.substr(0, 300), 13, "no MPEG audio layer III frame decodes from its 300 bytes"},
        {"tag.mp3", tag, 13, "no MPEG audio layer III frame decodes from its 10 bytes"},
        {"blocks.wav", Patched(ima, BLOCK_ALIGN, TOOL_U16String(4)), 2,
         "its IMA ADPCM blocks are 4 bytes, less than the 8 of one header and one group of samples for 1 channel"},
        {"nothing.wav", Patched(ima, ima.find("fact") + 8, TOOL_U32String(0)), 2, "its \"fact\" chunk gives 0 frames"},
        {"short.wav", Patched(pcm, ChunkLength(pcm, "data"), TOOL_U32String(1)), 1,
         "its \"data\" chunk holds 1 byte, less than one frame of 2 bytes"},
        {"lying.wav",
         Patched(stereo, ChunkLength(stereo, "data"), TOOL_U32String(100000))
             .substr(0, ChunkLength(stereo, "data") + 6),
         1, "its \"data\" chunk holds 2 of the 100000 bytes it claims, less than one frame of 4 bytes"},
        {"silent.wav", TOOL_WavPcmBytes(1, 22050, 8, {}), 1,
         "its \"data\" chunk holds 0 bytes, less than one frame of 1 byte"},
        {"three.wav", Patched(pcm, CHANNELS, TOOL_U16String(3)), 1, "it has 3 channels; 1 or 2 can be played"},
        {"still.wav", Patched(pcm, RATE, TOOL_U32String(0)), 1, "its rate is 0 Hz; 1 to 1000000 can be played"},
    };
    // A good sound is played after each bad one, to show the device goes on.
    SND_Sample* good = Constant(500, 8);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SND_Sample* sample = Load(k.name, k.bytes);
        ASSERT_EQ(k.type, sample->GetType());
        const size_t logged = Log().size();
        // Each play takes a voice, is at once not playing and renders 4 stereo frames of silence,
        // which makes 8 zero values.
        for (int play = 0; play < 2; ++play) {
            const s32 voice = m_device->Play(Params(sample));
            ASSERT_GE(voice, 0);
            EXPECT_EQ(0, m_device->IsPlaying(voice));
            EXPECT_EQ(std::vector<s32>(8, 0), m_output.Render16(4));
        }
        // Loaded again (as a cache does once every user let go), it is still the same file.
        SND_Sample* again = Load(k.name, k.bytes);
        // The third play comes through a new sample object of the same file.
        m_device->Play(Params(again));
        // All three plays together add exactly one line.
        EXPECT_EQ(std::string(SND_UNDECODABLE_SOUND) + k.name + "\" from disk: " + k.why + "; played as silence\n",
                  Log().substr(logged));
        // The program goes on: a good sound plays after it.
        const s32 voice = m_device->Play(Params(good));
        EXPECT_EQ(1, m_device->IsPlaying(voice));
        // At full volume and centre pan the constant 500 comes out unchanged on both sides.
        EXPECT_EQ(std::vector<s32>(4, 500), m_output.Render16(2));
        m_device->Stop(voice);
    }
    // Sounds that decode are not named.
    for (const auto& [name, bytes] : {std::pair("ok.mp3", mp3), std::pair("ok.wav", stereo), std::pair("ima.wav", ima)})
        m_device->Stop(m_device->Play(Params(Load(name, bytes))));
    // Across the whole log the name appears once per bad case, and never for the files that
    // decode.
    const std::string log = Log();
    size_t named = 0;
    for (size_t at = log.find(SND_UNDECODABLE_SOUND); at != std::string::npos;
         at = log.find(SND_UNDECODABLE_SOUND, at + 1))
        ++named;
    EXPECT_EQ(cases.size(), named) << log;
}

TEST(SndSoundDeviceSdlTest, OpensTheDummyDeviceAndRunsSilentWithoutOne)
{
    // An overwrite flag of 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TST_TempDir dir;
    dir.Write("ini/sound.des", "[Sound]\n{\n SoundOn = 1\n NumOfChannels = 2\n Rate = 44100\n Bits = 16\n}\n");
    SND_SoundDevice2D* device = new SND_SoundDevice2D("ini\\sound.des");
    // The dummy driver opens, so the device gets its full 8 voices.
    EXPECT_EQ(8, device->GetNumChannels());
    delete device;

    const char* previous = getenv("SDL_AUDIODRIVER");
    // The value is copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    device = new SND_SoundDevice2D("ini\\sound.des");
    // A driver that does not exist leaves the device silent with no voices, not failing.
    EXPECT_EQ(0, device->GetNumChannels());
    delete device;
    // The environment is put back as it was, or the variable is removed if it was unset.
    if (previous != nullptr)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
