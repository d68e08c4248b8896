/*
 * Builds description texts for bullets, particle emitter nodes and trail nodes, plus soft white
 * alpha textures for effects and their level files. Each description's keys go through Line, which
 * can drop a key or replace its value with a caller-chosen wrong one. Whole sections go through
 * Section, which drops a section when omitSection names it. The emitter node indents the particle
 * writer's output one level inside its "OSD" section.
 */
#include "tools_projectiles.h"

#include <cmath>

#include "tools_file.h"
#include "tools_tga.h"

namespace
{
// "    key = value\n", unless _omit names the key; _mistyped names a key whose value is written
// as _wrong instead.
void Line(std::string& _text, const std::string& _key, const std::string& _value, const std::string& _omit,
          const std::string& _mistyped, const std::string& _wrong)
{
    if (_key == _omit)
        return;
    _text += "    " + _key + " = " + (_key == _mistyped ? _wrong : _value) + "\n";
}

std::string Quoted(const std::string& _text) { return "\"" + _text + "\""; }

// The section's lines between its brackets, or nothing when the description leaves it out.
std::string Section(const std::string& _name, const std::string& _body, const std::string& _omit)
{
    if (_name == _omit)
        return "";
    return "[" + _name + "]\n{\n" + _body + "}\n";
}
}  // namespace

// ---- bullets -----------------------------------------------------------------------------------

std::string TOOL_BulletDescriptionText(const TOOL_BulletDescription& _description)
{
    const TOOL_BulletDescription& d = _description;
    std::string info;
    // The wrong value depends on the key's type: a bare 7 for a string key, and the quoted float
    // for a number key.
    Line(info, "Name", Quoted(d.name), d.omitKey, d.mistypedKey, "7");
    std::string visual;
    // With no primary mesh, "Visual" is still written, just with an empty body.
    if (!d.primaryMesh.empty())
        Line(visual, "PrimaryMesh", Quoted(d.primaryMesh), d.omitKey, d.mistypedKey, "7");
    std::string text = Section("Info", info, d.omitSection) + Section("Visual", visual, d.omitSection);
    if (d.omitSection != "Collision")
        text += TOOL_CollisionSectionText(d.collision, TOOL_COLLISION_BULLET);
    if (d.omitSection != "Control")
        text += TOOL_ControlSectionText(d.control, TOOL_CONTROL_VMAX);
    if (d.omitSection != "Shield")
        text += TOOL_ShieldSectionText(d.shield);
    // Children are renumbered by their position, so whatever index each was given is overwritten;
    // the third child always becomes index 2.
    for (size_t i = 0; i < d.children.size(); ++i) {
        TOOL_ChildSection child = d.children[i];
        child.index = (s32)i;
        text += TOOL_ChildSectionText(child);
    }
    return text;
}

// ---- particle emitter nodes ----------------------------------------------------------------------

std::string TOOL_EmitterNodeDescriptionText(const TOOL_EmitterNodeDescription& _description)
{
    const TOOL_EmitterNodeDescription& d = _description;
    std::string body;
    Line(body, "LifeTime", TOOL_DesFloat(d.lifeTime), d.omitKey, d.mistypedKey, Quoted(TOOL_DesFloat(d.lifeTime)));
    if (d.omitSection != "ParticleEmitter") {
        // The emitter's section one level down.
        const std::string emitter = TOOL_ParticleEmitterSectionText(d.emitter);
        // Each line of the emitter text is prefixed with four spaces, for example "[Emitter]\n"
        // becomes "    [Emitter]\n". Because the text ends in a newline, the last find lands on
        // that newline and start reaches the end, so no empty extra line is added.
        size_t start = 0;
        while (start < emitter.size()) {
            const size_t end = emitter.find('\n', start);
            body += "    " + emitter.substr(start, end - start) + "\n";
            start = end == std::string::npos ? emitter.size() : end + 1;
        }
    }
    // omitSection "ParticleEmitter" drops only the inner section, while "OSD" drops the whole
    // description.
    return Section("OSD", body, d.omitSection);
}

// ---- trail nodes -------------------------------------------------------------------------------

std::string TOOL_TrailDescriptionText(const TOOL_TrailDescription& _description)
{
    const TOOL_TrailDescription& d = _description;
    const std::string& omit = d.omitKey;
    const std::string& wrong = d.mistypedKey;
    std::string body;
    Line(body, "Texture", Quoted(d.texture), omit, wrong, "7");
    // The sample count is normally written as an integer; mistyping writes it as a float instead,
    // for example 12 becomes TOOL_DesFloat(12.0f).
    Line(body, "NumOfSamples", std::to_string(d.numOfSamples), omit, wrong, TOOL_DesFloat((f32)d.numOfSamples));
    Line(body, "LifeTime", TOOL_DesFloat(d.lifeTime), omit, wrong, Quoted(TOOL_DesFloat(d.lifeTime)));
    Line(body, "MapsPerSecond", TOOL_DesFloat(d.mapsPerSecond), omit, wrong, Quoted(TOOL_DesFloat(d.mapsPerSecond)));
    // These write widths "S0".."S4" as floats, then colours "RGBA0".."RGBA4" as quoted strings,
    // whose mistyped form is a bare 7.
    for (s32 key = 0; key < 5; ++key) {
        const std::string width = TOOL_DesFloat(d.widths[key]);
        Line(body, "S" + std::to_string(key), width, omit, wrong, Quoted(width));
    }
    for (s32 key = 0; key < 5; ++key)
        Line(body, "RGBA" + std::to_string(key), Quoted(d.colors[key]), omit, wrong, "7");
    return Section("Visual", body, d.omitSection);
}

namespace
{
constexpr s32 EFFECT_SIDE = 64;

// Full alpha at 0, none from 1 on, flat at both ends: (1 - d^2)^2.
f32 SoftFalloff(f32 _distance)
{
    // For example, a distance of 0.5 gives inside = 0.75, a falloff of 0.5625 and an alpha of
    // round(143.4) = 143. Its slope is zero at both 0 and 1.
    const f32 inside = 1.0f - _distance * _distance;
    return inside > 0.0f ? inside * inside : 0.0f;
}

// A white picture whose alpha is _alpha of the texel centre (u, v in 0..1).
template <class ALPHA>
TOOL_TGA WhiteWithAlpha(ALPHA _alpha)
{
    TOOL_TGA picture = TOOL_MakeTGA(EFFECT_SIDE, EFFECT_SIDE, 32, 0x00FFFFFFu);
    for (s32 y = 0; y < EFFECT_SIDE; ++y)
        for (s32 x = 0; x < EFFECT_SIDE; ++x) {
            // Sampling at texel centres means x = 0 gives u = 0.5 / 64, so no texel lies exactly
            // on the edge.
            const f32 u = ((f32)x + 0.5f) / (f32)EFFECT_SIDE;
            const f32 v = ((f32)y + 0.5f) / (f32)EFFECT_SIDE;
            const u32 alpha = (u32)std::lround(255.0f * _alpha(u, v));
            // Alpha goes in the top byte, with red, green and blue always 255.
            picture.pixels[(size_t)(y * EFFECT_SIDE + x)] = alpha << 24 | 0x00FFFFFFu;
        }
    return picture;
}
}  // namespace

TOOL_TGA TOOL_PuffTexture()
{
    return WhiteWithAlpha([](f32 _u, f32 _v) {
        // u and v are mapped to -1..1, so the falloff reaches zero on the inscribed circle and the
        // corners stay fully transparent.
        const f32 dx = 2.0f * _u - 1.0f;
        const f32 dy = 2.0f * _v - 1.0f;
        return SoftFalloff(std::sqrt(dx * dx + dy * dy));
    });
}

TOOL_TGA TOOL_RibbonTexture()
{
    // Alpha depends only on v: it is opaque along the middle rows and fades to zero at the top and
    // bottom, and it is constant along u, the ribbon's length.
    return WhiteWithAlpha([](f32, f32 _v) { return SoftFalloff(2.0f * _v - 1.0f); });
}

std::vector<std::pair<std::string, std::string>> TOOL_EffectTextureFiles(const std::string& _name,
                                                                         const TOOL_TGA& _picture)
{
    // Backslashes become forward slashes, for example "fx\\puff" becomes "fx/puff", before the
    // name is passed on to make the level files.
    std::string name = _name;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return TOOL_TextureLevelFiles(name, _picture);
}
