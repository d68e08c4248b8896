// The sample scene's Lua sources, kept in the source tree under tools/sample/lua and compiled
// into the library; the scenario writer puts them into the scripts it writes, after the data it
// fills in (Setup: flags, times, numbers and file names; Flight; Places: positions).
#pragma once

#include <string>
#include <utility>
#include <vector>

// Every file under tools/sample/lua as (file name, text).
std::vector<std::pair<std::string, std::string>> TOOL_SampleScripts();

// The text of the file of that name; fatal when there is none (a build without it is broken).
std::string TOOL_SampleScript(const std::string& _name);
