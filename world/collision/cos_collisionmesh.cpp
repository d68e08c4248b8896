/*
 * Loads a collision mesh from a description section and serves its triangles to the tree code.
 * LoadFile reads three arrays in file order: the triangle corners from IndexSection, the vertices
 * from VertexSection, then the T list of triangle numbers from the section itself. Only after all
 * three are read does it check the indices, derive each triangle's plane and build the bounding
 * box. A missing section or an out-of-range index stops the program instead of returning a
 * failure. GetTriangle goes through the T list, so the positions it takes are list positions, not
 * triangle numbers.
 */
#include "cos_collisionmesh.h"

#include "cos_obbs_local.h"
#include "des_file.h"
#include "os_fatal.h"
#include "os_string.h"

s32 COD_ReadCapacity(DES_Section* _section, const char* _key, u32 _limit)
{
    // Any non-positive answer becomes 0, so callers can use the result directly as an array size.
    const s32 capacity = _section->GetCapacityOrNone(_key, _limit);
    return capacity > 0 ? capacity : 0;
}

void COS_FatalTreeFile(const DES_Section* _section, const char* _what)
{
    // _what may live in the shared format buffer: copy it before formatting again.
    char what[256];
    OS_StrCopyBounded(what, _what, sizeof(what));
    OS_Fatal(COS_TREE_FILE_ERROR, OS_Format("%s in file \"%s\"", what, _section->GetFile()->GetName()));
}

namespace
{
// The array of the count _key of _section, which sizes it.
template <class T>
T* AllocArray(const DES_Section& _section, const char* _key, s32 _count)
{
    // A zero count gives a null array and no allocation; the fill loops over it then never run.
    if (_count == 0)
        return nullptr;
    const DES_SizedBy sized(_section, _key, _count);
    return (T*)MEM_AllocOrDie((u32)_count * (u32)sizeof(T), "COS_CollisionMesh::LoadFile");
}
}  // namespace

COS_CollisionMesh::~COS_CollisionMesh() { Free(); }

void COS_CollisionMesh::Free()
{
    MEM_Free(triangleList);
    MEM_Free(triangles);
    MEM_Free(vertices);
    triangleList = nullptr;
    triangles = nullptr;
    vertices = nullptr;
    triangleListCount = 0;
    triangleCount = 0;
    vertexCount = 0;
}

s32 COS_CollisionMesh::LoadFile(DES_Section* _section)
{
    // Reloading into the same mesh releases the previous arrays and counts first.
    Free();
    const char* fileName = _section->GetFile()->GetName();

    DES_Section indices;
    if (!_section->FindSection(&indices, "IndexSection"))
        DES_FatalSection("COS_CollisionMesh::LoadFile", "IndexSection", fileName);
    const s32 newTriangleCount = indices.GetCount("NumOfII", DES_Items::ENTRIES, "IIA", DES_LIMIT_FAR_ABOVE_ANY_MESH);
    triangles = AllocArray<COS_MeshTriangle>(indices, "NumOfII", newTriangleCount);
    triangleCount = newTriangleCount;
    for (s32 i = 0; i < triangleCount; ++i) {
        COS_MeshTriangle& triangle = triangles[i];
        // Resetting the record gives normal and d defined values until the plane pass below fills
        // them.
        triangle = COS_MeshTriangle();
        s16 corner = 0;
        // Corners are read as s16 and stored as u16, so a negative file value wraps to a large
        // index that the corner check below rejects once it reaches vertexCount.
        indices.GetS16Indexed("IIA", (u32)i, &corner);
        triangle.a = (u16)corner;
        indices.GetS16Indexed("IIB", (u32)i, &corner);
        triangle.b = (u16)corner;
        indices.GetS16Indexed("IIC", (u32)i, &corner);
        triangle.c = (u16)corner;
    }

    DES_Section vertexSection;
    if (!_section->FindSection(&vertexSection, "VertexSection"))
        DES_FatalSection("COS_CollisionMesh::LoadFile", "VertexSection", fileName);
    // The vertex count is capped by the u16 index range because the stored corners are u16.
    const s32 newVertexCount = vertexSection.GetCount("NumOfV", DES_Items::ENTRIES, "V", OS_U16_INDEX_RANGE);
    vertices = AllocArray<MAT_Vector3>(vertexSection, "NumOfV", newVertexCount);
    vertexCount = newVertexCount;
    for (s32 i = 0; i < vertexCount; ++i) {
        f32 xyz[3] = {};
        vertexSection.GetVector3Indexed("V", (u32)i, xyz);
        vertices[i] = MAT_Vector3(xyz[0], xyz[1], xyz[2]);
    }

    // The T list is read from the mesh's own section, and each entry is checked as a triangle
    // number below.
    const s32 newListCount = _section->GetCount("NumOfT", DES_Items::ENTRIES, "T", DES_LIMIT_FAR_ABOVE_ANY_MESH);
    triangleList = AllocArray<s32>(*_section, "NumOfT", newListCount);
    triangleListCount = newListCount;
    for (s32 i = 0; i < triangleListCount; ++i) {
        s32 entry = 0;
        _section->GetS32Indexed("T", (u32)i, &entry);
        // Example: with 4 triangles, an entry of 4 or -1 is fatal, and the message names the T
        // position.
        if (entry < 0 || entry >= triangleCount)
            COS_FatalTreeFile(_section, OS_Format("T%d names triangle %d of %d", i, entry, triangleCount));
        triangleList[i] = entry;
    }

    // The corners can only be checked once the vertices are known; the file lists them first.
    for (s32 i = 0; i < triangleCount; ++i) {
        COS_MeshTriangle& triangle = triangles[i];
        const u16 corners[3] = {triangle.a, triangle.b, triangle.c};
        // Example: the corners 0, 1, 5 with vertexCount 5 fail on the third corner.
        for (u32 k = 0; k < 3; ++k)
            if ((s32)corners[k] >= vertexCount)
                COS_FatalTreeFile(_section, OS_Format("triangle %d has corner %u outside the %d vertices", i,
                                                      (u32)corners[k], vertexCount));
        MAT_Triangle plane;
        // Storing each plane lets GetTriangle copy it instead of recomputing it from the corners.
        plane.Set(vertices[triangle.a], vertices[triangle.b], vertices[triangle.c]);
        triangle.normal = plane.m_normal;
        triangle.d = plane.m_d;
    }

    // Without vertices there is nothing to enclose: the zero box.
    box = MAT_AABox();
    if (vertexCount > 0)
        box.SetFromPoints(vertices, vertexCount);
    return 1;
}

MAT_Triangle COS_CollisionMesh::GetTriangle(s32 _position) const
{
    // Nothing checks the range here: _position must be below triangleListCount, and the entry it
    // selects was checked at load time.
    const COS_MeshTriangle& source = triangles[triangleList[_position]];
    MAT_Triangle triangle;
    triangle.m_a = vertices[source.a];
    triangle.m_b = vertices[source.b];
    triangle.m_c = vertices[source.c];
    triangle.m_normal = source.normal;
    triangle.m_d = source.d;
    return triangle;
}
