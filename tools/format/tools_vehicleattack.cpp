/*
 * Writes a ground vehicle's "[AttackBehaviour]" section: the twelve floats of a
 * TOOL_VehicleAttackSection, each written as one indented key line by TOOL_DesKeyLine, which is
 * also given the section's omitKey and mistypedKey, all inside braces.
 */
#include "tools_vehicleattack.h"

#include <utility>

#include "tools_file.h"

std::string TOOL_VehicleAttackSectionText(const TOOL_VehicleAttackSection& _s)
{
    // The order of this table is the order of the written lines.
    const std::pair<const char*, f32> keys[] = {
        {"NormalVelocity", _s.normalVelocity},
        {"WaitingTime", _s.waitingTime},
        {"ConeOfFire", _s.coneOfFire},
        {"AlignMinDistance", _s.alignMinDistance},
        {"AlignMaxDistance", _s.alignMaxDistance},
        {"AlignMaxTime", _s.alignMaxTime},
        {"MinimumTimeToStick", _s.minimumTimeToStick},
        {"CastratedMeanDist", _s.castratedMeanDist},
        {"CastratedDevDist", _s.castratedDevDist},
        {"CastratedStrikeTimeOut", _s.castratedStrikeTimeOut},
        {"CastratedMinRad", _s.castratedMinRad},
        {"CastratedMaxRad", _s.castratedMaxRad},
    };
    std::string text = "[AttackBehaviour]\n{\n";
    for (const auto& key : keys)
        TOOL_DesKeyLine(text, "    ", key.first, TOOL_DesFloat(key.second), _s.omitKey, _s.mistypedKey);
    // The closing brace is written even when omitKey drops every line.
    return text + "}\n";
}
