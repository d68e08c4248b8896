// The sound device over the sound library (platform/plt_audio.h).
#include "snd_sounddevice.h"

#include <cstdlib>

#include "des_file.h"
#include "os_fatal.h"
#include "os_file.h"
#include "os_string.h"
#include "plt_audio.h"
#include "snd_local.h"
#include "snd_sample.h"

namespace
{
// Init's fatal settings errors name the method with this caption.
const char* const INIT = "SND_SoundDevice2D::Init";

// Init registers this with atexit, so the library is shut down at program exit as well as in the
// destructor.
void ShutdownAtExit() { PLT_AudioShutdown(); }

// Where the sample's file was read: "disk", or the archive and how it is cut. A sound cut short
// by a truncated archive is the usual cause of one that no voice can play.
struct Source
{
    // The file is opened only to ask where its bytes come from; no description is asked for a name
    // that does not open.
    explicit Source(const SND_Sample& _sample)
    {
        OS_File file;
        if (file.Open(_sample.GetName()))
            file.DescribeSource(text, sizeof(text));
        // text starts zeroed, so a file that does not open or gives no description reads as
        // "disk".
        if (text[0] == 0)
            OS_StrCopyBounded(text, "disk", sizeof(text));
    }
    char text[160] = {};
};

// The refusal of a sample no voice can play names the sample and where it was read.
const char* IllegalFileType(const SND_Sample& _sample)
{
    // An unnamed sample gets the bare message, as there is nothing to name or open.
    if (_sample.GetName()[0] == 0)
        return "illegal sample filetype";
    return OS_Format("illegal sample filetype: \"%s\" from %s", _sample.GetName(), Source(_sample).text);
}
}  // namespace

// The handle owns a heap OS_File from here until SND_FileClose deletes it; a name that does not
// open gives 0 and a null handle.
u32 SND_FileOpen(const char* _name, void** _handle)
{
    OS_File* file = new OS_File;
    if (!file->Open(_name)) {
        delete file;
        *_handle = nullptr;
        return 0;
    }
    *_handle = file;
    return 1;
}

void SND_FileClose(void* _handle)
{
    OS_File* file = (OS_File*)_handle;
    file->Close();
    delete file;
}

// Origins 0, 1 and 2 select set, current and end as the switch maps them, and any other is fatal;
// the result is the position after the move, e.g. offset 0 from the end of a 1000-byte file
// answers 1000.
s32 SND_FileSeek(void* _handle, s32 _offset, u32 _type)
{
    OS_File* file = (OS_File*)_handle;
    switch (_type) {
    case 0:
        file->SeekSet(_offset);
        break;
    case 1:
        file->SeekCur(_offset);
        break;
    case 2:
        file->SeekEnd(_offset);
        break;
    default:
        OS_Fatal("AIL_file_seek_callback", "illegal type");
    }
    return (s32)file->Tell();
}

u32 SND_FileRead(void* _handle, void* _buffer, u32 _bytes) { return ((OS_File*)_handle)->Read(_buffer, _bytes); }

SND_SoundDevice2D::SND_SoundDevice2D(const char* _settings) { Init(_settings); }

void SND_SoundDevice2D::Init(const char* _settings)
{
    s32 soundOn = 0, channels = 0, rate = 0, bits = 0;
    {
        DES_File file;
        DES_Section root;
        file.Open(&root, _settings);
        DES_Section sound;
        if (!root.FindSection(&sound, "Sound"))
            DES_FatalSection(INIT, "Sound", _settings);
        sound.GetS32("SoundOn", &soundOn);
        sound.GetS32("NumOfChannels", &channels);
        sound.GetS32("Rate", &rate);
        sound.GetS32("Bits", &bits);
        // Only 1 or 2 channels, the three rates and the two sizes pass; each rate halves down to
        // 11025, which the retry loop below relies on.
        if (channels != 1 && channels != 2)
            OS_Fatal("illegal numofchannels", INIT);
        if (rate != 44100 && rate != 22050 && rate != 11025)
            OS_Fatal("illegal rate", INIT);
        if (bits != 8 && bits != 16)
            OS_Fatal("illegal bits", INIT);
        // The settings file is closed before the library starts.
        file.Close();
    }

    PLT_AudioSetRedistDirectory("sfx\\driver\\");
    // A function-local static, so atexit is registered only on the first Init, however many
    // devices are made.
    static const int s_registered = atexit(ShutdownAtExit);
    (void)s_registered;
    PLT_AudioStartup();
    // Sound files are read through the game's file system whether or not sound is played:
    // the run's sample descriptions load their files with sound switched off too.
    PLT_AudioSetFileCallbacks(SND_FileOpen, SND_FileClose, SND_FileSeek, SND_FileRead);
    // Reset before either early return, so GetSilenceReason answers m_silence in every case that
    // ends with no voice.
    m_voiceCount = 0;
    if (soundOn == 0) {
        OS_StrCopyBounded(m_silence, OS_Format("sound is off in \"%s\"", _settings), sizeof(m_silence));
        return;
    }

    PLT_AudioSetPreference(PLT_AUDIO_PREF_OUTPUT_PATH, 0);

    // Halve the rate down to 11025; then the same at 8 bits; then no output.
    s32 tryRate = rate;
    s32 tryBits = bits;
    // Tries each rate down to 11025 at the configured size, then the same rates at 8 bits. With
    // 44100 Hz 16 bits: 44100, 22050, 11025 at 16, then 44100, 22050, 11025 at 8, at most six
    // opens. With 8 bits the loop stops after 11025 at 8.
    for (;;) {
        PLT_AudioWaveFormat format;
        format.formatTag = 1;
        format.channels = (u16)channels;
        format.samplesPerSec = (u32)tryRate;
        format.bitsPerSample = (u16)tryBits;
        // Bytes per sample frame and per second, e.g. 16 bits stereo at 44100 Hz gives 4 and
        // 176400.
        format.blockAlign = (u16)(tryBits / 8 * channels);
        format.avgBytesPerSec = (u32)(tryBits / 8 * tryRate * channels);
        if (PLT_AudioWaveOutOpen(&m_driver, 0, format) == 0)
            break;
        tryRate /= 2;
        if (tryRate < 11025) {
            if (tryBits != 16) {
                // Set explicitly so the check after the loop sees failure whatever the failed
                // opens left in m_driver.
                m_driver = nullptr;
                break;
            }
            tryBits = 8;
            tryRate = rate;
        }
    }

    if (m_driver == nullptr) {
        // Every retry ends at 11025 Hz and 8 bits.
        const bool onlyOne = rate == 11025 && bits == 8;
        const char* reason = PLT_AudioOpenError();
        // An empty library reason adds no ": " separator.
        OS_StrCopyBounded(m_silence,
                          OS_Format("no audio output could be opened at %d Hz %d bits%s%s%s", rate, bits,
                                    onlyOne ? "" : " nor at any lower rate and size down to 11025 Hz 8 bits",
                                    reason[0] != 0 ? ": " : "", reason),
                          sizeof(m_silence));
        return;
    }
    // Takes voices until MAX_VOICES (8) or until the driver gives no more; a driver that gives
    // none leaves the device silent.
    while (m_voiceCount < MAX_VOICES) {
        PLT_AudioSample* voice = PLT_AudioAllocateSampleHandle(m_driver);
        if (voice == nullptr)
            break;
        PLT_AudioInitSample(voice);
        m_voices[m_voiceCount++] = voice;
    }
    if (m_voiceCount == 0)
        OS_StrCopyBounded(m_silence, "the audio output gave no voice", sizeof(m_silence));
}

SND_SoundDevice2D::~SND_SoundDevice2D()
{
    for (s32 i = 0; i < m_voiceCount; ++i) {
        PLT_AudioEndSample(m_voices[i]);
        PLT_AudioReleaseSampleHandle(m_voices[i]);
        m_voices[i] = nullptr;
    }
    if (m_voiceCount > 0)
        PLT_AudioWaveOutClose(m_driver);
    m_driver = nullptr;
    m_voiceCount = 0;
    PLT_AudioShutdown();  // also closes a driver that handed out no voice
}

PLT_AudioSample* SND_SoundDevice2D::Voice(s32 _voice) const
{
    // Any index below 0 or at or above m_voiceCount, -1 included, gives null, so every per-voice
    // call ignores it.
    return (_voice >= 0 && _voice < m_voiceCount) ? m_voices[_voice] : nullptr;
}

s32 SND_SoundDevice2D::Play(const SND_PlayParams& _params)
{
    if (m_voiceCount == 0)
        return -1;
    const SND_Sample* sample = _params.sample;
    if (sample == nullptr || sample->GetData() == nullptr)
        return -1;
    s32 index = 0;
    // Takes the lowest-index voice whose status is done; a playing or paused voice is never taken,
    // so with all voices busy Play answers -1 and cuts nothing off.
    while (index < m_voiceCount && PLT_AudioSampleStatus(m_voices[index]) != PLT_AUDIO_SAMPLE_DONE)
        ++index;
    if (index == m_voiceCount)
        return -1;

    PLT_AudioSample* voice = m_voices[index];
    PLT_AudioInitSample(voice);
    u32 decodes = 0;
    switch (sample->GetType()) {
    case PLT_AUDIO_FILE_PCM_WAV:
    case PLT_AUDIO_FILE_ADPCM_WAV:
    case PLT_AUDIO_FILE_VOC:
        decodes = PLT_AudioSetSampleFile(voice, sample->GetData(), sample->GetSize());
        break;
    case PLT_AUDIO_FILE_MP3:
        // MP3 data goes through the named call with ".mp3" as its name; the three other types go
        // through the plain one.
        decodes = PLT_AudioSetNamedSampleFile(voice, ".mp3", sample->GetData(), sample->GetSize());
        break;
    default:
        // Any other file type is fatal, naming the sample and where it was read.
        OS_Fatal("SND_SoundDevice2D::Play()", IllegalFileType(*sample));
    }
    // The voice is started all the same: without data it stays silent and is done at once.
    if (!decodes)
        NameUndecodable(*sample);
    PLT_AudioSetSamplePlaybackRate(voice, _params.rate);
    // Volume 0..1 maps to 0..127 by truncation: 1.0 gives 127, 0.5 gives 63.
    PLT_AudioSetSampleVolume(voice, (s32)(_params.volume * 127.0f));
    // Pan -1..1 maps to 0..127: -1 gives -0.0001, truncated to 0; 0 gives 63; 1 gives 127.
    PLT_AudioSetSamplePan(voice, (s32)(_params.pan * 64.0f + 63.9999f));
    PLT_AudioSetSampleLoopCount(voice, _params.loopCount);
    PLT_AudioStartSample(voice);
    return index;
}

void SND_SoundDevice2D::NameUndecodable(const SND_Sample& _sample)
{
    const char* name = _sample.GetName();
    // Add answers nonzero only for a name not yet in the set, so each file is logged at most once.
    if (m_undecodable.Add(name, "SND_SoundDevice2D::Play()"))
        OS_Log(OS_Format("%s%s\" from %s: %s; played as silence", SND_UNDECODABLE_SOUND, name, Source(_sample).text,
                         PLT_AudioLastError()));
}

void SND_SoundDevice2D::Stop(s32 _voice)
{
    if (PLT_AudioSample* voice = Voice(_voice))
        PLT_AudioEndSample(voice);
}

void SND_SoundDevice2D::SetVolume(s32 _voice, s32 _volume)
{
    if (PLT_AudioSample* voice = Voice(_voice))
        PLT_AudioSetSampleVolume(voice, _volume);
}

void SND_SoundDevice2D::SetRate(s32 _voice, s32 _rate)
{
    if (PLT_AudioSample* voice = Voice(_voice))
        PLT_AudioSetSamplePlaybackRate(voice, _rate);
}

void SND_SoundDevice2D::SetPosition(f32, f32, f32) {}

s32 SND_SoundDevice2D::IsPlaying(s32 _voice)
{
    PLT_AudioSample* voice = Voice(_voice);
    // A voice paused by Release has stopped status and so does not count as playing.
    return (voice != nullptr && PLT_AudioSampleStatus(voice) == PLT_AUDIO_SAMPLE_PLAYING) ? 1 : 0;
}

s32 SND_SoundDevice2D::GetVolume(s32 _voice)
{
    PLT_AudioSample* voice = Voice(_voice);
    return voice != nullptr ? PLT_AudioSampleVolume(voice) : 0;
}

s32 SND_SoundDevice2D::GetRate(s32 _voice)
{
    PLT_AudioSample* voice = Voice(_voice);
    return voice != nullptr ? PLT_AudioSamplePlaybackRate(voice) : 1;
}

s32 SND_SoundDevice2D::GetNumChannels() { return m_voiceCount; }

void SND_SoundDevice2D::Release()
{
    for (s32 i = 0; i < m_voiceCount; ++i) {
        // Only playing voices are stopped, and Reacquire resumes only stopped ones, so a voice
        // that was already done is not restarted.
        if (PLT_AudioSampleStatus(m_voices[i]) == PLT_AUDIO_SAMPLE_PLAYING)
            PLT_AudioStopSample(m_voices[i]);
    }
    OS_Log("ail released");
}

void SND_SoundDevice2D::Reacquire()
{
    OS_Log("ail reacquired");
    for (s32 i = 0; i < m_voiceCount; ++i) {
        if (PLT_AudioSampleStatus(m_voices[i]) == PLT_AUDIO_SAMPLE_STOPPED)
            PLT_AudioResumeSample(m_voices[i]);
    }
}

// Called once per frame.
void SND_SoundDevice2D::Update() { PLT_AudioUpdate(m_driver); }
