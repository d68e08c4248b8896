/*
 * Writes a vessel's "[AttackBehaviour]" section in the same way as the vehicle's. It takes thirty
 * float keys from a TOOL_VesselAttackSection, writes one line per key through TOOL_DesKeyLine with
 * the section's omitKey and mistypedKey, and encloses them in braces.
 */
#include "tools_vesselattack.h"

#include "tools_file.h"

std::string TOOL_VesselAttackSectionText(const TOOL_VesselAttackSection& _section)
{
    const TOOL_VesselAttackSection& s = _section;
    // Each entry is a local pair of key name and value. The array's order is the order of the
    // output lines, so a new key goes in at the place where the reader takes it.
    const struct
    {
        const char* key;
        f32 value;
    } keys[] = {
        {"NormalVelocity", s.normalVelocity},
        {"WaitingTime", s.waitingTime},
        {"ConeOfFire", s.coneOfFire},
        {"AlignAheadProb", s.alignAheadProb},
        {"AlignLeftProb", s.alignLeftProb},
        {"AlignBackProb", s.alignBackProb},
        {"AlignRightProb", s.alignRightProb},
        {"AlignMinHeight", s.alignMinHeight},
        {"AlignMaxHeight", s.alignMaxHeight},
        {"AlignMinDistance", s.alignMinDistance},
        {"AlignMaxDistance", s.alignMaxDistance},
        {"AlignMaxTime", s.alignMaxTime},
        {"EscMeanDist", s.escMeanDist},
        {"EscDevDist", s.escDevDist},
        {"EscFactor", s.escFactor},
        {"EscRatio", s.escRatio},
        {"EscStrikeTimeOut", s.escStrikeTimeOut},
        {"EscMaxTimeInCone", s.escMaxTimeInCone},
        {"EscBackwardDistance", s.escBackwardDistance},
        {"SitMeanTime", s.sitMeanTime},
        {"SitDevTime", s.sitDevTime},
        {"WaveProb", s.waveProb},
        {"WaveTime", s.waveTime},
        {"WaveStartDist", s.waveStartDist},
        {"AllStopDist", s.allStopDist},
        {"CastratedMinRad", s.castratedMinRad},
        {"CastratedMaxRad", s.castratedMaxRad},
        {"TorpedoMeanTime", s.torpedoMeanTime},
        {"TorpedoDeviation", s.torpedoDeviation},
        {"Defensivity", s.defensivity},
    };
    // The header and braces are always written, even when omitKey removes a line.
    std::string text = "[AttackBehaviour]\n{\n";
    for (const auto& key : keys)
        TOOL_DesKeyLine(text, "    ", key.key, TOOL_DesFloat(key.value), s.omitKey, s.mistypedKey);
    // The braces stay balanced whatever keys are left out.
    text += "}\n";
    return text;
}
