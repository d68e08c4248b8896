// Helpers that node classes hung under bodies share: the file a description section came
// from, a mandatory subsection, bounded numbers, and the link of a son's frame to its father
// body's frame.
#pragma once

#include "des_file.h"
#include "nod_body.h"
#include "os_types.h"

// The name of the file a section was read from ("" when it has none).
inline const char* NOD_DesFileName(const DES_Section& _section)
{
    return _section.GetFile() != nullptr ? _section.GetFile()->GetName() : "";
}

// The subsection _name of _data; a missing one is fatal, reported for the reader _where.
inline DES_Section NOD_RequireSection(DES_Section& _data, const char* _name, const char* _where)
{
    DES_Section section;
    if (!_data.FindSection(&section, _name))
        DES_FatalSection(_where, _name, NOD_DesFileName(_data));
    return section;
}

// The limit of a number in a description that sizes memory or work, whether its items are
// sections of the file (which must then be there too) or room with nothing behind it (buzzers
// to launch, shots in a burst, samples of a trail): far above any real scene, so only a broken
// file reaches it.
constexpr u32 NOD_COUNT_LIMIT = 65536;

// An integer whose values below 1 mean "none" as the format has them, and whose larger values
// stop above _limit with the refusal of DES_Section::GetCapacity (key, value and file named).
inline s32 NOD_GetBoundedS32(DES_Section& _section, const char* _key, u32 _limit)
{
    s32 value = 0;
    _section.GetS32(_key, &value);
    if (value > 0)
        _section.GetCapacity(_key, _limit, &value);
    return value;
}

// The subsections _stem0 .. _stem<_count - 1> must all be there before anything is made for
// them: the first one missing is fatal as the reader _where reports a missing section.
inline void NOD_RequireSectionsIndexed(DES_Section& _section, const char* _stem, u32 _count, const char* _where)
{
    const u32 held = _section.CountSectionsIndexed(_stem, _count);
    if (held < _count)
        DES_FatalSectionIndexed(_where, _stem, held, NOD_DesFileName(_section));
}

// A node entering the simulation under a body moves with it: its track is read in the
// father's frame from then on.
inline void NOD_LinkToFather(NOD_Body& _node)
{
    if (NOD_Body* father = NOD_Body::DynamicCast(_node.GetFather()))
        _node.GetCS().SetParent(&father->GetCS());
}

// A node leaving the simulation stops where its track has it at _time: the track restarts
// there at rest, and the attached frame, if any, takes that frame.
inline void NOD_RestAtTrackFrame(NOD_Body& _node, f32 _time)
{
    const MAT_Matrix34 frame = *_node.GetCS().GetTrack().GetAt(_time, nullptr);
    _node.GetCS().SetTransform(_time, frame);
}
