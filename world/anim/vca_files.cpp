// The shared readers of reference and animation files.
#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_string.h"
#include "vca_local.h"

void VCA_OpenAnimData(DES_File* _file, DES_Section* _animData, const char* _path, const char* _where)
{
    DES_Section root;
    _file->Open(&root, _path);
    // Without the AnimData section the reader stops, and the error names the file.
    if (!root.FindSection(_animData, "AnimData"))
        DES_FatalSection(_where, "AnimData", _file->GetName());
}

s32 VCA_ReadBoneCount(DES_Section* _animData)
{
    // Each bone is a section of the file, which its reader finds before it makes anything.
    return _animData->GetCount("NOB", DES_LIMIT_FAR_ABOVE_ANY_SCENE);
}

void VCA_FindBone(DES_Section* _animData, s32 _index, DES_Section* _bone, const char* _where)
{
    if (!_animData->FindSectionIndexed(_bone, "B", (u32)_index))
        DES_FatalSectionIndexed(_where, "B", (u32)_index, _animData->GetFile()->GetName());
}

void VCA_FindFirstSample(DES_Section* _bone, DES_Section* _sample, const char* _where)
{
    if (!_bone->FindSection(_sample, "SV0"))
        DES_FatalSection(_where, "SV0", _bone->GetFile()->GetName());
}

void* VCA_AllocArray(s32 _count, u32 _size, const char* _where)
{
    // A negative count becomes 0 bytes. The product is taken in 64 bits, so a large count times a
    // large size cannot wrap past the limit check.
    const u64 bytes = (u64)(_count > 0 ? _count : 0) * _size;
    if (bytes > 0xFFFFFFF0u)
        MEM_FatalRefused(bytes, _where, "out of memory");
    return MEM_AllocOrDie((u32)bytes, _where);
}

void VCA_ReadPose(DES_Section* _sample, VCA_Pose* _pose)
{
    f32 p[3];
    f32 im[3];
    f32 re = 0.0f;
    _sample->GetVector3("P", p);
    _sample->GetFloat("Rre", &re);
    _sample->GetVector3("Rim", im);
    _pose->position = {p[0], p[1], p[2]};
    // The real part Rre goes first, as w. This is the same w, x, y, z order in which Evaluate
    // builds quaternions from the rotation curves.
    _pose->rotation = {re, im[0], im[1], im[2]};
}
