/*
 * Turns a TOOL_SampleInfo into description text at three levels: the bare key lines, a named
 * section wrapping them, and the whole file under section "SampleInfo", which the write helper
 * stores at the given path.
 */
#include "tools_sam.h"

#include <utility>

#include "tools_file.h"

std::string TOOL_SampleInfoKeys(const TOOL_SampleInfo& _info, const std::string& _indent)
{
    // The order of this table is the written order. Values go out unchecked, so a vol of 511 stays
    // 511 in the text.
    const std::pair<const char*, std::string> keys[] = {
        {"name", "\"" + _info.name + "\""},         {"freq", std::to_string(_info.freq)},
        {"freqrnd", std::to_string(_info.freqrnd)}, {"vol", std::to_string(_info.vol)},
        {"volrnd", std::to_string(_info.volrnd)},   {"cnt", std::to_string(_info.cnt)},
        {"minr", TOOL_DesFloat(_info.minr)},        {"maxr", TOOL_DesFloat(_info.maxr)},
    };
    std::string text;
    for (const auto& [key, value] : keys)
        if (_info.omit != key)
            text += _indent + key + " = " + value + "\n";
    return text;
}

std::string TOOL_SampleInfoSection(const std::string& _section, const TOOL_SampleInfo& _info,
                                   const std::string& _indent)
{
    // Keys sit four spaces deeper than their brackets: with _indent "    " and section "Fire", the
    // header and braces get four spaces and the keys eight.
    return _indent + "[" + _section + "]\n" + _indent + "{\n" + TOOL_SampleInfoKeys(_info, _indent + "    ") + _indent +
           "}\n";
}

std::string TOOL_SampleInfoText(const TOOL_SampleInfo& _info) { return TOOL_SampleInfoSection("SampleInfo", _info); }

u32 TOOL_WriteSampleInfo(const std::string& _path, const TOOL_SampleInfo& _info)
{
    return TOOL_WriteBytes(_path.c_str(), TOOL_SampleInfoText(_info));
}
