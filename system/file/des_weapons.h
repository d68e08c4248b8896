// The weapons the player can carry: the node's name, its class and its description file (a
// name under "vfx\", '/'-separated). One table for the player, which adds a weapon by name,
// and for the tools, which write every description it names, so the two cannot drift apart.
#pragma once

#include "os_string.h"
#include "os_types.h"

struct DES_Weapon
{
    const char* name;
    const char* className;
    const char* file;
};

inline constexpr DES_Weapon DES_WEAPONS[] = {
    {"doommortar", "NOD_Gun_DoomMortar", "osd/weapon/gun_doommortar.osd"},
    {"drugstore", "NOD_Gun_DrugStore", "osd/weapon/gun_drugstore.osd"},
    {"flak", "NOD_Gun_Flak", "osd/weapon/gun_flak.osd"},
    {"sizzler", "NOD_Gun_Sizzler", "osd/weapon/gun_sizzler.osd"},
    {"lasergatlin", "NOD_Gun_LaserGatlin", "osd/weapon/gun_lasergatlin.osd"},
    {"plasma1", "NOD_Gun_Plasma", "osd/weapon/gun_plasma1.osd"},
    {"plasma2", "NOD_Gun_Plasma", "osd/weapon/gun_plasma2.osd"},
    {"plasmagatlin", "NOD_Gun_PlasmaGatlin", "osd/weapon/gun_plasmagatlin.osd"},
    {"scalarhowitzer", "NOD_Gun_ScalarHowitzer", "osd/weapon/gun_scalarhowitzer1.osd"},
    {"smartbomb", "NOD_Gun_SmartBomb", "osd/weapon/gun_smartbomb.osd"},
    {"vendetta1", "NOD_Gun_Vendetta", "osd/weapon/gun_vendetta1.osd"},
    {"vendetta2", "NOD_Gun_Vendetta", "osd/weapon/gun_vendetta2.osd"},
    {"vendettagatlin", "NOD_Gun_VendettaGatlin", "osd/weapon/gun_vendettagatlin.osd"},
};

inline constexpr s32 DES_WEAPON_COUNT = (s32)(sizeof(DES_WEAPONS) / sizeof(DES_WEAPONS[0]));

// The entry of the weapon named _name, compared without regard to case as a script names it;
// null for a name the table does not hold.
inline const DES_Weapon* DES_FindWeapon(const char* _name)
{
    for (const DES_Weapon& weapon : DES_WEAPONS)
        if (OS_StrICmp(weapon.name, _name) == 0)
            return &weapon;
    return nullptr;
}
