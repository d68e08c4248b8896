// WAV images: the chunk walk, PCM (8-bit unsigned, 16-bit signed) and IMA ADPCM decoding.
// Every field is decoded from the bytes; chunk lengths are cut to the bytes the image holds.
#include <cstring>

#include "plt_audio_local.h"
#include "plt_wav_ima.h"

namespace
{

// Rates above this many hertz are refused by PLT_WavPlayable, which also quotes it as the upper
// bound in its message.
const u32 MAX_RATE = 1000000;

// _frames (at least one) whole frames of the data chunk.
u32 DecodePcm(const PLT_WavInfo& _info, u32 _frames, PLT_AudioPcm* _pcm)
{
    // PLT_WavPlayable lets PCM through only with 8 or 16 bits, so this is 1 or 2.
    const u32 sampleBytes = _info.bits / 8u;
    s16* out = PLT_AudioAllocFrames(_frames, _info.channels);
    if (out == nullptr)
        return 0;
    const u8* in = _info.data;
    // PLT_WavPlayable keeps frames times channels times 2 within 0x7FFFFFFF, so this count fits,
    // and frames came from dataSize divided by the frame's bytes, so every read stays inside the
    // data.
    const u32 count = _frames * _info.channels;
    for (u32 i = 0; i < count; ++i) {
        // Unsigned 8-bit samples centre on 128: byte 0 gives -32768, 128 gives 0, 255 gives 32512.
        if (sampleBytes == 1)
            out[i] = (s16)(((s32)in[i] - 128) * 256);
        else
            out[i] = (s16)OS_ReadU16LE(in + 2 * i);
    }
    _pcm->frames = out;
    _pcm->frameCount = _frames;
    return 1;
}

// A block: per channel a 4-byte header (s16 first sample, u8 step index, u8 reserved), then
// groups of 4 bytes per channel in turn, 8 samples each, low nibble first.
// _frames (at least one) of blocks of _perBlock frames each.
u32 DecodeImaAdpcm(const PLT_WavInfo& _info, u32 _frames, u32 _perBlock, PLT_AudioPcm* _pcm)
{
    const u32 channels = _info.channels;
    const u32 headerBytes = 4 * channels;
    const u32 groupBytes = 4 * channels;
    const u32 perBlock = _perBlock;
    const u32 frames = _frames;
    s16* out = PLT_AudioAllocFrames(frames, channels);
    if (out == nullptr)
        return 0;

    u32 written = 0;
    // Blocks start every blockAlign bytes; the last may be cut short, and one too short for every
    // channel's header ends the walk.
    for (u32 offset = 0; written < frames && offset + headerBytes <= _info.dataSize; offset += _info.blockAlign) {
        const u8* block = _info.data + offset;
        // The bytes of this block that the data chunk really holds, so a cut last block is read
        // only as far as it goes.
        const u32 available = _info.dataSize - offset < _info.blockAlign ? _info.dataSize - offset : _info.blockAlign;
        // Two states suffice because PLT_WavPlayable admits only 1 or 2 channels.
        PLT_WavImaChannel state[2];
        for (u32 c = 0; c < channels; ++c) {
            state[c].predictor = (s16)OS_ReadU16LE(block + 4 * c);
            // A header's step index above 88, the highest IMA ADPCM index, is clamped to it.
            state[c].index = block[4 * c + 2] > 88 ? 88 : block[4 * c + 2];
            // The header's own sample is the block's first frame, so each block decodes to one
            // frame more than its groups hold.
            out[(size_t)written * channels + c] = (s16)state[c].predictor;
        }
        u32 inBlock = 1;
        ++written;
        for (u32 g = 0; written < frames && inBlock < perBlock; ++g) {
            const u32 groupStart = headerBytes + g * groupBytes;
            if (groupStart + groupBytes > available)
                break;
            // At most 8 frames a group, fewer at the block's end: with perBlock 505, the 63rd
            // group starts at inBlock 497 and gives 8, reaching 505.
            const u32 count = perBlock - inBlock < 8 ? perBlock - inBlock : 8;
            // Cut again to the frames still wanted, which a "fact" chunk may have lowered below
            // what the blocks hold.
            const u32 take = frames - written < count ? frames - written : count;
            for (u32 c = 0; c < channels; ++c) {
                const u8* bytes = block + groupStart + 4 * c;
                for (u32 k = 0; k < take; ++k) {
                    // Sample k is in byte k/2, low nibble for even k: k = 3 reads the high nibble
                    // of byte 1; in stereo each channel has its own 4 bytes of the group.
                    const u32 nibble = (k & 1) ? (bytes[k >> 1] >> 4) : (bytes[k >> 1] & 15);
                    out[(size_t)(written + k) * channels + c] = PLT_WavImaDecodeNibble(&state[c], nibble);
                }
            }
            written += take;
            inBlock += take;
        }
    }
    _pcm->frames = out;
    _pcm->frameCount = written;
    // Only a result without any frame counts as failure; the caller then frees the buffer.
    return written > 0;
}

}  // namespace

// Frames per block follow from blockAlign: mono with 256 has (256 - 4) / 4 = 63 groups, so 63 * 8
// + 1 = 505 frames. A "samplesPerBlock" from "fmt " can only lower this. A cut last block of 100
// bytes adds (100 - 4) / 4 * 8 + 1 = 193. A "fact" count can lower the total too. On 0, _perBlock
// is left unwritten.
u64 PLT_WavImaFrames(const PLT_WavInfo& _info, u32* _perBlock)
{
    const u32 headerBytes = 4 * _info.channels;
    const u32 groupBytes = 4 * _info.channels;
    if (_info.blockAlign < headerBytes + groupBytes)
        return 0;
    const u32 fullGroups = (_info.blockAlign - headerBytes) / groupBytes;
    u32 perBlock = fullGroups * 8 + 1;
    if (_info.samplesPerBlock != 0 && _info.samplesPerBlock < perBlock)
        perBlock = _info.samplesPerBlock;
    const u32 blocks = _info.dataSize / _info.blockAlign;
    const u32 rest = _info.dataSize % _info.blockAlign;
    u64 frames = (u64)blocks * perBlock;
    if (rest >= headerBytes) {
        const u64 partial = (u64)(rest - headerBytes) / groupBytes * 8 + 1;
        frames += partial < perBlock ? partial : perBlock;
    }
    if (_info.hasFact && _info.factFrames < frames)
        frames = _info.factFrames;
    *_perBlock = perBlock;
    return frames;
}

namespace
{
// Any count but 1 takes the plural, 0 as well.
const char* Plural(u32 _count) { return _count == 1 ? "" : "s"; }

// The data chunk holds less than the smallest piece that decodes to a frame.
u32 RefuseShortData(const PLT_WavInfo& _info, const char* _piece, u32 _bytes)
{
    // Two wordings: one for a chunk cut by the image's end, one for a chunk that is whole but
    // small.
    if (_info.dataClaimed != _info.dataSize)
        PLT_AudioSetLastError("its \"data\" chunk holds %u of the %u bytes it claims, less than %s of %u byte%s",
                              _info.dataSize, _info.dataClaimed, _piece, _bytes, Plural(_bytes));
    else
        PLT_AudioSetLastError("its \"data\" chunk holds %u byte%s, less than %s of %u byte%s", _info.dataSize,
                              Plural(_info.dataSize), _piece, _bytes, Plural(_bytes));
    return 0;
}
}  // namespace

u32 PLT_WavPlayable(const PLT_WavInfo& _info, u32* _frames, u32* _perBlock)
{
    *_frames = 0;
    *_perBlock = 0;
    if (_info.channels != 1 && _info.channels != 2) {
        PLT_AudioSetLastError("it has %u channels; 1 or 2 can be played", _info.channels);
        return 0;
    }
    if (_info.rate == 0 || _info.rate > MAX_RATE) {
        PLT_AudioSetLastError("its rate is %u Hz; 1 to %u can be played", _info.rate, MAX_RATE);
        return 0;
    }
    u64 frames = 0;
    // 16-bit stereo frames take 4 bytes; 10 bytes of data give 2 frames, and the 2 left over are
    // not decoded.
    if (_info.formatTag == PLT_WAV_TAG_PCM && (_info.bits == 8 || _info.bits == 16)) {
        const u32 frameBytes = _info.bits / 8u * _info.channels;
        frames = _info.dataSize / frameBytes;
        if (frames == 0)
            return RefuseShortData(_info, "one frame", frameBytes);
    } else if (_info.formatTag == PLT_WAV_TAG_IMA_ADPCM && _info.bits == 4) {
        // This matches the smallest block that PLT_WavImaFrames accepts, so a 0 from it below
        // comes from the data, not from the block size.
        const u32 smallest = 8 * _info.channels;  // a header and a group of samples per channel
        if (_info.blockAlign < smallest) {
            PLT_AudioSetLastError("its IMA ADPCM blocks are %u bytes, less than the %u of one header and one group of "
                                  "samples for %u channel%s",
                                  _info.blockAlign, smallest, _info.channels, Plural(_info.channels));
            return 0;
        }
        frames = PLT_WavImaFrames(_info, _perBlock);
        // A "fact" chunk of 0 frames is told apart from data too short for one block header.
        if (frames == 0 && _info.hasFact && _info.factFrames == 0) {
            PLT_AudioSetLastError("its \"fact\" chunk gives 0 frames");
            return 0;
        }
        if (frames == 0)
            return RefuseShortData(_info, "one block header", 4 * _info.channels);
    } else {
        PLT_AudioSetLastError("its format is %u with %u bits a sample; PCM of 8 or 16 bits and IMA ADPCM (%u) of 4 "
                              "can be played",
                              _info.formatTag, _info.bits, PLT_WAV_TAG_IMA_ADPCM);
        return 0;
    }
    // Computed in 64 bits; for stereo at most 536870911 frames pass, so the decoders' sample
    // counts and offsets fit.
    if (frames * _info.channels * sizeof(s16) > 0x7FFFFFFFu) {
        PLT_AudioSetLastError("its %llu frames take more than 2 GB decoded", (unsigned long long)frames);
        return 0;
    }
    *_frames = (u32)frames;
    return 1;
}

u32 PLT_WavParse(const u8* _image, u32 _size, PLT_WavInfo* _info)
{
    *_info = PLT_WavInfo();
    // Only the 12-byte RIFF header is checked; its size field is not read, and the chunks' own
    // lengths bound the walk.
    if (_image == nullptr || _size < 12 || memcmp(_image, "RIFF", 4) != 0 || memcmp(_image + 8, "WAVE", 4) != 0) {
        PLT_AudioSetLastError("it is not a RIFF WAVE file");
        return 0;
    }
    u32 haveFormat = 0;
    u32 haveData = 0;
    u64 position = 12;
    // A chunk is looked at only while its whole 8-byte header lies in the image.
    while (position + 8 <= _size) {
        const u8* header = _image + position;
        const u32 length = OS_ReadU32LE(header + 4);
        // The loop's condition keeps position at most _size - 8, so this fits in 32 bits.
        const u32 body = (u32)position + 8;
        const u32 available = length < _size - body ? length : _size - body;
        const u8* data = _image + body;
        // Only the first "fmt " chunk counts; later ones are skipped like unknown chunks.
        if (memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            if (available < 16) {
                if (available != length)
                    PLT_AudioSetLastError("its \"fmt \" chunk holds %u of the %u bytes it claims, fewer than 16",
                                          available, length);
                else
                    PLT_AudioSetLastError("its \"fmt \" chunk holds %u bytes, fewer than 16", available);
                return 0;
            }
            _info->formatTag = OS_ReadU16LE(data);
            _info->channels = OS_ReadU16LE(data + 2);
            _info->rate = OS_ReadU32LE(data + 4);
            _info->blockAlign = OS_ReadU16LE(data + 12);
            _info->bits = OS_ReadU16LE(data + 14);
            // The 2-byte extra-size field must announce at least 2 bytes before samplesPerBlock is
            // read.
            if (available >= 20 && OS_ReadU16LE(data + 16) >= 2)
                _info->samplesPerBlock = OS_ReadU16LE(data + 18);
            haveFormat = 1;
        } else if (memcmp(header, "fact", 4) == 0 && available >= 4 && !_info->hasFact) {
            _info->factFrames = OS_ReadU32LE(data);
            _info->hasFact = 1;
        } else if (memcmp(header, "data", 4) == 0 && !haveData) {
            _info->data = data;
            _info->dataSize = available;
            _info->dataClaimed = length;
            haveData = 1;
        }
        // In 64 bits so that a huge length cannot wrap; a position past the image ends the loop. A
        // length of 5 puts the next header 6 bytes after this body.
        position = (u64)body + length + (length & 1);  // chunks are padded to even lengths
    }
    if (!haveFormat || !haveData) {
        // A length that runs past the end hides every chunk after it.
        PLT_AudioSetLastError("it has no \"%s\" chunk in its %u bytes", haveFormat ? "data" : "fmt ", _size);
        return 0;
    }
    return 1;
}

u32 PLT_AudioDecodeWav(const u8* _image, u32 _size, PLT_AudioPcm* _pcm)
{
    *_pcm = PLT_AudioPcm();
    PLT_WavInfo info;
    u32 frames = 0;
    u32 perBlock = 0;
    if (!PLT_WavParse(_image, _size, &info) || !PLT_WavPlayable(info, &frames, &perBlock))
        return 0;
    // PLT_WavPlayable has left only PCM and IMA ADPCM, so the other tag here is always IMA ADPCM.
    const u32 decoded = info.formatTag == PLT_WAV_TAG_PCM ? DecodePcm(info, frames, _pcm)
                                                          : DecodeImaAdpcm(info, frames, perBlock, _pcm);
    // A decode that yields no frames is reported with the same message as a failed allocation.
    if (!decoded || _pcm->frameCount == 0) {
        PLT_AudioSetLastError("no memory for its %u frames", frames);
        PLT_AudioFreePcm(_pcm);
        return 0;
    }
    // Channels and rate are set only on success; every failure leaves the zeroed result.
    _pcm->channels = info.channels;
    _pcm->rate = info.rate;
    return 1;
}
