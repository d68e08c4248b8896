// The animation set of a character and what the character builds from it.
#include "nod_characterset.h"

#include "bhv_behaviourlist.h"
#include "brisel_cache.h"
#include "des_file.h"
#include "mat_geometry.h"
#include "mem_alloc.h"
#include "mot_oldone.h"
#include "nod_body.h"
#include "nod_bodylink.h"
#include "os_fatal.h"
#include "sim_clock.h"
#include "vca_animdata.h"
#include "vca_cache.h"
#include "vca_skin.h"

namespace
{
// Size of the stack buffer that Load reads the "AnimationFile" name into; the read is capped at
// this size.
constexpr u32 NAME_BYTES = 256;

// The animation-set cache is looked up on each call rather than held. Every caller therefore sees
// null while no global cache exists.
CON_Cache<VCA_Cache>* AnimationSets()
{
    return Brisel_TheCache != nullptr ? Brisel_TheCache->GetAnimationCache() : nullptr;
}
}  // namespace

NOD_AnimationSetReference::~NOD_AnimationSetReference()
{
    // The handle is released only if Acquire stored one and the cache still exists when the
    // reference is destroyed.
    if (m_handle != 0 && AnimationSets() != nullptr)
        AnimationSets()->Release(m_handle);
}

void NOD_AnimationSetReference::Acquire(const char* _name)
{
    CON_Cache<VCA_Cache>* sets = AnimationSets();
    if (sets == nullptr)
        OS_Fatal("CON_Cache::Allocate() file not found", _name);
    // Allocate takes a reference on the named set. The handle it returns is what Get and the
    // destructor later use.
    m_handle = sets->Allocate(_name, 1);
}

VCA_Cache* NOD_AnimationSetReference::Get() const
{
    return m_handle != 0 && AnimationSets() != nullptr ? AnimationSets()->Get(m_handle) : nullptr;
}

NOD_CharacterSet::~NOD_CharacterSet() { MEM_Free(m_handles); }

void NOD_CharacterSet::Load(DES_Section& _data, const char* _where)
{
    // The skeleton, the controller's slots and the behaviours are built once.
    if (m_set.GetHandle() != 0)
        OS_Fatal(_where, OS_Format("second description in file \"%s\"", NOD_DesFileName(_data)));
    DES_Section animation = NOD_RequireSection(_data, "Animation", _where);
    char name[NAME_BYTES] = {};
    animation.GetString("AnimationFile", name, sizeof(name));
    m_set.Acquire(name);
    VCA_Cache* set = m_set.Get();
    // The skin and the skeleton's source path come from the shared set. The controller is given
    // the skeleton before any animation is added to it.
    skin = set->skin;
    skeleton.Load(set->path);
    controller.SetSkeleton(&skeleton);
    // A negative animation count is treated as zero. In that case no buffer is allocated and the
    // loop adds nothing.
    const s32 count = set->NumOfAnimation > 0 ? set->NumOfAnimation : 0;
    if (count > 0)
        m_handles = (s32*)MEM_AllocOrDie((u32)count * (u32)sizeof(s32), _where);
    m_count = count;
    // m_handles[i] holds the controller handle for set->animations[i], so an index into the set
    // also indexes this array.
    for (s32 i = 0; i < count; ++i)
        m_handles[i] = controller.AddAnimation(&set->animations[i]);
}

void NOD_CharacterSet::GetBoundingBox(NOD_Body& _body, f32* _box, f32 _time)
{
    // The box is the unit cube placed by the body's world transform at _time. It does not depend
    // on the skeleton's pose.
    MAT_AABox::UnitCube().Placed(*_body.GetWorldTransform(_time)).GetFloats(_box);
}

void NOD_CharacterSet::Animate(f32 _time)
{
    controller.Update(_time);
    // The controller poses the skeleton for _time first. Skinning then runs only when a skin with
    // a mesh exists.
    if (skin != nullptr && skin->GetMesh() != nullptr)
        skin->ComputeAnimatedMesh(1.0f, &skeleton);
}

void NOD_StepCharacter(NOD_Body& _body, BHV_ActionBehaviourSlot& _actions, MOT_OldOne& _motion)
{
    // The behaviours run first so that their requests shape this step. Then come friction,
    // translation, rotation and integration. The integrated frame is recorded at the step's end
    // time, clock.time + clock.dt.
    _actions.Handle();
    const SIM_Clock& clock = SIM_GetSimulationClock();
    _motion.ApplyFrictionOnFreeAxes(clock);
    _motion.Translation.Step(clock, _motion.State);
    _motion.Rotation.Step(clock, _motion.State);
    _motion.State.Integrate(clock);
    _body.GetCS().RecordStep(clock.time + clock.dt, _motion.State.frame, _motion.State.GetVelocity());
}
