// The lens-flare node: its description, the shared quad and its visible box.
#include "nod_flare.h"

#include <new>

#include "des_file.h"
#include "mem_alloc.h"
#include "nod_bodylink.h"
#include "nod_message.h"
#include "nod_scene_local.h"
#include "sim_clock.h"
#include "vec_mesh.h"

// Lens-flare node that draws a list of planes over one unit quad shared by every flare. The quad
// is built when the first flare is constructed and deleted with the last, so GetSharedQuad returns
// null while no flare lives. ParseIniFile_Des reads the "Visual" section into a raw plane array
// that FreePlanes releases before each parse and in the destructor. While the node is in the
// simulation, HeartBeat steps m_record before the base heartbeat, and ProcessMessage offers every
// message to m_record before NOD_Body.
RTI_IMPLEMENT_CLASS(NOD_Flare, "NOD_Body")

namespace
{
const char* const PARSE = "NOD_Flare::ParseIniFile()";
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
constexpr u32 NAME_BYTES = 256;

// The quad exists exactly while s_living is above zero.
VEC_MeshPart* s_quad = nullptr;
s32 s_living = 0;

// A square of side 1 about the origin in the x-z plane, facing -y, texture corners just inside
// 0..1 so that a clamped texture never shows its opposite border.
VEC_MeshPart* CreateQuad()
{
    VEC_MeshPart* quad = new VEC_MeshPart();
    // This reserves room for 4 vertices and 2 triangles; the counts are only set once both are
    // filled.
    quad->Allocate(4, 2);
    // Each row is x, z, u, v.
    const f32 corners[4][4] = {{-0.5f, 0.5f, 0.0f, 0.0f},
                               {-0.5f, -0.5f, 0.0f, 0.9995f},
                               {0.5f, -0.5f, 0.9995f, 0.9995f},
                               {0.5f, 0.5f, 0.9995f, 0.0f}};
    for (s32 i = 0; i < 4; ++i) {
        DSP_Vertex& v = quad->vertices[i];
        v.x = corners[i][0];
        v.y = 0.0f;
        v.z = corners[i][1];
        v.u = corners[i][2];
        v.v = corners[i][3];
    }
    // Both triangles run the same way round and share the diagonal from corner 0 to corner 2.
    const u16 triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (s32 t = 0; t < 2; ++t)
        for (s32 c = 0; c < 3; ++c)
            quad->triangles[t].vertex[c] = triangles[t][c];
    quad->vertexCount = 4;
    quad->triangleCount = 2;
    quad->ComputeNormals(0);
    quad->ComputeBoundingBox();
    return quad;
}
}  // namespace

NOD_Flare::NOD_Flare()
{
    SetRenderBucket(BRISEL_BUCKET_FLARES);
    // Post-increment, so only the first living flare sees 0 and builds the quad.
    if (s_living++ == 0)
        s_quad = CreateQuad();
}

NOD_Flare::~NOD_Flare()
{
    FreePlanes();
    // The pointer is reset so that a later first flare builds a new quad.
    if (--s_living == 0) {
        delete s_quad;
        s_quad = nullptr;
    }
}

const VEC_MeshPart* NOD_Flare::GetSharedQuad() { return s_quad; }
s32 NOD_Flare::GetLivingCount() { return s_living; }

void NOD_Flare::FreePlanes()
{
    MEM_Free(m_planes);
    // Resetting the pointer and count keeps a second parse or the destructor from freeing the
    // array twice.
    m_planes = nullptr;
    m_numOfPlanes = 0;
}

void NOD_Flare::ParseIniFile_Des(DES_Section& _data)
{
    DES_Section visual = NOD_RequireSection(_data, "Visual", PARSE);
    visual.GetFloat("SizeClip", &m_sizeClip);
    visual.GetFloat("IntensityClip", &m_intensityClip);
    visual.GetVector2("MasterScale", m_masterScale);
    s32 count = 0;
    visual.GetS32("NumOfPlane", &count);
    // The planes are freed before the count is checked, so a count of 0 leaves the node with none.
    FreePlanes();
    // The count is a byte: 300 planes are 44.
    const u8 planes = (u8)count;
    if (planes == 0)
        return;
    // Every plane is in the file before the array is made for them.
    visual.RequireSectionsIndexed("Plane", planes, PARSE);
    // This is raw memory of planes * sizeof(Plane); each Plane is then constructed in place.
    m_planes = (Plane*)MEM_AllocOrDie((u32)sizeof(Plane) * planes, PARSE);
    for (u32 i = 0; i < planes; ++i)
        new (&m_planes[i]) Plane();
    // The count is set only after every element is constructed.
    m_numOfPlanes = planes;
    for (u32 i = 0; i < planes; ++i) {
        DES_Section section;
        visual.FindSectionIndexed(&section, "Plane", i);
        Plane& plane = m_planes[i];
        section.GetFloat("Distance", &plane.distance);
        char texture[NAME_BYTES] = {};
        section.GetString("Texture", texture, sizeof(texture));
        plane.textureId = NOD_RegisterEffectTexture(texture, PARSE);
        section.GetVector2("Scale", plane.scale);
        f32 degrees = 0.0f;
        section.GetFloat("Angle", &degrees);
        // For example, an "Angle" of 90 becomes about 1.5708 radians.
        plane.angle = degrees * DEGREES_TO_RADIANS;
        f32 color[3] = {};
        section.GetVector3("Color", color);
        f32 opacity = 0.0f;
        section.GetFloat("Opacity", &opacity);
        // The bytes are stored blue, green, red, then opacity; unlike the halo, the colour is not
        // multiplied by opacity.
        plane.color[0] = NOD_ColorByte(color[2] * 255.0f);
        plane.color[1] = NOD_ColorByte(color[1] * 255.0f);
        plane.color[2] = NOD_ColorByte(color[0] * 255.0f);
        plane.color[3] = NOD_ColorByte(opacity * 255.0f);
    }
}

void NOD_Flare::HeartBeat()
{
    if (!IsInSimulation())
        return;
    m_record.Step(*this);
    NOD_Node::HeartBeat();
}

NOD_Message* NOD_Flare::ProcessMessage(NOD_Message* _message)
{
    // The record gets a unit box; a message it handles is consumed and returns null.
    if (m_record.HandleEntry(*this, _message, MAT_Vector3(1.0f, 1.0f, 1.0f)))
        return nullptr;
    return NOD_Body::ProcessMessage(_message);
}

NOD_Flare* NOD_Flare::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Flare*>(_node);
}
