/*
 * Builds the text of a particle emitter's "ParticleEmitter" section. A small Writer collects the
 * text and applies the section's break fields as it goes: omitKey drops a key's line, mistypedKey
 * wraps its value in quotes, and omitSection drops a whole subsection. The writer function fills
 * "Emitter", "Particle" and "Visual" in that fixed order, all inside one outer brace pair.
 */
#include "tools_particles.h"

#include "tools_file.h"

namespace
{

struct Writer
{
    const TOOL_ParticleEmitterSection& section;
    std::string text;

    void Line(const std::string& _indent, const std::string& _key, const std::string& _value)
    {
        if (_key == section.omitKey)
            return;
        // A mistyped key keeps its value but gains a pair of quotes around it, so a number such as
        // a float reaches the reader as a string.
        text += _indent + _key + " = " + (_key == section.mistypedKey ? "\"" + _value + "\"" : _value) + "\n";
    }
    static std::string Floats(const f32* _values, s32 _count)
    {
        std::string out;
        for (s32 i = 0; i < _count; ++i)
            out += (i > 0 ? ", " : "") + TOOL_DesFloat(_values[i]);
        return out;
    }
    static std::string Quoted(const std::string& _value) { return "\"" + _value + "\""; }
    // Returning false lets the caller skip the subsection's keys and its Close together, so no
    // stray brace is left behind.
    bool Open(const std::string& _indent, const std::string& _name)
    {
        if (_name == section.omitSection)
            return false;
        text += _indent + "[" + _name + "]\n" + _indent + "{\n";
        return true;
    }
    void Close(const std::string& _indent) { text += _indent + "}\n"; }
};

}  // namespace

std::string TOOL_ParticleEmitterSectionText(const TOOL_ParticleEmitterSection& _section)
{
    const TOOL_ParticleEmitterSection& s = _section;
    // The text starts out with the outer header, so every Open, Line and Close appends inside it;
    // the outer brace is closed at the end.
    Writer w{s, "[ParticleEmitter]\n{\n"};
    const std::string in1 = "    ";
    const std::string in2 = "        ";
    const std::string in3 = "            ";
    if (w.Open(in1, "Emitter")) {
        w.Line(in2, "RejectDistance", TOOL_DesFloat(s.rejectDistance));
        w.Line(in2, "ConeAngle", TOOL_DesFloat(s.coneAngle));
        w.Line(in2, "ParVelocity", Writer::Floats(s.parVelocity, 2));
        w.Line(in2, "ParRotation", Writer::Floats(s.parRotation, 2));
        w.Line(in2, "ParPerSecond", TOOL_DesFloat(s.parPerSecond));
        w.Close(in1);
    }
    if (w.Open(in1, "Particle")) {
        w.Line(in2, "RotVelocity", Writer::Floats(s.rotVelocity, 2));
        w.Line(in2, "Friction", Writer::Floats(s.friction, 3));
        w.Line(in2, "Lift", Writer::Floats(s.lift, 3));
        w.Line(in2, "LifeTime", TOOL_DesFloat(s.lifeTime));
        w.Line(in2, "Size", TOOL_DesFloat(s.size));
        w.Close(in1);
    }
    if (w.Open(in1, "Visual")) {
        w.Line(in2, "TrancparencyType", Writer::Quoted(s.transparencyType));
        // This writes 20 keys, "r0".."r3" through "s0".."s3", each an (age, value) pair; for
        // example c = 1, k = 2 writes "g2" from curves[1][2].
        static const char STEMS[5] = {'r', 'g', 'b', 'a', 's'};
        for (s32 c = 0; c < 5; ++c)
            for (s32 k = 0; k < 4; ++k)
                w.Line(in2, std::string(1, STEMS[c]) + std::to_string(k), Writer::Floats(s.curves[c][k], 2));
        // A non-empty texture wins. "TextureAnim" is nested one level deeper inside "Visual" and
        // is written only when there is no texture and writeTextureAnim is set.
        if (!s.texture.empty())
            w.Line(in2, "Texture", Writer::Quoted(s.texture));
        else if (s.writeTextureAnim && w.Open(in2, "TextureAnim")) {
            w.Line(in3, "Type", Writer::Quoted(s.animationType));
            w.Line(in3, "TextureSet", Writer::Quoted(s.textureSet));
            w.Line(in3, "FPS", TOOL_DesFloat(s.fps));
            w.Close(in2);
        }
        w.Close(in1);
    }
    w.text += "}\n";
    return w.text;
}
