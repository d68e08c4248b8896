// The key script: parsing its lines and handing out its keys on the real clock.
#ifdef QV_KEY_SCRIPT

#include "inp_keyscript.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inp_keyboard.h"
#include "os_fatal.h"

namespace
{

const char* const ENVIRONMENT_VARIABLE = "QV_KEY_SCRIPT";
const char* const LOAD = "INP_KeyScript::LoadFromEnvironment()";
// A delay above this many seconds makes its line bad, as does one that reads as infinite.
const f64 MAX_DELAY = 3600.0;
// The buffer holds at most MAX_FILE - 1 bytes of text and its terminator; a file with even one
// byte more is fatal.
const u32 MAX_FILE = 65536;
const char* const LINE_TOO_LONG = "line too long";

struct KeyName
{
    const char* name;
    u32 keyCode;
};

const KeyName KEY_NAMES[] = {
    {"escape", INP_KC_ESCAPE}, {"return", INP_KC_RETURN}, {"up", INP_KC_UP},
    {"down", INP_KC_DOWN},     {"left", INP_KC_LEFT},     {"right", INP_KC_RIGHT},
};

bool IsSpace(char _c) { return _c == ' ' || _c == '\t' || _c == '\r' || _c == '\n'; }

// A key code from its decimal number or its name; INP_KC_NONE for anything else.
u32 ParseKey(const char* _token)
{
    const size_t length = strlen(_token);
    // Only one to three digits count as a number, so strtoul cannot overflow: "119" gives 119,
    // "120" gives INP_KC_NONE, and "0119" falls through to the names and matches none.
    if (length >= 1 && length <= 3 && strspn(_token, "0123456789") == length) {
        const u32 code = (u32)strtoul(_token, nullptr, 10);
        return code < INP_KC_COUNT ? code : INP_KC_NONE;
    }
    for (const KeyName& each : KEY_NAMES)
        if (strcasecmp(each.name, _token) == 0)
            return each.keyCode;
    return INP_KC_NONE;
}

// A delay in seconds, or -1 when the token is no plain decimal number in range.
f64 ParseDelay(const char* _token)
{
    // Only digits and one point: strtod would also take "inf", "nan", hex and exponents.
    const size_t length = strlen(_token);
    // "1.5", ".5" and "5." pass; "1.2.3" fails, as its first and last points differ; "." alone is
    // refused, since strtod would read it as 0.
    if (length == 0 || strspn(_token, "0123456789.") != length || strchr(_token, '.') != strrchr(_token, '.') ||
        strcmp(_token, ".") == 0)
        return -1.0;
    const f64 delay = strtod(_token, nullptr);
    // A digit run too long for a double reads as infinity and is refused here.
    return std::isfinite(delay) && delay <= MAX_DELAY ? delay : -1.0;
}

}  // namespace

void INP_KeyScript::Load(const char* _text, const char* _name, f64 _now)
{
    // Every count and the bad-line record start again, and the clock's baseline is _now, so the
    // first step's delay counts from the load.
    m_count = 0;
    m_next = 0;
    m_keySteps = 0;
    m_firstBadLine = 0;
    m_firstBadWhy = nullptr;
    m_elapsed = 0.0;
    m_lastReading = _now;
    u32 number = 0;
    const char* start = _text;
    while (*start != '\0') {
        const char* end = strchr(start, '\n');
        if (end == nullptr)
            end = start + strlen(start);
        ++number;
        // The length excludes the newline: a line of 255 characters fits with its terminator, one
        // of 256 is too long.
        char line[MAX_LINE];
        const size_t length = (size_t)(end - start);
        if (length >= MAX_LINE) {
            OS_Log(OS_Format("key script %s line %u: %s: %.40s...", _name, number, LINE_TOO_LONG, start));
            Skipped(number, LINE_TOO_LONG);
        } else {
            memcpy(line, start, length);
            line[length] = '\0';
            ParseLine(line, number, _name);
        }
        // At a last line without a newline, end is at the terminator and the loop ends; a trailing
        // newline adds no empty line.
        start = *end == '\n' ? end + 1 : end;
    }
}

bool INP_KeyScript::LoadFromEnvironment(f64 _now)
{
    // Emptied first, so with the variable unset no step is ever due.
    Load("", "", _now);
    const char* path = getenv(ENVIRONMENT_VARIABLE);
    if (path == nullptr || path[0] == '\0')
        return false;
    // 64 KiB kept off the stack, in line with the fixed storage of the script.
    static char s_text[MAX_FILE];
    // A script that cannot be played would leave the program waiting for keys for ever, and so
    // would one that reads as empty (a directory) or never (a pipe without a writer): only a
    // regular file is read, and opening never waits.
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        OS_Fatal(LOAD,
                 OS_Format("key script \"%s\" (%s) cannot be opened: %s", path, ENVIRONMENT_VARIABLE, strerror(errno)));
    struct stat info = {};
    const char* why = nullptr;
    if (fstat(file, &info) != 0)
        why = strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        why = "not a regular file";
    size_t size = 0;
    // Reads until end of file or a full buffer; a read interrupted by a signal (EINTR) matches no
    // branch and is simply tried again.
    while (why == nullptr && size < MAX_FILE - 1) {
        const ssize_t got = read(file, s_text + size, MAX_FILE - 1 - size);
        if (got < 0 && errno != EINTR)
            why = strerror(errno);
        else if (got == 0)
            break;
        else if (got > 0)
            size += (size_t)got;
    }
    char extra = 0;
    // Only a buffer filled exactly needs this extra read, to tell a file of 65535 bytes from a
    // longer one.
    const bool more = why == nullptr && size == MAX_FILE - 1 && read(file, &extra, 1) > 0;
    close(file);
    if (why != nullptr)
        OS_Fatal(LOAD, OS_Format("key script \"%s\" (%s) cannot be read: %s", path, ENVIRONMENT_VARIABLE, why));
    s_text[size] = '\0';
    // A length that differs from strlen means a NUL byte inside the file, so it is no text.
    if (more || strlen(s_text) != size)
        OS_Fatal(LOAD, OS_Format("key script \"%s\" (%s) is not a text of at most %u bytes", path, ENVIRONMENT_VARIABLE,
                                 MAX_FILE - 1));
    Load(s_text, path, _now);
    // Flush steps alone never let the menu on, so the program would wait at the intro for ever.
    if (m_keySteps == 0) {
        // Room for " (line <n>: <why>)"; snprintf cuts a longer suffix short.
        char firstBad[96] = "";
        if (m_firstBadWhy != nullptr)
            snprintf(firstBad, sizeof(firstBad), " (line %u: %s)", m_firstBadLine, m_firstBadWhy);
        OS_Fatal(LOAD, OS_Format("key script \"%s\" (%s) has no line that holds a key step%s", path,
                                 ENVIRONMENT_VARIABLE, firstBad));
    }
    return true;
}

void INP_KeyScript::ParseLine(const char* _line, u32 _number, const char* _name)
{
    // Up to three tokens: a third one makes the line bad.
    char tokens[3][MAX_LINE];
    u32 count = 0;
    const char* cursor = _line;
    for (;;) {
        while (IsSpace(*cursor))
            ++cursor;
        // The loop stops after three tokens, so a line of three or more has count 3 and fails the
        // count != 2 test below.
        if (*cursor == '\0' || count == 3)
            break;
        size_t length = 0;
        while (cursor[length] != '\0' && !IsSpace(cursor[length]))
            ++length;
        memcpy(tokens[count], cursor, length);
        tokens[count][length] = '\0';
        ++count;
        cursor += length;
    }
    // Only the first token's first character is looked at, so "#x" and "# x" are both comments.
    if (count == 0 || tokens[0][0] == '#')
        return;

    const char* why = nullptr;
    Step step;
    // "flush" in any case; a flush step keeps delay 0, and "flush" with a second token is bad.
    const bool flush = strcasecmp(tokens[0], "flush") == 0;
    if (flush && count == 1) {
        step.keyCode = INP_KC_NONE;
    } else if (flush || count != 2) {
        why = "expected \"<seconds> <key>\" or \"flush\"";
    } else if ((step.delay = ParseDelay(tokens[0])) < 0.0) {
        why = "bad delay";
    } else if ((step.keyCode = ParseKey(tokens[1])) == INP_KC_NONE) {
        why = "unknown key";
    }
    // Checked only once the line is otherwise good, so a bad line past the limit is logged for its
    // own fault.
    if (why == nullptr && m_count == MAX_STEPS)
        why = "too many steps";
    if (why != nullptr) {
        OS_Log(OS_Format("key script %s line %u: %s: %s", _name, _number, why, _line));
        Skipped(_number, why);
        return;
    }
    m_steps[m_count] = step;
    ++m_count;
    if (step.keyCode != INP_KC_NONE)
        ++m_keySteps;
}

void INP_KeyScript::Skipped(u32 _number, const char* _why)
{
    // Later skips leave the first one's number and reason in place.
    if (m_firstBadWhy != nullptr)
        return;
    m_firstBadLine = _number;
    m_firstBadWhy = _why;
}

void INP_KeyScript::Tick(f64 _now)
{
    // Only forward steps add: readings 10.0, then 0.2 after a reset, then 0.5 add nothing and then
    // 0.3, as 0.2 becomes the new baseline.
    if (_now > m_lastReading)
        m_elapsed += _now - m_lastReading;
    m_lastReading = _now;
}

u32 INP_KeyScript::TakeDueKey(f64 _now)
{
    Tick(_now);
    if (m_next == m_count)
        return INP_KC_NONE;
    const Step& step = m_steps[m_next];
    // A flush step at the head holds back every key behind it until Flushed takes it.
    if (step.keyCode == INP_KC_NONE || step.delay > m_elapsed)
        return INP_KC_NONE;
    ++m_next;
    // The next delay counts from this take: a step due at 1.0 but taken at 1.3 starts the next
    // count at 1.3.
    m_elapsed = 0.0;
    return step.keyCode;
}

void INP_KeyScript::Flushed(f64 _now)
{
    Tick(_now);
    // A flush while the head step is a key takes nothing and leaves the elapsed time running.
    if (m_next < m_count && m_steps[m_next].keyCode == INP_KC_NONE) {
        ++m_next;
        m_elapsed = 0.0;
    }
}

#endif
