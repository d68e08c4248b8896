// Everything a benchmark run needs around it, in the working directory: the renderer's files,
// the glue library, a scenario with its script "missions\scene", the sound device, the keyboard
// and the recording display; or only the devices, around data already in the directory (the
// sample-data generator's output). The run itself (Brisel_State_Benchmark) makes the rest. Free
// of the test framework's assertions, so that a child process can use it too.
#pragma once

#include "app.h"
#include "app_state.h"
#include "brisel_scene_data.h"
#include "dev_fake.h"
#include "dsp_display.h"
#include "fake_display.h"
#include "inp_keyboard.h"
#include "sim_clock.h"
#include "snd_sounddevice.h"
#include "test_dir.h"
#include "tools_sample_data.h"
#include "tools_scenario.h"

class TST_BenchmarkWorld
{
public:
    TST_BenchmarkWorld(const TST_TempDir& _dir, const TOOL_Scenario& _scenario)
    {
        TST_WriteRendererData(_dir);
        for (const auto& file : TOOL_EmbeddedData())
            _dir.Write(file.first, file.second);
        _dir.Write("ini/sound.des", TST_SOUND_SETTINGS);
        for (const auto& file : TOOL_ScenarioFiles(_scenario))
            _dir.Write(file.first, file.second);
        _dir.Write("missions/scene.sco", TOOL_ScenarioScript(_scenario));
        CreateDevices();
    }
    // The devices alone, around the data in the working directory (its "ini\\sound.des" too).
    TST_BenchmarkWorld() { CreateDevices(); }
    ~TST_BenchmarkWorld()
    {
        delete Brisel_CurrentState;
        Brisel_CurrentState = nullptr;
        Brisel_EmergencyCleanupDone = 0;
        SITO_KEYBOARD = nullptr;
        delete m_keyboard;
        delete Brisel_SoundDevice;  // the emergency clean-up may have taken it
        Brisel_SoundDevice = nullptr;
        SITO_DISPLAY = nullptr;
        delete m_display;
        SIM_GetSimulationClock().Reset();
        SIM_GetFrameClock().Set(0.0f, 0.0f);
    }
    TST_BenchmarkWorld(const TST_BenchmarkWorld&) = delete;
    TST_BenchmarkWorld& operator=(const TST_BenchmarkWorld&) = delete;

    TST_FakeGraphics fake;
    DSP_Display* m_display = nullptr;
    INP_Keyboard* m_keyboard = nullptr;

private:
    void CreateDevices()
    {
        SIM_GetSimulationClock().Reset();
        SIM_GetFrameClock().Reset();
        Brisel_SoundDevice = new SND_SoundDevice2D("ini\\sound.des");
        m_display = TST_OpenFakeDisplay();
        SITO_DISPLAY = m_display;
        m_keyboard = new INP_Keyboard();
        SITO_KEYBOARD = m_keyboard;
    }
};
