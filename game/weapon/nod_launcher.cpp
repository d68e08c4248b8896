// Torpedo and buzzer launchers and the NPC gun: descriptions, entering the simulation on the
// father's frame, firing.
#include "nod_launcher.h"

#include "bhv_attackerslots.h"
#include "brisel_simulation.h"
#include "brisel_spawn.h"
#include "des_file.h"
#include "mat_random.h"
#include "nod_bodylink.h"
#include "nod_buzzer.h"
#include "nod_message.h"
#include "nod_torpedo.h"
#include "os_fatal.h"
#include "sim_clock.h"

RTI_IMPLEMENT_CLASS(NOD_TorpedoLauncher, "NOD_Body")
RTI_IMPLEMENT_CLASS(NOD_BuzzerLauncher, "NOD_Body")
RTI_IMPLEMENT_CLASS(NOD_NPC_Gun, "NOD_Body")

namespace
{
constexpr const char* NPC_GUN_PARSE = "NOD_NPC_Gun::ParseIniFile";

// Null for null or for a node of another class.
template <class T>
T* CastNode(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(T::GetStaticClassDefinition()))
        return nullptr;
    return static_cast<T*>(_node);
}

// Node_EnterSimulation and Node_LeaveSimulation of all three: hung on _frame (when there is
// one), restarted at rest where the local frame is now, no message to the sons. Null when the
// message is another one; it is then still the caller's.
bool HandleSimulationMessage(NOD_Body& _body, NOD_Message* _message, NOD_CS* _frame)
{
    const auto enter = [&] {
        if (_frame != nullptr)
            _body.GetCS().SetParent(_frame);
        _body.SetFlags(_body.GetFlags() | NOD_Node::FLAG_IN_SIMULATION);
        const f32 now = SIM_GetSimulationClock().time;
        // The local sample is taken after any reparenting, and SetTransform restarts the track
        // from this single sample.
        const MAT_Matrix34 local = *_body.GetCS().GetTrack().GetAt(now, nullptr);
        _body.SetTransform(now, local);
    };
    // Leaving clears only the flag: the parent and the track stay as they are.
    const auto leave = [&] { _body.SetFlags(_body.GetFlags() & ~(u32)NOD_Node::FLAG_IN_SIMULATION); };
    return NOD_HandledSimulation(_message, enter, leave) != 0;
}

// The father body's own frame, or none.
NOD_CS* FatherFrame(const NOD_Node& _node)
{
    NOD_Body* father = NOD_Body::DynamicCast(_node.GetFather());
    return father != nullptr ? &father->GetCS() : nullptr;
}

// This body's world frame now.
const MAT_Matrix34& WorldNow(NOD_Body& _body) { return *_body.GetWorldTransform(SIM_GetSimulationClock().time); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// NOD_TorpedoLauncher

NOD_TorpedoLauncher::~NOD_TorpedoLauncher() = default;

void NOD_TorpedoLauncher::ParseIniFile_Des(DES_Section& _data) { _data.GetS32("TorpedoType", &m_torpedoType); }

NOD_Message* NOD_TorpedoLauncher::ProcessMessage(NOD_Message* _message)
{
    if (HandleSimulationMessage(*this, _message, FatherFrame(*this)))
        return nullptr;
    return NOD_Node::ProcessMessage(_message);
}

NOD_Torpedo* NOD_TorpedoLauncher::Fire(NOD_Node* _target)
{
    BHV_AttackerSlots* slots = nullptr;
    if (_target != nullptr) {
        // With a target, it must be a body that has torpedo slots with one free; otherwise nothing
        // is spawned.
        NOD_Body* target = NOD_Body::DynamicCast(_target);
        slots = target != nullptr ? target->GetTorpedoSlots() : nullptr;
        if (slots == nullptr || slots->HasFreeSlot() == 0)
            return nullptr;
    }
    if (Brisel_TheSpawn == nullptr)
        return nullptr;
    NOD_Node* owner = GetOwner();
    // Stays default-constructed when the owner is not a body.
    MAT_Vector3 velocity;
    if (NOD_Body* body = NOD_Body::DynamicCast(owner))
        body->GetVelocity(&velocity);
    NOD_Torpedo* torpedo = Brisel_TheSpawn->SpawnTorpedo(m_torpedoType, owner, WorldNow(*this), velocity, _target);
    // Only a targeted torpedo takes a slot; without a target, no slot is checked or used.
    if (slots != nullptr)
        slots->Add(torpedo);
    return torpedo;
}

NOD_TorpedoLauncher* NOD_TorpedoLauncher::DynamicCast(NOD_Node* _node) { return CastNode<NOD_TorpedoLauncher>(_node); }

// ---------------------------------------------------------------------------------------------
// NOD_BuzzerLauncher

NOD_BuzzerLauncher::~NOD_BuzzerLauncher() = default;

void NOD_BuzzerLauncher::ParseIniFile_Des(DES_Section& _data)
{
    _data.GetFloat("MeanEjectVelocity", &m_meanEjectVelocity);
    _data.GetFloat("DevEjectVelocity", &m_devEjectVelocity);
    _data.GetFloat("MeanTumblingVelocity", &m_meanTumblingVelocity);
    _data.GetFloat("DevTumblingVelocity", &m_devTumblingVelocity);
}

NOD_Message* NOD_BuzzerLauncher::ProcessMessage(NOD_Message* _message)
{
    if (HandleSimulationMessage(*this, _message, FatherFrame(*this)))
        return nullptr;
    return NOD_Node::ProcessMessage(_message);
}

NOD_Buzzer* NOD_BuzzerLauncher::Launch()
{
    // Returning here, before any draw, leaves the generator untouched.
    if (Brisel_TheSimulation == nullptr)
        return nullptr;
    MAT_Random& random = Brisel_TheSimulation->random;
    f32 a = random.Gaussian(m_meanTumblingVelocity, m_devTumblingVelocity);
    f32 b = random.Gaussian(m_meanTumblingVelocity, m_devTumblingVelocity);
    f32 c = random.Gaussian(m_meanTumblingVelocity, m_devTumblingVelocity);
    // Each way round with the same chance, the signs drawn last to first.
    if (MAT_RandomUnit(random.Next()) > 0.5)
        c = -c;
    if (MAT_RandomUnit(random.Next()) > 0.5)
        b = -b;
    if (MAT_RandomUnit(random.Next()) > 0.5)
        a = -a;
    const f32 eject = random.Gaussian(m_meanEjectVelocity, m_devEjectVelocity);
    // Checked after the draws, so a missing spawner still consumes them and later draws in the run
    // stay the same.
    if (Brisel_TheSpawn == nullptr)
        return nullptr;
    // The tumble vector is (c, b, a), so the first tumble draw becomes the z component.
    return Brisel_TheSpawn->SpawnBuzzer(GetOwner(), WorldNow(*this), eject, MAT_Vector3(c, b, a));
}

NOD_BuzzerLauncher* NOD_BuzzerLauncher::DynamicCast(NOD_Node* _node) { return CastNode<NOD_BuzzerLauncher>(_node); }

// ---------------------------------------------------------------------------------------------
// NOD_NPC_Gun

NOD_NPC_Gun::~NOD_NPC_Gun() = default;

void NOD_NPC_Gun::ParseIniFile_Des(DES_Section& _data)
{
    // Every re-read leaves the gun idle: no firing node, phase 0, counter 0, never shot.
    m_firing.Set(nullptr);
    m_currentPhase = 0;
    m_shotCounter = 0;
    m_lastShotTime = NEVER_SHOT;
    _data.GetS32("BulletType", &m_bulletType);
    _data.GetS32("NumOfFieringPhases", &m_numOfPhases);
    _data.GetFloat("SingleShotDelay", &m_singleShotDelay);
    // Without a phase the cycle would take the next phase modulo 0.
    if (m_numOfPhases > MAX_PHASES || m_numOfPhases < 1)
        OS_Fatal(NPC_GUN_PARSE, "wrong number of FieringPhases");
    for (s32 i = 0; i < m_numOfPhases; ++i) {
        DES_Section phase;
        // A missing "Phase<i>" subsection is fatal and names the description file, or an empty
        // name when there is none.
        if (_data.FindSectionIndexed(&phase, "Phase", (u32)i) == 0)
            DES_FatalSectionIndexed(NPC_GUN_PARSE, "Phase", (u32)i,
                                    _data.GetFile() != nullptr ? _data.GetFile()->GetName() : "");
        // Only counted as they are fired: no room is kept for them.
        m_phases[i].shots = phase.GetCapacityOrNone("NumOfShotsToEmit", DES_LIMIT_FAR_ABOVE_ANY_SCENE);
        phase.GetFloat("DelayTimeBetweenCycles", &m_phases[i].delay);
    }
}

NOD_Message* NOD_NPC_Gun::ProcessMessage(NOD_Message* _message)
{
    NOD_Body* father = NOD_Body::DynamicCast(GetFather());
    // Hung on the father's mount frame; with no father body the frame is null and the gun is not
    // reparented.
    if (HandleSimulationMessage(*this, _message, father != nullptr ? father->GetMountFrame() : nullptr))
        return nullptr;
    return NOD_Node::ProcessMessage(_message);
}

// Takes the shooter as it is at this call; a later SetShooter does not change a fire that is
// already running.
void NOD_NPC_Gun::StartFire() { m_firing.Set(GetShooterNode()); }

void NOD_NPC_Gun::StopFire()
{
    m_firing.Set(nullptr);
    // Leaves the gun between bursts in the last phase, so after the last phase's delay the cycle
    // advances to (n - 1 + 1) % n = 0.
    m_currentPhase = m_numOfPhases - 1;
    m_shotCounter = -1;
}

void NOD_NPC_Gun::HeartBeat()
{
    NOD_Node* firing = GetFiring();
    // A gun made in code without a description has no phase to cycle through.
    if (!IsInSimulation() || firing == nullptr || m_numOfPhases < 1)
        return;
    const f32 now = SIM_GetSimulationClock().time;
    // A counter other than -1 means a burst is running. With 3 shots, the burst's first shot sets
    // it to 1, the next shot to 2, and the third reaches 3 and resets it to -1.
    if (m_shotCounter != -1) {
        if (m_lastShotTime + m_singleShotDelay > now)
            return;
        // Compared only once raised: a burst of one shot (or less) never ends.
        ++m_shotCounter;
        if (m_shotCounter == m_phases[m_currentPhase].shots)
            m_shotCounter = -1;
    } else {
        // Waits the delay of the phase just finished, counted from that phase's last shot, and
        // then starts the next phase with its first shot.
        if (m_lastShotTime + m_phases[m_currentPhase].delay > now)
            return;
        m_currentPhase = (m_currentPhase + 1) % m_numOfPhases;
        m_shotCounter = 1;
    }
    // The shot time is recorded even without a spawner, so the cadence holds.
    m_lastShotTime = now;
    if (Brisel_TheSpawn != nullptr)
        Brisel_TheSpawn->SpawnBullet(m_bulletType, firing, WorldNow(*this));
}

NOD_NPC_Gun* NOD_NPC_Gun::DynamicCast(NOD_Node* _node) { return CastNode<NOD_NPC_Gun>(_node); }
