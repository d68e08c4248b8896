/*
 * Builds the player's description text, its cockpit's description and its children, and the set of
 * data files the player refers to. A local Line helper applies the omit and mistype fields to
 * single keys. Whole sections come from the shared section writers and are dropped by name through
 * omitSection. TOOL_PlayerFiles derives the mesh, collision tree, shrapnel pieces, patch file,
 * visual and sample from the fixed hull dimensions. The generated text and file names must agree
 * with the header's name constants.
 */
#include "tools_player.h"

#include "tools_ash.h"
#include "tools_file.h"
#include "tools_hulls.h"
#include "tools_launch.h"
#include "tools_mesh.h"
#include "tools_obbs.h"
#include "tools_patch.h"
#include "tools_wav.h"

namespace
{
// "    Key = value" unless the key is left out; a float quoted, a string bare when mistyped.
void Line(std::string& _text, const std::string& _key, const std::string& _value, bool _string,
          const std::string& _omitKey, const std::string& _mistypedKey)
{
    if (_key == _omitKey)
        return;
    std::string value = _string ? "\"" + _value + "\"" : _value;
    // Mistyping swaps the type: a string such as "NameMesh" becomes the bare number 7, while a
    // number becomes the same digits inside quotes.
    if (_key == _mistypedKey)
        value = _string ? "7" : "\"" + _value + "\"";
    _text += "    " + _key + " = " + value + "\n";
}

// The arguments are width, length and height in that order, matching the size array that the mesh
// is built from, so the collision tree and the mesh share one box.
TOOL_ObbsTree PlayerHull() { return TOOL_BoxHull(TOOL_PLAYER_WIDTH, TOOL_PLAYER_LENGTH, TOOL_PLAYER_HEIGHT); }
}  // namespace

// Only the mass and the tree file name are set; every other collision field keeps its default.
TOOL_CollisionSection TOOL_PlayerDescription::PlayerCollision()
{
    TOOL_CollisionSection collision;
    collision.mass = 2.0f;
    collision.collisionDescription = TOOL_PLAYER_TREE;
    return collision;
}

TOOL_EmitterSection TOOL_PlayerDescription::PlayerEmitter()
{
    TOOL_EmitterSection emitter;
    emitter.soundEmissionLevel = "loud";
    return emitter;
}

std::string TOOL_PlayerDescriptionText(const TOOL_PlayerDescription& _d)
{
    const std::string& omit = _d.omitKey;
    const std::string& mistype = _d.mistypedKey;
    std::string text;
    if (_d.omitSection != "Visual")
        text += TOOL_VisualSectionText(_d.nameMesh, omit, mistype);
    if (_d.omitSection != "Control") {
        text += "[Control]\n{\n";
        Line(text, "VMax", TOOL_DesFloat(_d.vMax), false, omit, mistype);
        text += "}\n";
    }
    if (_d.omitSection != "PlayerControl") {
        text += "[PlayerControl]\n{\n";
        Line(text, "Acceleration", TOOL_DesFloat(_d.acceleration), false, omit, mistype);
        const char* curve[4] = {"EngineDynamicA", "EngineDynamicB", "EngineDynamicC", "EngineDynamicD"};
        for (s32 i = 0; i < 4; ++i)
            Line(text, curve[i], TOOL_DesFloat(_d.engineDynamic[i]), false, omit, mistype);
        const char* friction[3] = {"FrictionU", "FrictionV", "FrictionW"};
        for (s32 i = 0; i < 3; ++i)
            Line(text, friction[i], TOOL_DesFloat(_d.friction[i]), false, omit, mistype);
        text += "}\n";
    }
    if (_d.omitSection != "Collision") {
        std::string collision = TOOL_CollisionSectionText(_d.collision, TOOL_COLLISION_VESSEL);
        // This drops the trailing "}\n" that the collision text ends with, so "MaxVelocity" lands
        // inside the section; the brace is added back afterwards. It relies on the shared writer
        // ending its section with exactly those two characters.
        collision.erase(collision.size() - 2);  // before the closing brace
        Line(collision, "MaxVelocity", TOOL_DesFloat(_d.maxVelocity), false, omit, mistype);
        text += collision + "}\n";
    }
    if (_d.omitSection != "Avoidance")
        text += TOOL_AvoidanceSectionText(_d.avoidance, TOOL_AVOIDANCE_OBSTACLE);
    if (_d.omitSection != "Emitter")
        text += TOOL_EmitterSectionText(_d.emitter);
    if (_d.omitSection != "Shield")
        text += TOOL_ShieldSectionText(_d.shield);
    // Children are appended verbatim after "Shield" and are not checked or renumbered.
    return text + _d.children;
}

std::string TOOL_CockpitDescriptionText(const TOOL_CockpitDescription& _d)
{
    // With writeVisual false the cockpit's description is empty text.
    return _d.writeVisual ? TOOL_VisualSectionText(_d.nameMesh, _d.omitKey, _d.mistypedKey) : std::string();
}

// Gives three children with indices 0, 1 and 2. The cockpit sits at TOOL_COCKPIT_TRANSLATION (0,
// 1, 0.5). The torpedo launcher sits at the nose (y = 3, half the length of 6) and 0.5 down. The
// buzzer launcher sits at the tail (y = -3).
std::string TOOL_PlayerChildren(const std::string& _cockpitFile)
{
    TOOL_ChildSection cockpit;
    cockpit.index = 0;
    cockpit.nameCLA = "NOD_Cockpit";
    cockpit.nameSON = "cockpit";
    cockpit.nameOSD = _cockpitFile;
    for (s32 axis = 0; axis < 3; ++axis)
        cockpit.translation[axis] = TOOL_COCKPIT_TRANSLATION[axis];
    TOOL_ChildSection torpedoes;
    torpedoes.index = 1;
    torpedoes.nameCLA = "NOD_TorpedoLauncher";
    torpedoes.translation[1] = TOOL_PLAYER_LENGTH * 0.5f;
    torpedoes.translation[2] = -0.5f;
    TOOL_ChildSection buzzers;
    buzzers.index = 2;
    buzzers.nameCLA = "NOD_BuzzerLauncher";
    buzzers.translation[1] = -TOOL_PLAYER_LENGTH * 0.5f;
    TOOL_TorpedoLauncherDescription homing;
    homing.torpedoType = 1;
    return TOOL_ChildSectionText(cockpit) +
           TOOL_WeaponChildText(torpedoes, "torlaunch", TOOL_TorpedoLauncherDescriptionText(homing)) +
           TOOL_WeaponChildText(buzzers, "buzzlaunch", TOOL_BuzzerLauncherDescriptionText({}));
}

std::vector<std::pair<std::string, std::string>> TOOL_PlayerFiles()
{
    const TOOL_ObbsTree hull = PlayerHull();
    const f32 size[3] = {TOOL_PLAYER_WIDTH, TOOL_PLAYER_LENGTH, TOOL_PLAYER_HEIGHT};
    const TOOL_Mesh mesh = TOOL_PlayerBoatMesh(size);
    // The negated cockpit translation is (0, -1, -0.5): the player's origin as seen from the
    // cockpit's frame.
    const f32 eye[3] = {-TOOL_COCKPIT_TRANSLATION[0], -TOOL_COCKPIT_TRANSLATION[1], -TOOL_COCKPIT_TRANSLATION[2]};
    const TOOL_Mesh cockpit = TOOL_CockpitMesh(eye);
    // The pieces: flat shards of the hull's plating (without texture coordinates each takes
    // one colour of it).
    TOOL_Mesh pieces = TOOL_HullMesh(hull);
    // This assumes the hull mesh has at least one material.
    pieces.materials[0].diffuseBitmap = TOOL_TEXTURE_PLAYER;

    // One piece per hull triangle of the one mesh part, the first eight.
    TOOL_Patch patch;
    // At most TOOL_PLAYER_SHRAPNELS pieces are made, fewer if the hull has fewer triangles. Patch
    // j points at triangle record j with a count of 1, and that record names hull triangle j of
    // part 0; for example i = 3 gives P3 with T = 3, N = 1 and record T3 with T = 3.
    for (s32 i = 0; i < TOOL_PLAYER_SHRAPNELS && i < (s32)pieces.triangles.size(); ++i) {
        TOOL_PatchTriangle triangle;
        triangle.triangle = i;
        patch.patches.push_back({(s32)patch.triangles.size(), 1, 0.0f, {}, {}});
        patch.triangles.push_back(triangle);
    }
    TOOL_Ash visual;
    visual.m0 = TOOL_PLAYER_MESH;
    TOOL_AshShrapnel shrapnel;
    shrapnel.nameMesh = TOOL_PLAYER_PIECES_MESH;
    shrapnel.nameTopology = TOOL_PLAYER_TOPOLOGY;
    shrapnel.shrapnelCount = TOOL_PLAYER_SHRAPNELS;
    visual.shrapnel = shrapnel;

    // The mesh and tree names get their folder prefixes here, while the topology, visual and
    // sample constants are already full data paths.
    return {
        {std::string("vfx/msh/") + TOOL_PLAYER_MESH, TOOL_MeshText(mesh)},
        {std::string("vfx/col/") + TOOL_PLAYER_TREE, TOOL_ObbsText(hull)},
        {std::string("vfx/msh/") + TOOL_COCKPIT_MESH, TOOL_MeshText(cockpit)},
        {std::string("vfx/msh/") + TOOL_PLAYER_PIECES_MESH, TOOL_MeshText(pieces)},
        {TOOL_PLAYER_TOPOLOGY, TOOL_PatchText(patch)},
        {TOOL_PLAYER_VISUAL, TOOL_AshText(visual)},
        {TOOL_PLAYER_BUMP, TOOL_WavPcmBytes(1, 22050, 16, TOOL_WavTone(1, 22050, 1102, 220.0, 5000))},
    };
}
