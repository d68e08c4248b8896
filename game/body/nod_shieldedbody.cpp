// Shielded bodies: the shield's description, its per-step damage from the collision pass and
// the death test.
#include "nod_shieldedbody.h"

#include "cod_physical.h"
#include "des_file.h"
#include "nod_bodyreplicator.h"
#include "nod_replicator.h"
#include "sim_clock.h"

RTI_IMPLEMENT_CLASS(NOD_ShieldedBody, "NOD_Body")

void NOD_ShieldedBody::RegisterStreamCreator()
{
    // The stream creator registered for this class is the shared NOD_Replicator::CreateFromStream,
    // not a creator of its own.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Replicator::CreateFromStream);
}

namespace
{
// The world velocity of a body's description this step: a vessel-like body's own motion, a
// projectile's displacement over one step; zero for the others.
MAT_Vector3 PartnerVelocity(COD_Physical* _physical)
{
    // Only a description that answers a vessel has a velocity of its own; every other kind counts
    // as at rest.
    if (COD_Physical_Vessel* vessel = _physical->GetVessel())
        return vessel->GetVelocity();
    return MAT_Vector3();
}

MAT_Vector3 ProjectileVelocity(COD_Physical* _physical)
{
    // The per-step segment delta is scaled by the clock's oneOverDt: with oneOverDt = 50, a bullet
    // delta of (2, 0, 0) gives a velocity of (100, 0, 0).
    const f32 perStep = SIM_GetSimulationClock().oneOverDt;
    if (_physical->m_kind == COD_KIND_BULLET)
        return static_cast<COD_Physical_Bullet*>(_physical)->m_segment.m_delta * perStep;
    if (_physical->m_kind == COD_KIND_TORPEDO)
        return static_cast<COD_PhysicalTorpedo*>(_physical)->m_segment.m_delta * perStep;
    // Shooters that are neither bullets nor torpedoes fall back to the vessel velocity, or to
    // zero.
    return PartnerVelocity(_physical);
}

// The other body of a list entry, when it has both a shield and a physical description.
NOD_Body* Hitter(const RTI_Pointer& _entry, SHL_Shield** _shield, COD_Physical** _physical)
{
    // An entry that is not a body is skipped. The two outputs are written whenever the entry is a
    // body, even when one of them is null, so callers test the return value, not the pointers.
    NOD_Body* body = NOD_Body::DynamicCast(static_cast<NOD_Node*>(_entry.Get()));
    if (body == nullptr)
        return nullptr;
    *_shield = body->GetShield();
    *_physical = body->GetAggregate().GetPhysical();
    return (*_shield != nullptr && *_physical != nullptr) ? body : nullptr;
}
}  // namespace

NOD_ShieldedBody::NOD_ShieldedBody(MOT_MotionState* _motionState) : NOD_Body(_motionState) {}

NOD_ShieldedBody::~NOD_ShieldedBody() = default;

NOD_Node* NOD_ShieldedBody::Clone()
{
    // Only the shield state is copied. The clone is built with no motion state.
    NOD_ShieldedBody* clone = new NOD_ShieldedBody();
    clone->m_shield.CopyFrom(m_shield);
    return clone;
}

void NOD_ShieldedBody::ParseIniFile_Des(DES_Section& _data) { ParseIniFile(_data); }

void NOD_ShieldedBody::ParseIniFile(DES_Section& _data)
{
    DES_Section shield;
    // A missing Shield section is fatal. The report names the file when the section has one.
    if (_data.FindSection(&shield, "Shield") == 0)
        DES_FatalSection("NOD_ShieldedBody::ParseIniFile()", "Shield",
                         _data.GetFile() != nullptr ? _data.GetFile()->GetName() : "");
    m_shield.Parse(&shield);
}

// Each step only tests for exhaustion; damage arrives separately through ApplyContactsToShield.
void NOD_ShieldedBody::HeartBeat() { CheckShield(); }

SHL_Shield* NOD_ShieldedBody::GetShield() { return &m_shield; }

void NOD_ShieldedBody::CheckShield()
{
    // An exhausted shield queues the body through GC_AddNode; nothing else is done to the body
    // here.
    if (m_shield.IsExhausted() != 0)
        NOD_Node::GC_AddNode(this);
}

void NOD_ShieldedBody::ApplyContactsToShield()
{
    COD_Physical* physical = GetAggregate().GetPhysical();
    if (physical == nullptr)
        return;
    // The kind of this body's description chooses which lists are read. Players also take terrain
    // hits, free and ground bodies read partner contacts and shot hits, generic descriptions read
    // both through their own getters, and torpedoes react to their impact flags.
    switch (physical->m_kind) {
    case COD_KIND_PLAYER:
        ApplyPlayerContacts();
        break;
    case COD_KIND_FREE_BODY:
    case COD_KIND_GROUND_BODY:
        ApplyVesselContacts();
        break;
    case COD_KIND_GENERIC:
        ApplyGenericContacts();
        break;
    case COD_KIND_TORPEDO:
        ApplyTorpedoContacts();
        break;
    default:
        break;  // bullets and cameras take no damage
    }
}

void NOD_ShieldedBody::ApplyShotHits(COD_PhysicalShotHits* _hits, const MAT_Matrix34& _ownMatrix)
{
    if (_hits == nullptr)
        return;
    // Each shot hit whose shooter has both a shield and a description passes a hit with the
    // projectile's velocity, with this body treated as at rest.
    for (s32 i = 0; i < _hits->count; ++i) {
        SHL_Shield* shield = nullptr;
        COD_Physical* physical = nullptr;
        if (Hitter(_hits->shooters[i], &shield, &physical) == nullptr)
            continue;
        m_shield.PropagateHit(shield, ProjectileVelocity(physical), MAT_Vector3(), _ownMatrix, 1.0f);
    }
}

void NOD_ShieldedBody::ApplyPartnerContacts(COD_PhysicalContacts* _contacts, const MAT_Matrix34& _ownMatrix)
{
    if (_contacts == nullptr)
        return;
    for (s32 i = 0; i < _contacts->count; ++i) {
        SHL_Shield* shield = nullptr;
        COD_Physical* physical = nullptr;
        if (Hitter(_contacts->bodies[i], &shield, &physical) == nullptr)
            continue;
        // Only partners whose kind lies in the range COD_KIND_PLAYER to COD_KIND_GROUND_BODY pass
        // on damage here, so this test depends on the order of the kind values.
        if (physical->m_kind >= COD_KIND_PLAYER && physical->m_kind <= COD_KIND_GROUND_BODY)
            m_shield.PropagateHit(shield, PartnerVelocity(physical), MAT_Vector3(), _ownMatrix, 1.0f);
    }
}

void NOD_ShieldedBody::ApplyPlayerContacts()
{
    COD_Physical_Vessel* vessel = GetAggregate().GetPhysical()->GetVessel();
    if (vessel == nullptr)
        return;
    // The vessel's own transform is used when present; otherwise the aggregate's matrix stands in.
    const MAT_Matrix34& own = vessel->m_transform != nullptr ? *vessel->m_transform : GetAggregate().GetMatrix();
    const MAT_Vector3 ownVelocity = vessel->GetVelocity();
    // Terrain contact damages the shield with the vessel's own velocity.
    if (vessel->m_terrainContact != 0)
        m_shield.TerrainHit(ownVelocity, own);
    for (s32 i = 0; i < vessel->m_contacts.count; ++i) {
        SHL_Shield* shield = nullptr;
        COD_Physical* physical = nullptr;
        if (Hitter(vessel->m_contacts.bodies[i], &shield, &physical) == nullptr)
            continue;
        // Unlike ApplyPartnerContacts, the player's own velocity goes in. Generic partners hit as
        // if at rest, and partners of any other kind, players included, do no damage.
        if (physical->m_kind == COD_KIND_FREE_BODY || physical->m_kind == COD_KIND_GROUND_BODY)
            m_shield.PropagateHit(shield, PartnerVelocity(physical), ownVelocity, own, 1.0f);
        else if (physical->m_kind == COD_KIND_GENERIC)
            m_shield.PropagateHit(shield, MAT_Vector3(), ownVelocity, own, 1.0f);
    }
    ApplyShotHits(&vessel->m_shotHits, own);
}

void NOD_ShieldedBody::ApplyVesselContacts()
{
    COD_Physical_Vessel* vessel = GetAggregate().GetPhysical()->GetVessel();
    if (vessel == nullptr)
        return;
    const MAT_Matrix34& own = vessel->m_transform != nullptr ? *vessel->m_transform : GetAggregate().GetMatrix();
    ApplyPartnerContacts(&vessel->m_contacts, own);
    ApplyShotHits(&vessel->m_shotHits, own);
}

void NOD_ShieldedBody::ApplyGenericContacts()
{
    // There is no vessel test here: transform, contacts and shot hits come from the description's
    // own getters, and a null list is ignored by the callee.
    COD_Physical* physical = GetAggregate().GetPhysical();
    const MAT_Matrix34* transform = physical->GetTransform();
    const MAT_Matrix34& own = transform != nullptr ? *transform : GetAggregate().GetMatrix();
    ApplyPartnerContacts(physical->GetContacts(), own);
    ApplyShotHits(physical->GetShotHits(), own);
}

void NOD_ShieldedBody::ApplyTorpedoContacts()
{
    COD_Physical* physical = GetAggregate().GetPhysical();
    // The kind is tested again, so the static_cast below stays valid even when this method is
    // reached without going through ApplyContactsToShield.
    if (physical->m_kind != COD_KIND_TORPEDO)
        return;
    COD_PhysicalTorpedo* torpedo = static_cast<COD_PhysicalTorpedo*>(physical);
    // A torpedo that struck terrain or a body has its right face set from GetFaceInMax before its
    // shot hits are applied.
    if (torpedo->m_terrainHit != 0 || torpedo->m_bodyHit != 0)
        m_shield.SetFace(SHL_FACE_RIGHT, 0, m_shield.GetFaceInMax(SHL_FACE_RIGHT));
    const MAT_Matrix34& own = torpedo->m_transform != nullptr ? *torpedo->m_transform : GetAggregate().GetMatrix();
    ApplyShotHits(&torpedo->m_shotHits, own);
}

// Shielded bodies replicate through NOD_ShieldReplicator in place of the body replicator.
NOD_Replicator* NOD_ShieldedBody::CreateReplicator() { return new NOD_ShieldReplicator(); }
