// The actor bodies' mesh boxes and centres.
#include "nod_actormesh.h"

#include "mat_geometry.h"
#include "reb_mesh.h"

// Writes the mesh's box as six floats, minimum corner then maximum as GetWorldBox reads them; a
// body with no mesh gets the unit cube.
void NOD_ActorMesh::GetBodyBox(f32 _box[6]) const
{
    const REB_Mesh* mesh = Get();
    (mesh != nullptr ? MAT_AABox{mesh->boxMin, mesh->boxMax} : MAT_AABox::UnitCube()).GetFloats(_box);
}

void NOD_ActorMesh::GetWorldBox(const MAT_Matrix34& _frame, f32* _box) const
{
    f32 local[6];
    GetBodyBox(local);
    MAT_AABox box;
    box.SetFromCorners(MAT_Vector3(local[0], local[1], local[2]), MAT_Vector3(local[3], local[4], local[5]));
    // The body box is rebuilt from its two corners and placed by the frame, so a body without a
    // mesh gives the placed unit cube.
    box.Placed(_frame).GetFloats(_box);
}

MAT_Vector3 NOD_ActorMesh::GetCentre(const MAT_Matrix34& _frame) const
{
    const REB_Mesh* mesh = Get();
    // Without a mesh the centre is the frame's origin.
    if (mesh == nullptr)
        return _frame.t;
    return _frame.TransformPoint((mesh->boxMin + mesh->boxMax) * 0.5f);
}
