/*
 * Builds every file of the gun set as path and contents pairs and writes them. TOOL_GunFiles
 * gathers the gun, part and muzzle meshes, two sounds and the shared part description. It then
 * adds one description per weapon table entry, built by TOOL_WeaponGun and rendered by
 * TOOL_GunText. TOOL_WeaponGun picks muzzle meshes and parts by weapon name, and each part becomes
 * a child entry that points at the same part description. The omit and mistyped fields on TOOL_Gun
 * and TOOL_GunPart let tests produce broken descriptions from the same writers.
 */
#include "tools_guns.h"

#include <array>
#include <utility>

#include "tools_file.h"
#include "tools_hulls.h"
#include "tools_mesh.h"
#include "tools_wav.h"

namespace
{
// Every part of the set reads one description: a part's name and place come from its gun.
constexpr const char* PART_FILE = "osd/weapon/gunpart.osd";

// Joins the first three floats through TOOL_DesFloat with ", "; the caller must pass at least
// three.
std::string Vector(const f32* _v)
{
    return TOOL_DesFloat(_v[0]) + ", " + TOOL_DesFloat(_v[1]) + ", " + TOOL_DesFloat(_v[2]);
}

// One "key = value" line unless the key is left out; a mistyped key is written as a number.
void Line(std::string& _text, const std::string& _indent, const std::string& _key, const std::string& _value,
          const std::string& _omit, const std::string& _mistyped)
{
    // Leaving the key out drops the whole line, indent and newline included.
    if (_key == _omit)
        return;
    // A mistyped key keeps its name but gets a bare number, so a reader expecting a string or
    // vector sees the wrong type.
    _text += _indent + _key + " = " + (_key == _mistyped ? std::string("7") : _value) + "\n";
}

std::string Quoted(const std::string& _text) { return "\"" + _text + "\""; }

// The flash across the muzzle of a barrel mounted at the front of the gun.
TOOL_Mesh Flash(f32 _red, f32 _green)
{
    // Gun centred on the origin with the part mounted at y = 1: the sizes 2.0 and 2.0 give 0.5 x
    // (2 + 2) = 2.0, the part's front end.
    const f32 muzzle = 0.5f * (TOOL_GUN_SIZE[1] + TOOL_GUN_PART_SIZE[1]);
    TOOL_Mesh mesh = TOOL_MeshGrid(1, 1, 1);
    // Moves the grid out of the x-y plane into x-z at the muzzle: x shifts by -0.5, the old y less
    // 0.5 becomes z, and y is fixed.
    for (std::array<f32, 3>& vertex : mesh.vertices) {
        vertex[0] -= 0.5f;
        vertex[2] = vertex[1] - 0.5f;
        vertex[1] = muzzle;
    }
    mesh.materials[0].diffuse = {_red, _green, 0.2f};
    mesh.materials[0].selfIllumination = 1.0f;
    mesh.materials[0].oneSided = 0;
    return mesh;
}

TOOL_SampleInfo Sound(const char* _file)
{
    TOOL_SampleInfo info;
    // Strips the "sfx/sample/" prefix by its length, so "sfx/sample/gun_fire.wav" gives
    // "gun_fire.wav". The argument must start with that prefix.
    info.name = std::string(_file).substr(std::string("sfx/sample/").size());
    info.freq = 22050;
    info.vol = 200;
    info.maxr = 200.0f;
    return info;
}
}  // namespace

std::string TOOL_GunPartText(const TOOL_GunPart& _part)
{
    // Without a visual, the description holds only an empty Body section.
    if (!_part.writeVisual)
        return "[Body]\n{\n}\n";
    std::string text = "[Visual]\n{\n";
    Line(text, "    ", "NameMesh", Quoted(_part.nameMesh), _part.omitKey, _part.mistypedKey);
    return text + "}\n";
}

std::string TOOL_GunText(const TOOL_Gun& _gun)
{
    const std::string& omit = _gun.omitKey;
    const std::string& mistyped = _gun.mistypedKey;
    std::string text;
    // A section is written unless omitSection names it.
    if (_gun.omitSection != "Visual") {
        text += "[Visual]\n{\n";
        Line(text, "    ", "NameMesh", Quoted(_gun.nameMesh), omit, mistyped);
        Line(text, "    ", "Translation", Vector(_gun.translation), omit, mistyped);
        for (s32 row = 0; row < 3; ++row)
            Line(text, "    ", "Rotation" + std::to_string(row), Vector(_gun.rotation[row]), omit, mistyped);
        text += "}\n";
    }
    if (_gun.omitSection != "Sound") {
        text += "[Sound]\n{\n";
        if (_gun.writeFire)
            text += TOOL_SampleInfoSection("Fire", _gun.fire, "    ");
        if (_gun.writeWindDown)
            text += TOOL_SampleInfoSection("WindDown", _gun.windDown, "    ");
        text += "}\n";
    }
    if (_gun.omitSection != "Muzzle") {
        text += "[Muzzle]\n{\n";
        // A gun with no muzzle meshes still gets an empty Muzzle section.
        if (!_gun.primaryMesh.empty())
            Line(text, "    ", "PrimaryMesh", Quoted(_gun.primaryMesh), omit, mistyped);
        if (!_gun.secondaryMesh.empty())
            Line(text, "    ", "SecondaryMesh", Quoted(_gun.secondaryMesh), omit, mistyped);
        text += "}\n";
    }
    for (size_t i = 0; i < _gun.children.size(); ++i) {
        // Copied so the index comes from the position in the list, whatever index the stored child
        // holds.
        TOOL_ChildSection child = _gun.children[i];
        child.index = (s32)i;
        text += TOOL_ChildSectionText(child);
    }
    return text;
}

TOOL_ChildSection TOOL_GunPartChild(const std::string& _name, const std::string& _nameOSD, f32 _x, f32 _y, f32 _z)
{
    TOOL_ChildSection child;
    child.nameCLA = "NOD_Gun_Part";
    child.nameSON = _name;
    child.nameOSD = _nameOSD;
    child.translation[0] = _x;
    child.translation[1] = _y;
    child.translation[2] = _z;
    return child;
}

std::vector<std::string> TOOL_WeaponParts(const std::string& _name)
{
    // Names not listed here get no parts.
    if (_name == "vendettagatlin")
        return {"revolver"};
    if (_name == "vendetta1")
        return {"barrel1"};
    if (_name == "vendetta2")
        return {"barrel1", "barrel2"};
    if (_name == "plasmagatlin")
        return {"revolver", "tank"};
    if (_name == "plasma1" || _name == "plasma2")
        return {"tank"};
    if (_name == "scalarhowitzer" || _name == "lasergatlin" || _name == "flak")
        return {"barrel"};
    if (_name == "doommortar")
        return {"head"};
    return {};
}

TOOL_Gun TOOL_WeaponGun(const std::string& _name)
{
    TOOL_Gun gun;
    gun.nameMesh = "gun.msh";
    gun.fire = Sound(TOOL_GUN_FIRE_SOUND);
    gun.windDown = Sound(TOOL_GUN_WINDDOWN_SOUND);
    if (_name == "vendettagatlin" || _name == "vendetta1" || _name == "vendetta2" || _name == "sizzler" ||
        _name == "plasmagatlin" || _name == "flak") {
        gun.primaryMesh = "gun_muzzle1.msh";
        gun.secondaryMesh = "gun_muzzle2.msh";
    }
    const std::vector<std::string> parts = TOOL_WeaponParts(_name);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Side by side across the gun, ahead of its body.
        const f32 x = parts.size() == 1 ? 0.0f : (f32)i * 0.6f - 0.3f;
        // y = 1.0 is half the gun's 2.0 length, its front end.
        gun.children.push_back(TOOL_GunPartChild(parts[i], PART_FILE, x, 1.0f, 0.0f));
    }
    return gun;
}

std::vector<std::pair<std::string, std::string>> TOOL_GunFiles()
{
    // Both sounds are built at 22050, the rate Sound puts in each sample's freq.
    const std::string tone = TOOL_WavPcmBytes(1, 22050, 16, TOOL_WavTone(1, 22050, 2205, 440.0, 6000));
    const std::string hum = TOOL_WavPcmBytes(1, 22050, 16, TOOL_WavTone(1, 22050, 4410, 110.0, 4000));
    std::vector<std::pair<std::string, std::string>> files = {
        {TOOL_GUN_MESH, TOOL_MeshText(TOOL_PlayerGunMesh(TOOL_GUN_SIZE))},
        {TOOL_GUN_PART_MESH, TOOL_MeshText(TOOL_PlayerGunBarrelMesh(TOOL_GUN_PART_SIZE))},
        {TOOL_GUN_MUZZLE1_MESH, TOOL_MeshText(Flash(1.0f, 0.8f))},
        {TOOL_GUN_MUZZLE2_MESH, TOOL_MeshText(Flash(1.0f, 0.5f))},
        {TOOL_GUN_FIRE_SOUND, tone},
        {TOOL_GUN_WINDDOWN_SOUND, hum},
        {std::string("vfx/") + PART_FILE, TOOL_GunPartText(TOOL_GunPart())},
    };
    // Adds one description per table entry, at "vfx/" plus its file.
    for (const TOOL_Weapon& weapon : TOOL_WEAPONS)
        files.emplace_back(std::string("vfx/") + weapon.file, TOOL_GunText(TOOL_WeaponGun(weapon.name)));
    return files;
}

u32 TOOL_WriteGunFiles(const std::string& _dataFolder)
{
    // Maps the result of TOOL_SampleFiles to 1 or 0.
    return TOOL_SampleFiles(_dataFolder, TOOL_GunFiles()) ? 1u : 0u;
}
