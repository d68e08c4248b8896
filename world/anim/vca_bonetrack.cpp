// Bone tracks: loading and Catmull-Rom evaluation.
#include "vca_bonetrack.h"

#include <cmath>

#include "des_file.h"
#include "vca_local.h"

// Each of the seven curves gets its own key array: the three position curves take _positionKeys
// keys and the four rotation curves take _rotationKeys keys. Load writes keys into these arrays by
// index.
VCA_BoneTrack::VCA_BoneTrack(s32 _positionKeys, s32 _rotationKeys)
    : positionX(_positionKeys), positionY(_positionKeys), positionZ(_positionKeys), rotationW(_rotationKeys),
      rotationX(_rotationKeys), rotationY(_rotationKeys), rotationZ(_rotationKeys), positionKeys(_positionKeys),
      rotationKeys(_rotationKeys)
{
}

void VCA_BoneTrack::Load(VCA_BoneTrack** _entry, DES_Section* _bone, s32 _boneIndex)
{
    // The number of SV sections sets both key counts, so a track loaded here always has as many
    // rotation keys as position keys.
    const s32 samples = (s32)_bone->CountSectionsIndexed("SV", 0x7FFFFFFFu);
    // Any track already in the entry is deleted first, so loading into the same slot twice does
    // not keep two tracks.
    delete *_entry;
    *_entry = nullptr;
    // The entry owns the new track at once, so a fatal key below frees it with the animation.
    VCA_BoneTrack* track = new VCA_BoneTrack(samples, samples);
    *_entry = track;

    DES_Section sample;
    MAT_Vector3 root;
    // With one sample, first and last both come from that sample, so the duration is 0 and the
    // track is untimed. With no samples both stay 0.
    f32 first = 0.0f;
    f32 last = 0.0f;
    for (s32 k = 0; k < samples; ++k) {
        _bone->FindSectionIndexed(&sample, "SV", (u32)k);
        if (k == 0)
            sample.GetFloat("T", &first);
        if (k == samples - 1)
            sample.GetFloat("T", &last);
        VCA_Pose pose;
        VCA_ReadPose(&sample, &pose);
        if (_boneIndex == 0) {
            // The root walks from the origin; its height stays absolute.
            if (k == 0)
                root = pose.position;
            // Worked example: a first root sample at (3,4,1) and a later one at (5,4,1) are stored
            // as keys (0,0,1) and (2,0,1).
            pose.position.x -= root.x;
            pose.position.y -= root.y;
        }
        // Key k is written straight into the arrays that the constructor sized to samples.
        track->positionX.GetKeys()[k] = pose.position.x;
        track->positionY.GetKeys()[k] = pose.position.y;
        track->positionZ.GetKeys()[k] = pose.position.z;
        track->rotationW.GetKeys()[k] = pose.rotation.w;
        track->rotationX.GetKeys()[k] = pose.rotation.x;
        track->rotationY.GetKeys()[k] = pose.rotation.y;
        track->rotationZ.GetKeys()[k] = pose.rotation.z;
    }
    track->duration = last - first;
    // Only positionX and rotationW carry timing, because Evaluate locates on those two and reads
    // the sibling curves at the same indices. Flags 0 leaves the track unclamped, so it loops.
    if (track->IsTimed()) {
        track->positionX.SetTiming(first, track->duration, 0);
        track->rotationW.SetTiming(first, track->duration, 0);
    }
}

bool VCA_BoneTrack::IsTimed() const
{
    // A NaN duration fails the first test. One key on either side is enough to make the track
    // untimed.
    return duration > 0.0f && std::isfinite(duration) && positionKeys >= 2 && rotationKeys >= 2;
}

void VCA_BoneTrack::SetStart(f32 _start)
{
    if (!IsTimed())
        return;
    // The current flags are passed back in, so a clamp set by SetClamp survives each restart that
    // VCA_Bone::Update makes.
    positionX.SetTiming(_start, duration, positionX.GetFlags());
    rotationW.SetTiming(_start, duration, rotationW.GetFlags());
}

void VCA_BoneTrack::SetClamp(u32 _clamp)
{
    // An untimed track reads key 0 whatever its flags.
    if (!IsTimed())
        return;
    // Only the clamp bit is replaced. Start, length and any other flag bits stay as they were.
    const u32 flag = _clamp != 0 ? MAT_Interpolator_Linear_Scalar::FLAG_CLAMP : 0u;
    positionX.SetTiming(positionX.GetStart(), positionX.GetLength(),
                        (positionX.GetFlags() & ~MAT_Interpolator_Linear_Scalar::FLAG_CLAMP) | flag);
    rotationW.SetTiming(rotationW.GetStart(), rotationW.GetLength(),
                        (rotationW.GetFlags() & ~MAT_Interpolator_Linear_Scalar::FLAG_CLAMP) | flag);
}

u32 VCA_BoneTrack::IsClamped() const
{
    // Only positionX is read, since SetClamp always sets the same bit on both timed curves.
    return (positionX.GetFlags() & MAT_Interpolator_Linear_Scalar::FLAG_CLAMP) != 0;
}

void VCA_BoneTrack::GetSplineIndices(s32 _index, s32 _last, s32 _out[4]) const
{
    s32 a = _index - 1;
    s32 b = _index;
    s32 c = _index + 1;
    s32 d = _index + 2;
    // Clamped, the end keys repeat: with _last 4 and index 4 the result is (3,4,4,4). Unclamped,
    // the indices wrap: with index 3 it is (2,3,4,0), with index 4 it is (3,4,0,1), and with index
    // 0 it is (4,0,1,2).
    if (IsClamped()) {
        if (a < 0)
            a = 0;
        if (c > _last)
            c = _last;
        if (d > _last)
            d = _last;
    } else {
        if (a < 0)
            a = _last;
        if (c == _last + 1) {
            c = 0;
            d = 1;
        } else if (d == _last + 1) {
            d = 0;
        }
    }
    _out[0] = a;
    _out[1] = b;
    _out[2] = c;
    _out[3] = d;
}

namespace
{
// These are uniform Catmull-Rom weights for the segment from key b to key c, and they sum to 1 for
// any _f. At _f 0 they are (0,1,0,0), which gives key b; at _f 1 they are (0,0,1,0), which gives
// key c.
void CatmullRom(f32 _f, f32 _w[4])
{
    const f32 f2 = _f * _f;
    const f32 f3 = f2 * _f;
    _w[0] = (-f3 + 2.0f * f2 - _f) / 2.0f;
    _w[1] = (3.0f * f3 - 5.0f * f2 + 2.0f) / 2.0f;
    _w[2] = (-3.0f * f3 + 4.0f * f2 + _f) / 2.0f;
    _w[3] = (f3 - f2) / 2.0f;
}

f32 Spline(const MAT_Interpolator_Linear_Scalar& _curve, const s32 _at[4], const f32 _w[4])
{
    const f32* keys = _curve.GetKeys();
    return _w[0] * keys[_at[0]] + _w[1] * keys[_at[1]] + _w[2] * keys[_at[2]] + _w[3] * keys[_at[3]];
}
}  // namespace

void VCA_BoneTrack::Evaluate(f32 _time, VCA_Pose* _pose) const
{
    if (!IsTimed()) {
        // Nothing to play between: the first sample holds.
        _pose->position = {positionX.GetKeys()[0], positionY.GetKeys()[0], positionZ.GetKeys()[0]};
        _pose->rotation = {rotationW.GetKeys()[0], rotationX.GetKeys()[0], rotationY.GetKeys()[0],
                           rotationZ.GetKeys()[0]};
        return;
    }
    s32 index = 0;
    f32 fraction = 0.0f;
    f32 w[4];
    s32 at[4];
    // The segment index and fraction come from positionX's timing. positionY and positionZ have
    // the same key count, so the same indices fit them.
    positionX.Locate(_time, index, fraction);
    CatmullRom(fraction, w);
    GetSplineIndices(index, positionKeys - 1, at);
    _pose->position = {Spline(positionX, at, w), Spline(positionY, at, w), Spline(positionZ, at, w)};

    // Rotation is located again on rotationW's own timing, which SetStart and SetClamp keep equal
    // to positionX's.
    rotationW.Locate(_time, index, fraction);
    CatmullRom(fraction, w);
    GetSplineIndices(index, rotationKeys - 1, at);
    const MAT_Quaternion q[4] = {{rotationW.GetKeys()[at[0]], rotationX.GetKeys()[at[0]], rotationY.GetKeys()[at[0]],
                                  rotationZ.GetKeys()[at[0]]},
                                 {rotationW.GetKeys()[at[1]], rotationX.GetKeys()[at[1]], rotationY.GetKeys()[at[1]],
                                  rotationZ.GetKeys()[at[1]]},
                                 {rotationW.GetKeys()[at[2]], rotationX.GetKeys()[at[2]], rotationY.GetKeys()[at[2]],
                                  rotationZ.GetKeys()[at[2]]},
                                 {rotationW.GetKeys()[at[3]], rotationX.GetKeys()[at[3]], rotationY.GetKeys()[at[3]],
                                  rotationZ.GetKeys()[at[3]]}};
    // The four neighbouring rotation keys are combined with the same spline weights that the
    // position used.
    _pose->rotation.WeightedSum4(q[0], w[0], q[1], w[1], q[2], w[2], q[3], w[3]);
}
