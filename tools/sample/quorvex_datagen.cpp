// Writes the sample data the benchmark runs on out of the box:
//   quorvex_datagen <outdir> [--scene-seconds N]      (-h or --help: the usage, nothing written)
// every file the program reads from start to exit: configuration, the renderer's own files,
// fonts, the pictures around the runs, the menu, the head-up display, the script glue library
// and the benchmark scene "map\kovra1\script\quorvex" with what its nodes read. The scene ends
// after N seconds of scene time (90 by default). Each area has a writer of its own
// (tools_sample_*.h) in the list below. What the scenario's nodes read is the scenario's own
// (TOOL_ScenarioFiles, tools_scenario*.cpp), which the tests that build a scene write as well:
// a new kind of scene object adds its files there, not a writer here.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools_sample.h"
#include "tools_sample_bodies.h"
#include "tools_sample_config.h"
#include "tools_sample_data.h"
#include "tools_sample_font.h"
#include "tools_sample_hud.h"
#include "tools_sample_menu.h"
#include "tools_sample_picture.h"
#include "tools_sample_scenario.h"
#include "tools_sample_sky.h"

namespace
{

// In this order: the writers add to the archive in the order it is packed, and the archive
// itself comes last.
const TOOL_SampleWriter s_writers[] = {
    TOOL_SampleConfiguration,  // ini\display.des, ini\sound.des
    TOOL_SampleSky,            // the sky mesh and its texture
    TOOL_SampleFonts,          // gfx\font\font1.tga, font2.tga
    TOOL_SampleCaustics,       // vfx\tex\caustic\caustic.tse and its frames
    TOOL_SamplePictures,       // loading picture, logos; intro and outro pictures (archive)
    TOOL_SampleMenu,           // menu quads and textures; menu sounds (archive)
    TOOL_SampleHud,            // the head-up display's symbols
    TOOL_SampleBodies,         // the textures of the bodies' meshes
    TOOL_SampleDataFiles,      // the script glue library
    TOOL_SampleScenario,       // map\kovra1\script\quorvex and what its nodes read
    TOOL_SampleArchive,        // dorim.hdr, dorim.dat
};

const char* const USAGE = "usage: quorvex_datagen <outdir> [--scene-seconds N]\n"
                          "\n"
                          "Writes the sample data the benchmark runs on into <outdir> (made where missing): the\n"
                          "configuration, fonts, intro and outro pictures, the menu, the head-up display, the script\n"
                          "glue library and the 90-second sample scene, with the archive \"dorim.hdr\"/\"dorim.dat\".\n"
                          "Run the program in <outdir> to play it.\n"
                          "\n"
                          "  --scene-seconds N  the scene ends after N seconds of scene time (0 < N <= 100000): its\n"
                          "                     first N seconds\n"
                          "  -h, --help         prints this and writes nothing\n";

// Reads the arguments into _output; -1 to go on, else the exit status: 0 after the usage was
// asked for, 2 when the arguments are refused (said on standard error with the usage).
int ReadArguments(int _argc, char** _argv, TOOL_SampleOutput& _output)
{
    char refusal[256] = {};
    const char* dir = nullptr;
    for (int i = 1; i < _argc && refusal[0] == '\0'; ++i) {
        const char* argument = _argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argument, "--scene-seconds") == 0) {
            char* end = nullptr;
            const char* value = i + 1 < _argc ? _argv[++i] : "";
            _output.sceneSeconds = std::strtof(value, &end);
            if (end == value || *end != '\0' || !(_output.sceneSeconds > 0.0f) || _output.sceneSeconds > 100000.0f)
                snprintf(refusal, sizeof(refusal),
                         "--scene-seconds takes a number of seconds above 0 and up to 100000");
        } else if (argument[0] == '-' && argument[1] != '\0') {
            snprintf(refusal, sizeof(refusal), "unknown option \"%.200s\"", argument);
        } else if (dir == nullptr) {
            dir = argument;
        } else {
            snprintf(refusal, sizeof(refusal), "one output folder only");
        }
    }
    if (refusal[0] == '\0' && dir == nullptr)
        snprintf(refusal, sizeof(refusal), "no output folder");
    if (refusal[0] != '\0') {
        fprintf(stderr, "quorvex_datagen: %s\n%s", refusal, USAGE);
        return 2;
    }
    _output.dir = dir;
    return -1;
}

}  // namespace

int main(int _argc, char** _argv)
{
    TOOL_SampleOutput output;
    const int status = ReadArguments(_argc, _argv, output);
    if (status >= 0)
        return status;
    bool ok = true;
    for (const TOOL_SampleWriter writer : s_writers)
        ok = writer(output) && ok;
    return ok ? 0 : 1;
}
