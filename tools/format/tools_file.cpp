/*
 * Writes fixture and sample bytes to disk and formats description values. TOOL_WriteBytes does the
 * writing; TOOL_SampleFile first creates the directories, then writes through it and reports
 * failures on standard error. TOOL_SampleFiles applies TOOL_SampleFile to a list. TOOL_SamplePath
 * turns backslash-separated data names into disk paths, and TOOL_DesFloat and TOOL_DesKeyLine
 * format values and key lines.
 */
#include "tools_file.h"

#include <charconv>
#include <cstdio>
#include <system_error>

u32 TOOL_WriteBytes(const char* _path, const std::string& _bytes)
{
    FILE* file = fopen(_path, "wb");
    if (file == nullptr)
        return 0;
    // A short write returns 0 even when fclose succeeds.
    const bool written = fwrite(_bytes.data(), 1, _bytes.size(), file) == _bytes.size();
    // fclose runs whatever the write gave, so the file is closed after a short write too.
    return (fclose(file) == 0 && written) ? 1 : 0;
}

std::string TOOL_DesFloat(f32 _value)
{
    char text[128];
    // Fixed notation with no precision gives the shortest text that reads back as the same value.
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), _value, std::chars_format::fixed);
    std::string out(text, result.ptr);
    // Whole values come out without a point: 2.0f gives "2", written as "2.0", while 0.1f stays
    // "0.1".
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

void TOOL_DesKeyLine(std::string& _text, const std::string& _indent, const std::string& _key, const std::string& _value,
                     const std::string& _omitKey, const std::string& _mistypedKey)
{
    if (_key == _omitKey)
        return;
    const std::string value = _key == _mistypedKey ? "\"" + _value + "\"" : _value;
    _text += _indent + _key + " = " + value + "\n";
}

namespace
{
bool Report(const std::filesystem::path& _path, bool _written)
{
    if (!_written)
        fprintf(stderr, "quorvex_datagen: cannot write %s\n", _path.string().c_str());
    return _written;
}
}  // namespace

std::filesystem::path TOOL_SamplePath(const std::filesystem::path& _dir, const std::string& _name)
{
    std::filesystem::path path = _dir;
    size_t start = 0;
    for (;;) {
        const size_t end = _name.find('\\', start);
        // Each backslash-separated part becomes its own path element: "vfx\msh\sky03.msh" gives
        // _dir/vfx/msh/sky03.msh.
        path /= _name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

bool TOOL_SampleFile(const std::filesystem::path& _path, const std::string& _bytes)
{
    std::error_code error;
    // The error_code form reports failure without throwing; directories that already exist are not
    // an error.
    std::filesystem::create_directories(_path.parent_path(), error);
    return Report(_path, !error && TOOL_WriteBytes(_path.string().c_str(), _bytes) == 1);
}

bool TOOL_SampleFiles(const std::filesystem::path& _dir, const std::vector<std::pair<std::string, std::string>>& _files)
{
    bool ok = true;
    for (const auto& file : _files)
        ok = TOOL_SampleFile(_dir / file.first, file.second) && ok;
    return ok;
}
