// The sample data as the generator (QV_DATAGEN, which the including test program defines)
// writes it, for the tests that play or read it. Each run of the generator takes seconds under
// the sanitizers and writes the same files for the same arguments: a test process runs it once
// for each set of arguments, into a directory of its own, and copies that into each directory
// that asks for it, so that what one test changes there no other test sees.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#ifndef QV_DATAGEN
#error "tst_datagen.h needs QV_DATAGEN, the generator's path"
#endif

// The generator's output for one set of arguments, and its wait status (as std::system
// answers it; -1 when it could not be run).
struct TST_GeneratedSample
{
    std::string dir;
    int status = -1;
};

// The generated directories of this process, removed when it ends.
class TST_GeneratedSamples
{
public:
    ~TST_GeneratedSamples()
    {
        std::error_code error;
        for (const auto& each : m_samples)
            if (!each.second.dir.empty())
                std::filesystem::remove_all(each.second.dir, error);
    }

    const TST_GeneratedSample& Get(const std::string& _arguments)
    {
        const auto found = m_samples.find(_arguments);
        if (found != m_samples.end())
            return found->second;
        TST_GeneratedSample& sample = m_samples[_arguments];
        char pattern[] = "/tmp/qv_sample_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return sample;
        sample.dir = made;
        const std::string command =
            "cd '" + sample.dir + "' && '" + QV_DATAGEN + "' . " + _arguments + " > datagen.txt 2>&1";
        sample.status = std::system(command.c_str());
        return sample;
    }

private:
    std::map<std::string, TST_GeneratedSample> m_samples;
};

// Writes into _dir what "quorvex_datagen _dir _arguments > datagen.txt 2>&1" run there writes
// (the files of a failed run too, its output in datagen.txt), over what the directory holds;
// answers the generator's wait status, as std::system would have.
inline int TST_WriteSample(const std::string& _dir, const std::string& _arguments = "")
{
    static TST_GeneratedSamples s_samples;
    const TST_GeneratedSample& sample = s_samples.Get(_arguments);
    if (sample.dir.empty())
        return -1;
    std::error_code error;
    std::filesystem::copy(sample.dir, _dir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return error ? -1 : sample.status;
}
