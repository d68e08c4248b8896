// The drawing services for nodes: meshes, billboards, trails, 2D quads and particles.
#include "brisel_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp_display.h"
#include "fx_textureset.h"
#include "mat_color.h"
#include "mat_geometry.h"
#include "reb_color.h"
#include "reb_lightset.h"
#include "reb_mesh.h"
#include "rep_clear.h"
#include "rep_object.h"
#include "rep_sprite.h"
#include "sim_clock.h"

namespace
{

// Hands each particle of the installed system to the renderer.
class ParticleDrawer : public Brisel_ParticleVisitor
{
public:
    // Keeps the frame clock's time and fraction so that every particle visited in one frame is
    // drawn with the same pair.
    ParticleDrawer(Brisel_Renderer* _renderer, f32 _time, f32 _fraction)
        : m_renderer(_renderer), m_time(_time), m_fraction(_fraction)
    {
    }
    // VisitParticles calls this once per live particle; the renderer does all the work.
    void Visit(const Brisel_ParticleState& _particle) override
    {
        m_renderer->RenderParticle(_particle, m_time, m_fraction);
    }

private:
    Brisel_Renderer* m_renderer = nullptr;
    f32 m_time = 0.0f;
    f32 m_fraction = 0.0f;
};

// The cube of half side _half around _centre: it holds a quad of that half side turned to face
// the eye, whichever way it turns.
MAT_AABox CubeAround(const MAT_Vector3& _centre, f32 _half)
{
    const MAT_Vector3 half(_half, _half, _half);
    MAT_AABox box;
    // The corners are the centre minus and plus the half side on every axis; centre (1, 2, 3) with
    // half 2 gives (-1, 0, 1) to (3, 4, 5).
    box.SetFromCorners(_centre - half, _centre + half);
    return box;
}

// Only the rotation's diagonal is set to 1. RenderTrail draws with this transform, so the trail
// vertices are drawn at the positions BuildGeometry writes.
MAT_Matrix34 Identity()
{
    MAT_Matrix34 identity;
    identity.r.SetDiagonal(1.0f);
    return identity;
}

}  // namespace

// The mesh's local box is placed by _world and tested against the camera copy. Only TestBox's
// answer 1 counts as outside, so a box partly in view is still drawn.
u32 Brisel_Renderer::IsOutside(const REB_Mesh* _mesh, const MAT_Matrix34& _world) const
{
    return m_camera.TestBox(MAT_AABox{_mesh->boxMin, _mesh->boxMax}.Placed(_world)) == 1 ? 1 : 0;
}

// The default object light: a directional light straight down from the object's position,
// blue below and warm above.
void Brisel_Renderer::AddObjectLight(const MAT_Vector3& _position)
{
    VEC_Light light;
    light.m_color1 = {0.04f, 0.15f, 0.25f};
    light.m_color2 = {0.35f, 0.30f, 0.20f};
    light.m_type = 1;
    MAT_Matrix34 placement;
    placement.t = _position;
    // The rotation is cleared first, so axis 1, pointing along -z, is its only non-zero axis.
    placement.r.Zero();
    placement.r.SetAxis(1, {0.0f, 0.0f, -1.0f});
    m_lights->AddLight(light, 0.0f, 0.0f, placement);
}

// The colour's fourth byte plays no part in the ambient. The callers put it into the material's
// alpha themselves.
void Brisel_Renderer::SetAmbientBytes(const u8 _color[4])
{
    MAT_Vector3 color;
    MAT_ColorFromBytes(_color, color);
    m_lights->SetAmbient(color.x, color.y, color.z);
}

// The light set is rebuilt for each mesh: it is cleared, then gets the one default light at the
// mesh's translation and a fixed ambient of 0.1. The object pass's pixel-shader flag picks which
// of its two draw calls is used.
void Brisel_Renderer::RenderMesh(const REB_Mesh* _mesh, const MAT_Matrix34& _world)
{
    if (_mesh == nullptr || IsOutside(_mesh, _world))
        return;
    // This runs after the culling test, so only a mesh at least partly in view lets its body count
    // as drawn.
    MarkDrawnInView();
    m_lights->Clear();
    AddObjectLight(_world.t);
    m_lights->SetAmbient(0.1f, 0.1f, 0.1f);
    m_transform.SetWorld(_world);
    if (m_object->flags & REP_OBJECT_PIXELSHADER)
        m_object->RenderPS(_mesh, m_transform, *m_lights);
    else
        m_object->Render(_mesh, m_transform, *m_lights);
}

void Brisel_Renderer::RenderBriselMesh(Brisel_DetailedMesh* _mesh, const MAT_Matrix34& _world)
{
    if (_mesh == nullptr)
        return;
    // With the eye at (0, 0, 10) and the mesh at (0, 0, 4), the distance is 6. A null level
    // returned for it is ignored by RenderMesh.
    const f32 distance = (m_camera.GetWorldTransform().t - _world.t).Length();
    RenderMesh(_mesh->GetMeshByDistance(distance), _world);
}

// Only _mesh is checked; _lightMesh is passed on as it stands. The ambient is black, so any light
// comes from the light mesh.
void Brisel_Renderer::RenderMeshPrelit(const REB_Mesh* _lightMesh, const REB_Mesh* _mesh, const MAT_Matrix34& _world)
{
    if (_mesh == nullptr || IsOutside(_mesh, _world))
        return;
    MarkDrawnInView();
    m_lights->Clear();
    m_lights->SetAmbient(0.0f, 0.0f, 0.0f);
    m_transform.SetWorld(_world);
    m_objectPrelit->Render(_lightMesh, _mesh, m_transform, *m_lights);
}

void Brisel_Renderer::RenderBillboard(s32 _texture, const MAT_Vector3& _position, f32 _width, f32 _height,
                                      const u8 _color[4])
{
    // The quad turns to face the eye: the cube of its largest half side holds it.
    MarkDrawnInView(CubeAround(_position, 0.5f * std::max(std::fabs(_width), std::fabs(_height))));
    // A billboard 4 wide and -6 high is tested with a cube of half side 3.
    m_lights->Clear();
    SetAmbientBytes(_color);
    // The single billboard quad's material is rewritten on every call, replacing the previous
    // call's texture and alpha.
    VEC_Map& map = m_billboardQuad->GetMaterial(0)->material.diffuseMap;
    map.textureId = (u32)_texture;
    map.alpha = _color[3];
    m_billboard->Render(m_billboardQuad, _position, MAT_Angle(), _width, _height, m_camera.GetRoll(), m_transform,
                        *m_lights);
}

void Brisel_Renderer::Draw2DQuad(s32 _texture, f32 _x, f32 _y, const MAT_Angle& _angle, f32 _width, f32 _height,
                                 const u8 _color[4], u8 _blendMode, u8 _alpha)
{
    MarkDrawnInView();  // on the screen by construction
    VEC_Map& map = m_overlayQuad->GetMaterial(0)->material.diffuseMap;
    map.textureId = (u32)_texture;
    map.blendMode = _blendMode;
    // 255 would count as opaque and switch the blending off; logos and text must still blend.
    map.alpha = _alpha == 255 ? 254 : _alpha;
    m_lights->Clear();
    SetAmbientBytes(_color);
    m_overlay->SetProjection(REP_ALIGN_LEFT | REP_ALIGN_TOP, 640.0f, 480.0f, 1.3333334f);
    // The centre is shifted by half a unit, so (320, 240) is drawn at (320.5, 240.5). The
    // projection is set again on every call.
    m_overlay->DrawMesh(m_overlayQuad, _x + 0.5f, _y + 0.5f, _angle, _width, _height, *m_lights);
}

void Brisel_Renderer::RenderTrail(Brisel_TrailGeometry* _trail, s32 _texture)
{
    if (_trail == nullptr || !_trail->BuildGeometry(SIM_GetFrameClock().time, m_trailPart))
        return;
    m_lights->Clear();
    m_lights->SetAmbient(1.0f, 1.0f, 1.0f);
    m_transform.SetWorld(Identity());

    REB_Material& range = *m_trailMesh->GetMaterial(0);
    const s32 vertexCount = m_trailPart->vertexCount;
    const s32 indexCount = m_trailPart->triangleCount * 3;
    const s32 vertexCapacity = m_trailMesh->GetVertexCapacity();
    const s32 indexCapacity = m_trailMesh->GetIndexCapacity();
    // Clearing the range to empty makes the next trail start the ring at vertex 0 and index 0.
    if (vertexCount <= 0 || indexCount <= 0 || vertexCount > vertexCapacity || indexCount > indexCapacity) {
        range.firstVertex = range.vertexCount = 0;
        range.firstIndex = range.indexCount = 0;
        return;
    }

    // The ring continues behind the previous trail; only a wrap discards, so the device never
    // waits for the part of the buffer a trail drawn before still uses.
    s32 firstVertex = range.firstVertex + range.vertexCount;
    // With a capacity of 1024 and a previous range starting at 900 with 100 vertices, the next
    // trail starts at 1000. A trail of 40 vertices does not fit there, so it wraps to 0.
    if (firstVertex + vertexCount > vertexCapacity)
        firstVertex = 0;
    void* data = nullptr;
    SITO_DISPLAY->VertexBuffer_Lock(m_trailMesh->GetVertexBuffer(), firstVertex == 0 ? 1 : 2, &data, firstVertex,
                                    vertexCount);
    std::memcpy(data, m_trailPart->vertices, (size_t)vertexCount * sizeof(DSP_Vertex));
    SITO_DISPLAY->VertexBuffer_Unlock(m_trailMesh->GetVertexBuffer());

    s32 firstIndex = range.firstIndex + range.indexCount;
    if (firstIndex + indexCount > indexCapacity)
        firstIndex = 0;
    SITO_DISPLAY->IndexBuffer_Lock(m_trailMesh->GetIndexBuffer(), firstIndex == 0 ? 1 : 2, &data, firstIndex,
                                   indexCount);
    u16* indices = (u16*)data;
    // The part's triangles index from its own vertex 0, so each index is moved by the place the
    // vertices were copied to.
    for (s32 t = 0; t < m_trailPart->triangleCount; ++t)
        for (s32 k = 0; k < 3; ++k)
            *indices++ = (u16)(m_trailPart->triangles[t].vertex[k] + firstVertex);
    SITO_DISPLAY->IndexBuffer_Unlock(m_trailMesh->GetIndexBuffer());

    // The range is recorded for two reasons: the pass draws just this trail, and the next trail
    // continues behind it.
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    range.firstIndex = firstIndex;
    range.indexCount = indexCount;
    range.material.diffuseMap.textureId = (u32)_texture;
    m_trail->Render(m_trailMesh, m_transform, *m_lights);
    // The vertices are scanned for a box only while the body has not counted yet.
    if (!m_drewInView) {
        MAT_AABox box;
        box.SetFromPoints(m_trailPart->vertices, vertexCount);
        MarkDrawnInView(box);
    }
}

void Brisel_Renderer::RenderParticles()
{
    const Brisel_ParticleSource* particles = Brisel_Scene::GetParticles();
    if (particles == nullptr)
        return;
    // The lights are cleared once for all particles; each particle then sets only the ambient.
    m_lights->Clear();
    const SIM_FrameClock& clock = SIM_GetFrameClock();
    ParticleDrawer drawer(this, clock.time, clock.fraction);
    particles->VisitParticles(drawer);
}

void Brisel_Renderer::RenderParticle(const Brisel_ParticleState& _particle, f32 _time, f32 _fraction)
{
    const Brisel_ParticleLook* look = _particle.look;
    if (look == nullptr)
        return;
    // With time 5, birth 3 and ageRate 0.5, the age is 1.
    const f32 age = (_time - _particle.birth) * _particle.ageRate;
    // One key position for all five curves, as they share their spacing; each curve keeps the
    // index within its own keys.
    s32 index = 0;
    f32 fraction = 0.0f;
    look->red.Locate(age, index, fraction);
    const u8 color[4] = {
        REB_ColorByte(look->blue.Interpolate(index, fraction)), REB_ColorByte(look->green.Interpolate(index, fraction)),
        REB_ColorByte(look->red.Interpolate(index, fraction)), REB_ColorByte(look->alpha.Interpolate(index, fraction))};
    const f32 size = look->sizeCurve.Interpolate(index, fraction) * look->size;
    SetAmbientBytes(color);

    const s32 texture = look->textureId == -1 ? FX_TextureSet::GetTextureID(look->animation, age) : look->textureId;
    VEC_Map& map = m_particleQuad->GetMaterial(0)->material.diffuseMap;
    map.textureId = (u32)texture;
    map.alpha = color[3];
    map.blendMode = look->renderMode;

    // With a fraction of 0.25 between (0, 0, 0) and (4, 0, 0), the particle is drawn at (1, 0, 0).
    // Its angle is blended the same way.
    const MAT_Vector3 position =
        _particle.previousPosition + (_particle.position - _particle.previousPosition) * _fraction;
    MAT_Angle angle;
    angle = (1.0f - _fraction) * _particle.previousAngle + _fraction * _particle.angle;
    // Particles of size 0.1 or less are neither drawn nor counted. The ambient and the quad's
    // material have already been set at this point.
    if (size <= 0.1f)
        return;
    m_particleBillboard->Render(m_particleQuad, position, angle, size, size, m_camera.GetRoll(), m_transform,
                                *m_lights);
    // The count comes after the draw and uses the cube that holds the turned quad, as in
    // RenderBillboard.
    CountDrawnLook(*look, CubeAround(position, 0.5f * size));
}
