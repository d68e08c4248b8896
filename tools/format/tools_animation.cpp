/*
 * Builds the text of a character's animation files (the animation set, the reference skeleton
 * file, animation files, and a physical-animation section) and a small three-bone fixture, then
 * writes that fixture to disk. Each text builder pushes lines through a Writer, which indents by
 * depth, drops the one key or section the caller names, and quotes the one mistyped key. The set,
 * reference and animation texts all open a top-level section, emit their counts, then loop over
 * numbered subsections; a dropped subsection keeps the others' numbers. TOOL_MakeAnimationFixture
 * fills the data, and TOOL_WriteAnimationFixture lays out the folders and writes each file.
 */
#include "tools_animation.h"

#include <filesystem>

#include "tools_file.h"

namespace
{
// Holds references to the three control strings of the data being written, so it must not outlive
// that data; text collects the output.
struct Writer
{
    const std::string& omitKey;
    const std::string& mistypedKey;
    const std::string& omitSection;
    std::string text;

    void Line(s32 _depth, const std::string& _key, const std::string& _value)
    {
        if (_key == omitKey)
            return;
        // The quotes go around the value as already formatted, so a mistyped "Name" whose value is
        // already quoted comes out with doubled quotes.
        const std::string value = _key == mistypedKey ? "\"" + _value + "\"" : _value;
        // Four spaces per depth level: depth 2 gives eight spaces before "key = value".
        text += std::string(4 * (size_t)_depth, ' ') + _key + " = " + value + "\n";
    }
    // Opens a section; false (nothing written) when it is the one left out.
    bool Open(s32 _depth, const std::string& _name)
    {
        if (_name == omitSection)
            return false;
        const std::string indent(4 * (size_t)_depth, ' ');
        text += indent + "[" + _name + "]\n" + indent + "{\n";
        return true;
    }
    // Close never skips, so callers only call it after an Open that returned true.
    void Close(s32 _depth) { text += std::string(4 * (size_t)_depth, ' ') + "}\n"; }
};

std::string Quoted(const std::string& _text) { return "\"" + _text + "\""; }

// Joins the values with ", ", so {0, 0, 1} becomes the three TOOL_DesFloat texts separated by
// commas; a count of 0 gives an empty string.
std::string Floats(const f32* _values, size_t _count)
{
    std::string text;
    for (size_t i = 0; i < _count; ++i)
        text += (i == 0 ? "" : ", ") + TOOL_DesFloat(_values[i]);
    return text;
}

TOOL_BoneSample Sample(f32 _time, std::array<f32, 3> _position, std::array<f32, 4> _rotation)
{
    TOOL_BoneSample sample;
    sample.time = _time;
    sample.position = _position;
    sample.rotation = _rotation;
    return sample;
}
}  // namespace

std::string TOOL_AnimationSetText(const TOOL_AnimationSet& _set)
{
    Writer w{_set.omitKey, _set.mistypedKey, _set.omitSection, {}};
    // When the outer section is the omitted one, the result is empty, since nothing else was
    // written yet.
    if (!w.Open(0, "TotalAnimation"))
        return w.text;
    w.Line(1, "Mesh", Quoted(_set.mesh));
    // With numOfAnimation 5 and two entries, "NumOfAnimation = 5" is written but only Animation0
    // and Animation1 follow.
    const s32 count = _set.numOfAnimation != -1 ? _set.numOfAnimation : (s32)_set.animations.size();
    w.Line(1, "NumOfAnimation", std::to_string(count));
    for (size_t i = 0; i < _set.animations.size(); ++i) {
        // Numbering follows list position, so omitting "Animation0" still leaves the next entry
        // named "Animation1".
        if (!w.Open(1, "Animation" + std::to_string(i)))
            continue;
        w.Line(2, "Name", Quoted(_set.animations[i].name));
        w.Line(2, "File", Quoted(_set.animations[i].file));
        w.Close(1);
    }
    w.Close(0);
    return w.text;
}

std::string TOOL_AnimDataText(const TOOL_AnimData& _data)
{
    Writer w{_data.omitKey, _data.mistypedKey, _data.omitSection, {}};
    if (!w.Open(0, "AnimData"))
        return w.text;
    w.Line(1, "NOB", std::to_string(_data.nob != -1 ? _data.nob : (s32)_data.bones.size()));
    // NOSV and the bones' Id and F appear only in reference files; animation files carry T in each
    // sample instead.
    if (_data.reference)
        w.Line(1, "NOSV", std::to_string(_data.nosv));
    for (size_t b = 0; b < _data.bones.size(); ++b) {
        const TOOL_AnimBone& bone = _data.bones[b];
        if (!w.Open(1, "B" + std::to_string(b)))
            continue;
        w.Line(2, "N", Quoted(bone.name));
        if (_data.reference) {
            w.Line(2, "Id", std::to_string(bone.id));
            w.Line(2, "F", std::to_string(bone.father));
        }
        for (size_t k = 0; k < bone.samples.size(); ++k) {
            const TOOL_BoneSample& s = bone.samples[k];
            // Omitting "SV0" removes the first sample of every bone, because each bone numbers its
            // samples from 0.
            if (!w.Open(2, "SV" + std::to_string(k)))
                continue;
            if (!_data.reference)
                w.Line(3, "T", TOOL_DesFloat(s.time));
            w.Line(3, "P", Floats(s.position.data(), 3));
            // The rotation is split as w into Rre and x, y, z into Rim, matching the (w, x, y, z)
            // order of TOOL_BoneSample.
            w.Line(3, "Rre", TOOL_DesFloat(s.rotation[0]));
            w.Line(3, "Rim", Floats(s.rotation.data() + 1, 3));
            // Skin vertices are written only inside the first sample of a reference file; later
            // samples and animation files get none.
            if (_data.reference && k == 0) {
                for (size_t v = 0; v < bone.vertices.size(); ++v) {
                    if (!w.Open(3, "V" + std::to_string(v)))
                        continue;
                    w.Line(4, "I", std::to_string(bone.vertices[v].index));
                    w.Line(4, "W", TOOL_DesFloat(bone.vertices[v].weight));
                    w.Close(3);
                }
            }
            w.Close(2);
        }
        w.Close(1);
    }
    w.Close(0);
    return w.text;
}

std::string TOOL_PhysicalAnimationText(const TOOL_PhysicalAnimation& _physical, s32 _depth)
{
    Writer w{_physical.omitKey, _physical.mistypedKey, _physical.omitSection, {}};
    // _depth lets the section sit inside an enclosing section; its keys are one level deeper and
    // segment keys two.
    if (!w.Open(_depth, "PhysicalAnimation"))
        return w.text;
    const s32 count = _physical.numOfSegment != -1 ? _physical.numOfSegment : (s32)_physical.segments.size();
    w.Line(_depth + 1, "NumOfSegment", std::to_string(count));
    for (size_t i = 0; i < _physical.segments.size(); ++i) {
        const TOOL_PhysicalSegment& segment = _physical.segments[i];
        if (!w.Open(_depth + 1, "Segment" + std::to_string(i)))
            continue;
        const s32 in = _depth + 2;
        w.Line(in, "PositionElasticity", TOOL_DesFloat(segment.positionElasticity));
        w.Line(in, "MinLengthStretch", TOOL_DesFloat(segment.minLengthStretch));
        w.Line(in, "MaxLengthStretch", TOOL_DesFloat(segment.maxLengthStretch));
        w.Line(in, "OrientationElasticity", TOOL_DesFloat(segment.orientationElasticity));
        w.Line(in, "Force", Floats(segment.force.data(), 3));
        w.Line(in, "NOB", std::to_string(segment.nob != -1 ? segment.nob : (s32)segment.bones.size()));
        // Segment bones are plain keys B0, B1 ... rather than sections, so omitKey "B0" drops that
        // key and omitSection has no effect on them.
        for (size_t b = 0; b < segment.bones.size(); ++b)
            w.Line(in, "B" + std::to_string(b), std::to_string(segment.bones[b]));
        w.Close(_depth + 1);
    }
    w.Close(_depth);
    return w.text;
}

TOOL_AnimationFixture TOOL_MakeAnimationFixture()
{
    TOOL_AnimationFixture f;
    // A 1 x 3 grid in the xy plane turned upright: rows at z = 0, 1, 2, 3.
    f.mesh = TOOL_MeshGrid(1, 3, 1);
    // Moves each vertex's y into z and zeroes y, so a vertex (x, 2, z) becomes (x, 0, 2) and its
    // original z is discarded.
    for (std::array<f32, 3>& v : f.mesh.vertices) {
        v[2] = v[1];
        v[1] = 0.0f;
    }

    // Bone frames: the root at the origin, the spine 1 up, the head 1 above the spine.
    TOOL_AnimBone root{"root", 10, 0, {Sample(0.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f})}, {}};
    // F holds the id of the bone above: spine's 10 is root's Id, head's 20 is spine's.
    TOOL_AnimBone spine{"spine", 20, 10, {Sample(0.0f, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f})}, {}};
    TOOL_AnimBone head{"head", 30, 20, {Sample(0.0f, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f})}, {}};
    // Rows of two vertices: row z (vertices 2z, 2z + 1). A shared row's bytes are 128 and 127,
    // so every vertex weighs 255 in all.
    root.vertices = {{0, 1.0f}, {1, 1.0f}, {2, 0.503f}, {3, 0.503f}};
    spine.vertices = {{2, 0.5f}, {3, 0.5f}, {4, 0.503f}, {5, 0.503f}};
    head.vertices = {{4, 0.5f}, {5, 0.5f}, {6, 1.0f}, {7, 1.0f}};
    // The reference file keeps Id, F and vertices and leaves nosv at its default of 1, matching
    // one sample per bone.
    f.reference.reference = true;
    f.reference.bones = {root, spine, head};

    const f32 s = 0.38268343f;  // sin 22.5 degrees
    // (c, 0, 0, ±s) is a unit quaternion with a half-angle of 22.5 degrees, which gives the
    // 45-degree turns about z below.
    const f32 c = 0.92387953f;
    f.walk.reference = false;
    TOOL_AnimBone walkRoot{"root", 0, 0, {}, {}};
    TOOL_AnimBone walkSpine{"spine", 0, 0, {}, {}};
    TOOL_AnimBone walkHead{"head", 0, 0, {}, {}};
    // Samples at t = 0, 0.25, 0.5, 0.75, 1.0; the root's x equals k, so it slides from 0 to 4.
    for (s32 k = 0; k < 5; ++k) {
        const f32 t = 0.25f * (f32)k;
        walkRoot.samples.push_back(Sample(t, {(f32)k, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}));
        // The spine turns about z by 0, 45, 0, -45, 0 degrees.
        const f32 sz = k == 1 ? s : (k == 3 ? -s : 0.0f);
        // Odd k gives w = c: k = 1 yields (c, 0, 0, s), k = 3 yields (c, 0, 0, -s), and even k the
        // identity.
        walkSpine.samples.push_back(Sample(t, {0.0f, 0.0f, 1.0f}, {k % 2 == 1 ? c : 1.0f, 0.0f, 0.0f, sz}));
        walkHead.samples.push_back(Sample(t, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}));
    }
    f.walk.bones = {walkRoot, walkSpine, walkHead};

    f.wave.reference = false;
    TOOL_AnimBone waveHead{"head", 0, 0, {}, {}};
    TOOL_AnimBone waveSpine{"spine", 0, 0, {}, {}};
    TOOL_AnimBone waveRoot{"root", 0, 0, {}, {}};
    for (s32 k = 0; k < 3; ++k) {
        const f32 t = 0.25f * (f32)k;
        // Only the middle sample (t = 0.25) turns the head, by (c, s, 0, 0), a 45-degree turn
        // about x; the first and last are the identity.
        waveHead.samples.push_back(Sample(t, {0.0f, 0.0f, 1.0f}, {k == 1 ? c : 1.0f, k == 1 ? s : 0.0f, 0.0f, 0.0f}));
        waveSpine.samples.push_back(Sample(t, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}));
        waveRoot.samples.push_back(Sample(t, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}));
    }
    // The bones are listed head first, so B0 is "head" here while B0 is "root" in the reference
    // file; the ids stay 0 because animation files do not write them.
    f.wave.bones = {waveHead, waveSpine, waveRoot};

    f.set.mesh = "walker.msh";
    f.set.animations = {{"Walk", "walker_walk.des"}, {"Wave", "walker_wave.des"}};
    return f;
}

u32 TOOL_WriteAnimationFixture(const std::string& _root, const TOOL_AnimationFixture& _fixture,
                               const std::string& _setName)
{
    // An empty _root gives paths relative to the working directory.
    const std::string root = _root.empty() ? "" : _root + "/";
    std::error_code error;
    // Folder creation errors are ignored; a missing folder shows up as a failed write below.
    for (const char* folder : {"vfx/msh", "dat/animation", "animation"})
        std::filesystem::create_directories(root + folder, error);
    u32 ok = TOOL_WriteMesh((root + "vfx/msh/" + _fixture.set.mesh).c_str(), _fixture.mesh);
    ok &= TOOL_WriteBytes((root + "dat/animation/" + _setName).c_str(), TOOL_AnimationSetText(_fixture.set));
    ok &= TOOL_WriteBytes((root + "animation/" + _fixture.set.mesh).c_str(), TOOL_AnimDataText(_fixture.reference));
    // Animation files are paired with walk and wave by list position, and only the first two
    // entries are written.
    const TOOL_AnimData* files[2] = {&_fixture.walk, &_fixture.wave};
    for (size_t i = 0; i < _fixture.set.animations.size() && i < 2; ++i)
        ok &= TOOL_WriteBytes((root + "animation/" + _fixture.set.animations[i].file).c_str(),
                              TOOL_AnimDataText(*files[i]));
    // A write that returns 0 clears ok, yet the later writes still run.
    return ok;
}
