// WAV writers.
#include "tools_wav.h"

#include <cmath>

#include "plt_wav_ima.h"

namespace
{

// The value is cut to its low 16 bits and stored little-endian, as every WAV field is.
void PutU16(std::string* _out, u32 _value)
{
    u8 bytes[2];
    OS_WriteU16LE(bytes, (u16)_value);
    _out->append((const char*)bytes, 2);
}

void PutU32(std::string* _out, u32 _value)
{
    u8 bytes[4];
    OS_WriteU32LE(bytes, _value);
    _out->append((const char*)bytes, 4);
}

// The chunk is written as a 4-byte id, then the body size without any pad, then the body. An odd
// body gets one zero byte so the next chunk starts on an even offset. For example, a 3-byte body
// takes 8 + 3 + 1 = 12 bytes.
void PutChunk(std::string* _out, const char* _id, const std::string& _body)
{
    _out->append(_id, 4);
    PutU32(_out, (u32)_body.size());
    _out->append(_body);
    if (_body.size() & 1)
        _out->push_back(0);
}

std::string Riff(const std::string& _chunks)
{
    std::string out("RIFF");
    // The RIFF size counts "WAVE" plus all the chunks, which is the file length minus 8.
    PutU32(&out, (u32)(4 + _chunks.size()));
    out.append("WAVE");
    out.append(_chunks);
    return out;
}

// The encoder's state is the decoder's: after each code it takes the step the decoder will.
struct ImaEncoder : PLT_WavImaChannel
{
    // The nibble closest to _sample from the current state.
    u32 Encode(s32 _sample)
    {
        // The greedy bits test the sign as 8, then step, step/2 and step/4. For example, step 16,
        // predictor 0 and sample 29 give 13 after 4, then 5 after 2, then 1, so the nibble is 7.
        const s32 step = PLT_WAV_IMA_STEPS[index];
        s32 diff = _sample - predictor;
        u32 nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        s32 part = step;
        if (diff >= part) {
            nibble |= 4;
            diff -= part;
        }
        part >>= 1;
        if (diff >= part) {
            nibble |= 2;
            diff -= part;
        }
        part >>= 1;
        if (diff >= part)
            nibble |= 1;
        // The decode moves predictor and index from the nibble, not from _sample, so the rounding
        // error never builds up between codes.
        PLT_WavImaDecodeNibble(this, nibble);
        return nibble;
    }
};

}  // namespace

std::string TOOL_WavPcmBytes(u32 _channels, u32 _rate, u32 _bits, const std::vector<s16>& _samples)
{
    // Only mono or stereo and 8 or 16 bits are written; anything else yields an empty string.
    if ((_channels != 1 && _channels != 2) || (_bits != 8 && _bits != 16))
        return std::string();
    // blockAlign is the number of bytes per frame. For example, 16-bit stereo gives 4, and the
    // byte rate below is then rate times 4.
    const u32 blockAlign = _bits / 8 * _channels;
    std::string format;
    // Format tag 1 is plain PCM.
    PutU16(&format, 1);
    PutU16(&format, _channels);
    PutU32(&format, _rate);
    PutU32(&format, _rate * blockAlign);
    PutU16(&format, blockAlign);
    PutU16(&format, _bits);
    std::string data;
    // Whole frames only: 5 samples in stereo write 4.
    const size_t count = _samples.size() / _channels * _channels;
    for (size_t i = 0; i < count; ++i) {
        // The 8-bit output keeps the top byte, made unsigned: -32768 becomes 0 and 32767 becomes
        // 255.
        if (_bits == 8)
            data.push_back((char)(u8)((_samples[i] >> 8) + 128));
        else
            PutU16(&data, (u16)_samples[i]);
    }
    std::string chunks;
    PutChunk(&chunks, "fmt ", format);
    PutChunk(&chunks, "data", data);
    return Riff(chunks);
}

u32 TOOL_WavAdpcmFramesPerBlock(u32 _channels, u32 _blockAlign)
{
    // A block is a 4-byte header per channel plus whole 4-byte groups per channel of 8 samples
    // each, and the header holds one more sample. For example, mono 256 gives 63 groups and 505
    // frames. The channel check runs before the modulo, so the divisor is never 0.
    const u32 header = 4 * _channels;
    if (_channels == 0 || _blockAlign < 2 * header || (_blockAlign - header) % header != 0)
        return 0;
    return (_blockAlign - header) / header * 8 + 1;
}

std::string TOOL_WavAdpcmBytes(u32 _channels, u32 _rate, u32 _blockAlign, const std::vector<s16>& _samples)
{
    const u32 perBlock = TOOL_WavAdpcmFramesPerBlock(_channels, _blockAlign);
    // The frames per block must fit the 16-bit field written below, and the two encoders cap the
    // channels at 2.
    if ((_channels != 1 && _channels != 2) || perBlock == 0 || perBlock > 0xFFFF)
        return std::string();
    const size_t frames = _samples.size() / _channels;
    // The block count rounds up, so no samples give no blocks and an empty data chunk.
    const size_t blocks = (frames + perBlock - 1) / perBlock;

    std::string format;
    PutU16(&format, 0x11);
    PutU16(&format, _channels);
    PutU32(&format, _rate);
    // The byte rate is computed in 64 bits before dividing. For example, 22050 Hz with 256-byte
    // blocks of 505 frames gives 11177.
    PutU32(&format, (u32)((u64)_rate * _blockAlign / perBlock));
    PutU16(&format, _blockAlign);
    PutU16(&format, 4);
    // The two extension bytes hold the frames per block. The 4 written above is the bits per
    // sample.
    PutU16(&format, 2);  // extension size
    PutU16(&format, perBlock);
    std::string fact;
    PutU32(&fact, (u32)frames);

    // Frames past the end repeat the last one, so the padding decodes quietly.
    auto sampleAt = [&](size_t _frame, u32 _channel) -> s32 {
        // This guard keeps frames - 1 from wrapping below zero.
        if (frames == 0)
            return 0;
        return _samples[(_frame < frames ? _frame : frames - 1) * _channels + _channel];
    };
    std::string data;
    ImaEncoder encoders[2];
    for (size_t b = 0; b < blocks; ++b) {
        const size_t first = b * perBlock;
        for (u32 c = 0; c < _channels; ++c) {
            // Each block's header restarts the predictor at the block's first sample exactly. The
            // step index carries over from the previous block, since the encoders live across
            // blocks.
            encoders[c].predictor = sampleAt(first, c);
            PutU16(&data, (u16)(s16)encoders[c].predictor);
            data.push_back((char)encoders[c].index);
            data.push_back(0);
        }
        // The first frame of a block is its header sample, so the groups cover frames first + 1
        // onward. For each group of 8, the channels take turns and write 4 bytes each, with the
        // earlier sample in the low nibble.
        for (u32 g = 0; g < (perBlock - 1) / 8; ++g) {
            for (u32 c = 0; c < _channels; ++c) {
                for (u32 k = 0; k < 8; k += 2) {
                    const size_t frame = first + 1 + g * 8 + k;
                    const u32 low = encoders[c].Encode(sampleAt(frame, c));
                    const u32 high = encoders[c].Encode(sampleAt(frame + 1, c));
                    data.push_back((char)(low | (high << 4)));
                }
            }
        }
    }
    std::string chunks;
    PutChunk(&chunks, "fmt ", format);
    PutChunk(&chunks, "fact", fact);
    PutChunk(&chunks, "data", data);
    return Riff(chunks);
}

std::vector<s16> TOOL_WavTone(u32 _channels, u32 _rate, u32 _count, f64 _frequency, s32 _amplitude)
{
    std::vector<s16> samples;
    samples.reserve((size_t)_count * _channels);
    for (u32 i = 0; i < _count; ++i) {
        // The phase is 2π · f · i / rate. For example, 1000 Hz at 8000 Hz repeats every 8 frames.
        // The same rounded value goes to every channel.
        const f64 value = _amplitude * std::sin(6.283185307179586 * _frequency * i / _rate);
        for (u32 c = 0; c < _channels; ++c)
            samples.push_back((s16)std::lrint(value));
    }
    return samples;
}
