// Writer of the in-game console's texture.
#include "tools_console.h"

// A fill of 0 gives the black level, 16 bits deep like the console's picture.
TOOL_TGA TOOL_ConsoleTexture() { return TOOL_MakeTGA(TOOL_CONSOLE_TEXTURE_SIZE, TOOL_CONSOLE_TEXTURE_SIZE, 16, 0); }

u32 TOOL_WriteConsoleTexture(const std::string& _dataFolder)
{
    std::string path = _dataFolder;
    // The separator is added only when missing; an empty folder leaves the file path relative.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return TOOL_WriteTGA(path + TOOL_CONSOLE_TEXTURE_FILE, TOOL_ConsoleTexture());
}
