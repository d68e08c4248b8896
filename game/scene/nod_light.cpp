// The light node: its description, the cone message and its visible box.
#include "nod_light.h"

#include "des_file.h"
#include "mat_angle.h"
#include "nod_bodylink.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "os_string.h"
#include "sim_clock.h"

// Registers NOD_Light under NOD_Body for run-time type checks.
RTI_IMPLEMENT_CLASS(NOD_Light, "NOD_Body")

namespace
{
// The location string passed on when the Visual section is missing.
const char* const PARSE = "NOD_Light::ParseIniFile()";
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
constexpr u32 TYPE_BYTES = 256;
}  // namespace

// The default ranges 100 and 200 give intensity 200/100 = 2 and a vector x of 1/(100-200) = -0.01.
NOD_Light::NOD_Light() { SetRanges(100.0f, 200.0f); }

NOD_Light::~NOD_Light() = default;

void NOD_Light::SetRanges(f32 _near, f32 _far)
{
    m_near = _near;
    m_far = _far;
    // The ranges are stored in every case. Equal ranges would divide by zero below, so they only
    // log and keep the earlier fall-off.
    if (!(_near != _far)) {
        OS_Log(
            OS_Format("NOD_Light: light \"%s\" has equal ranges %g, fall-off kept", GetName().GetName(), (f64)_near));
        return;
    }
    // Example: near 90 and far 100 give intensity 100/10 = 10 and a vector x of -0.1.
    m_light.m_intensity = _far / (_far - _near);
    m_light.m_vector = MAT_Vector3(1.0f / (_near - _far), 0.0f, 0.0f);
}

void NOD_Light::ParseIniFile_Des(DES_Section& _data)
{
    DES_Section visual = NOD_RequireSection(_data, "Visual", PARSE);
    // Type is checked only for the log; every value, including none, goes on to parse.
    if (visual.HasEntry("Type")) {
        char type[TYPE_BYTES] = {};
        visual.GetString("Type", type, sizeof(type));
        if (OS_StrICmp(type, "omni") != 0 && OS_StrICmp(type, "omnifast") != 0 && OS_StrICmp(type, "cone") != 0)
            OS_Log(OS_Format("NOD_Light::ParseIniFile() light \"%s\" parsed wrong type \"%s\"", GetName().GetName(),
                             type));
    } else {
        OS_Log(OS_Format("NOD_Light::ParseIniFile() light \"%s\" no type given", GetName().GetName()));
    }
    // Every type lights alike.
    m_light.m_type = 0;
    // The arrays start zeroed. Range 0,0 ends in SetRanges' equal-range log.
    f32 rgb[3] = {};
    visual.GetVector3("RGB", rgb);
    m_light.m_color1 = MAT_Vector3(rgb[0], rgb[1], rgb[2]);
    f32 range[2] = {};
    visual.GetVector2("Range", range);
    // The first Range value is the near range and the second the far range.
    SetRanges(range[0], range[1]);
    LoadSons(_data);
}

// Outside the simulation neither the record nor the sons are stepped.
void NOD_Light::HeartBeat()
{
    if (!IsInSimulation())
        return;
    m_record.Step(*this);
    NOD_Node::HeartBeat();
}

// The angles are given in degrees and are converted and wrapped before the frame is built. The
// frame is stored at the current simulation time.
void NOD_Light::PM_SetCone(const MAT_Vector3& _position, const MAT_Vector3& _angles, f32 _range)
{
    MAT_Matrix34 frame;
    frame.t = _position;
    frame.r.FromAngles(MAT_Angle(MAT_WrapAngle(_angles.x * DEGREES_TO_RADIANS)),
                       MAT_Angle(MAT_WrapAngle(_angles.y * DEGREES_TO_RADIANS)),
                       MAT_Angle(MAT_WrapAngle(_angles.z * DEGREES_TO_RADIANS)));
    GetCS().SetState(SIM_GetSimulationClock().time, frame);
    // Near is 90% of the range. Example: range 50 gives near 45 and intensity 50/5 = 10.
    SetRanges(0.9f * _range, _range);
}

NOD_Message* NOD_Light::ProcessMessage(NOD_Message* _message)
{
    switch (_message->GetType()) {
    // Each listed type is read and answered with NOD_Handled; SetCone alone changes the light.
    case NOD_Light_Switch::ID:
        (void)NOD_Light_Switch::Read(_message);
        break;
    case NOD_Light_SetCone::ID: {
        const auto [position, angles, range, unused] = NOD_Light_SetCone::Read(_message);
        (void)unused;
        PM_SetCone(position, angles, range);
        break;
    }
    case NOD_Light_SetR1::ID:
        (void)NOD_Light_SetR1::Read(_message);
        break;
    case NOD_Light_SetR2::ID:
        (void)NOD_Light_SetR2::Read(_message);
        break;
    case NOD_Light_SetMode::ID:
        (void)NOD_Light_SetMode::Read(_message);
        break;
    case NOD_Light_SetColor::ID:
        (void)NOD_Light_SetColor::Read(_message);
        break;
    default:
        // Other messages go first to the record, with unit scale, then to NOD_Body.
        if (m_record.HandleEntry(*this, _message, MAT_Vector3(1.0f, 1.0f, 1.0f)))
            return nullptr;
        return NOD_Body::ProcessMessage(_message);
    }
    return NOD_Handled(_message);
}

NOD_Light* NOD_Light::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Light*>(_node);
}
