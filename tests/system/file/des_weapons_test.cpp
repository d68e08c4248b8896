#include "des_weapons.h"

#include <gtest/gtest.h>

#include <string>

// The one lookup that the player and the tools share: a script names a weapon in any case.
TEST(DesWeaponsTest, FindWeaponTakesAnyCaseAndRefusesOtherNames)
{
    for (const DES_Weapon& weapon : DES_WEAPONS) {
        EXPECT_EQ(&weapon, DES_FindWeapon(weapon.name)) << weapon.name;
        std::string upper = weapon.name;
        for (char& c : upper)
            c = (char)(c - ('a' <= c && c <= 'z' ? 'a' - 'A' : 0));
        EXPECT_EQ(&weapon, DES_FindWeapon(upper.c_str())) << upper;
    }
    for (const char* name : {"", "nuke", "plasma", "plasma12", "vendetta1 "})
        EXPECT_EQ(nullptr, DES_FindWeapon(name)) << '"' << name << '"';
}
