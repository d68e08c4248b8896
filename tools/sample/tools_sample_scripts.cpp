/*
 * Finds a compiled-in Lua source by file name, stopping the program fatally when none matches.
 */
#include "tools_sample_scripts.h"

#include "os_fatal.h"

std::string TOOL_SampleScript(const std::string& _name)
{
    for (auto& [name, text] : TOOL_SampleScripts())
        if (name == _name)
            return text;
    OS_Fatal("TOOL_SampleScript()", _name.c_str());
}
