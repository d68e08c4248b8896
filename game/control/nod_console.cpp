// The in-game text console: line editor, built-in commands, messages composed from typed words,
// and its screen layer.
#include "nod_console.h"

#include <cstdlib>

#include "brisel_renderer.h"
#include "dsp_display.h"
#include "mat_angle.h"
#include "nod_handle.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "os_string.h"
#include "reb_texturecache.h"
#include "sim_name.h"

// A text console node: typed key events arrive as NOD_Console_Input messages, PM_Input edits the
// prompt line m_input, and Return moves that line into the scroll-back and runs it through
// ExecuteCommand. The words exit, cd, cls and dir or ls are built in; any other first word is
// matched, ignoring case, against the names of the message prototypes, its arguments are parsed
// into a message for the current node, and the reply's values come back as a line. Any edit sets
// m_dirty, which tells Render to redraw the picture and refresh the texture; nothing is drawn
// while the console is inactive. InstallCast swaps this class's cast into the scene's cast table
// and restores the previous one on removal.
RTI_IMPLEMENT_CLASS(NOD_Console, "NOD_Node")

namespace
{
const char* const TEXTURE_NAME = "vfx\\tex\\fx\\console";
const char* const FONT_NAME = "gfx\\font\\font1.tga";
const char* const SEPARATORS = " ,\t\n";              // between a command's arguments
const char* const WHITESPACE = " \t\n\v\f\r";         // around a command word
// PM_Input appends only while the cursor is below this column, so the terminator always lands at
// this index or before it.
const s32 LAST_COLUMN = NOD_Console::LINE_BYTES - 1;  // the input line holds 79 characters at most

// The characters of the program's key codes (a QWERTZ layout, letters in upper case).
struct KeyTable
{
    // Indexed by key code; a zero entry means the key types nothing, and PM_Input then treats it
    // only as a possible editing key.
    char characters[NOD_Console::KEY_TABLE_SIZE] = {};

    KeyTable()
    {
        Put(1, "1234567890");
        Put(11, "_");
        Put(15, "QWERTZUIOP");
        Put(29, "ASDFGHJKL");
        Put(43, "YXCVBNM");
        Put(51, ".");
        Put(52, "/");
        Put(56, " ");
        Put(96, "_");
    }
    // Fills consecutive codes from _first, one per character, so Put(15, "QWERTZUIOP") fills codes
    // 15 to 24.
    void Put(u32 _first, const char* _characters)
    {
        for (u32 i = 0; _characters[i] != 0; ++i)
            characters[_first + i] = _characters[i];
    }
};
// Built once, before any console exists.
const KeyTable s_keys;

// The scene's console cast as it was before InstallCast replaced it; uninstalling writes it back,
// and the flag below keeps a second install from overwriting the saved value with this file's own
// cast.
Brisel_ScreenLayer* (*s_previousCast)(NOD_Node*) = nullptr;
bool s_castInstalled = false;

Brisel_ScreenLayer* ConsoleCast(NOD_Node* _node) { return NOD_Console::DynamicCast(_node); }

// A null text is copied as the empty line; at most LINE_BYTES are written, the bound every
// scroll-back and input line shares.
void CopyLine(char* _destination, const char* _text)
{
    OS_StrCopyBounded(_destination, _text != nullptr ? _text : "", NOD_Console::LINE_BYTES);
}

// The words of a command line as strtok finds them (runs of separators between words), over
// a private copy of the line and with a cursor of its own.
class Words
{
public:
    // The private copy lets Next write terminators into the buffer without touching the caller's
    // line.
    Words(const char* _line, const char* _separators) : m_separators(_separators)
    {
        OS_StrCopyBounded(m_buffer, _line, sizeof(m_buffer));
    }
    // The next word, or null when none is left.
    const char* Next()
    {
        // Runs of separators are skipped, so "a  ,b" yields "a" then "b"; a line of separators
        // alone yields no words at all.
        while (m_buffer[m_position] != 0 && IsSeparator(m_buffer[m_position]))
            ++m_position;
        if (m_buffer[m_position] == 0)
            return nullptr;
        const char* word = m_buffer + m_position;
        while (m_buffer[m_position] != 0 && !IsSeparator(m_buffer[m_position]))
            ++m_position;
        // A separator that ends the word becomes its terminator and the cursor steps past it; at
        // the end of the buffer the cursor stays on the 0, so every later call returns null.
        if (m_buffer[m_position] != 0)
            m_buffer[m_position++] = 0;
        return word;
    }

private:
    bool IsSeparator(char _c) const
    {
        for (const char* s = m_separators; *s != 0; ++s)
            if (*s == _c)
                return true;
        return false;
    }

    // Twice the line length, so any line copied by CopyLine fits whole.
    char m_buffer[NOD_Console::LINE_BYTES * 2] = {};
    const char* m_separators = nullptr;
    u32 m_position = 0;
};

// The word as a path, as SIM_Path::Set parses it; false (the path untouched) when one of the
// names it would keep is too long, which Set would make fatal.
bool ReadPath(const char* _word, SIM_Path* _path)
{
    // Walks the names the way Set would split them, one leading slash or backslash skipped and
    // each separator skipped, so "/a/bb" measures "a" then "bb" before Set is called.
    const char* cursor = _word;
    if (*cursor == '/' || *cursor == '\\')
        ++cursor;
    // Only the first MAX_DEPTH names are measured.
    for (u32 depth = 0; *cursor != 0 && depth < SIM_Path::MAX_DEPTH; ++depth) {
        u32 length = 0;
        while (cursor[length] != 0 && cursor[length] != '/' && cursor[length] != '\\')
            ++length;
        if (length > SIM_Name::MAX_LENGTH)
            return false;
        cursor += length;
        if (*cursor == '/' || *cursor == '\\')
            ++cursor;
    }
    _path->Set(_word);
    return true;
}

// Reads one typed argument of type _type into _value; false when a word is missing or cannot
// be that argument.
bool ReadArgument(Words& _words, s32 _type, NOD_Node* _current, NOD_ArgValue* _value)
{
    _value->type = _type;
    // The codes from NOD_ARG_U8 to NOD_ARG_NODEREF are the typed ones; any other code takes no
    // word and still succeeds, leaving the message with only its type.
    if (_type < NOD_ARG_U8 || _type > NOD_ARG_NODEREF)
        return true;  // no typed form: nothing taken, nothing stored
    const char* word = _words.Next();
    if (word == nullptr)
        return false;
    switch (_type) {
    case NOD_ARG_F32:
    case NOD_ARG_F64:
        // atof gives 0 for a word that is not a number, so a non-numeric word is still accepted as
        // 0.
        _value->number = atof(word);
        return true;
    case NOD_ARG_VEC3: {
        f32* components[3] = {&_value->vector.x, &_value->vector.y, &_value->vector.z};
        for (s32 i = 0; i < 3; ++i) {
            // The first component uses the word already taken above; the second and third each
            // take a word of their own, and a missing one fails the whole argument.
            if (i > 0 && (word = _words.Next()) == nullptr)
                return false;
            *components[i] = NOD_NearestF32(atof(word));
        }
        return true;
    }
    case NOD_ARG_PATH:
        return ReadPath(word, &_value->path);
    case NOD_ARG_NAME:
        if (OS_StrLen(word) > SIM_Name::MAX_LENGTH)
            return false;
        _value->name.SetName(word);
        return true;
    case NOD_ARG_CLASSNAME:
        if (OS_StrLen(word) > SIM_ClassName::MAX_LENGTH)
            return false;
        _value->className.SetName(word);
        return true;
    case NOD_ARG_NODEREF: {
        SIM_Path path;
        if (!ReadPath(word, &path))
            return false;
        // The path is resolved from the console's current node, not from the root; a node that is
        // not found fails the argument.
        NOD_Node* node = _current->FindPrefix(path);
        if (node == nullptr)
            return false;
        _value->handle = NOD_GetHandle(node);
        return true;
    }
    default:  // the integer codes
        // Base 10; as with atof, a word that is not a number gives 0 and still succeeds.
        _value->integer = (s64)strtol(word, nullptr, 10);
        return true;
    }
}

// Appends the text of one reply value and a blank; node references append nothing.
void AppendValue(char* _text, u32 _size, const NOD_ArgValue& _value)
{
    // Twice a path's string size, so a full path with its trailing blank fits.
    char buffer[SIM_Path::STRING_BYTES * 2] = {};
    switch (_value.type) {
    case NOD_ARG_U8:
    case NOD_ARG_U16:
    case NOD_ARG_U32:
        OS_SNPrintf(buffer, sizeof(buffer), "%llu ", (unsigned long long)_value.integer);
        break;
    case NOD_ARG_S8:
    case NOD_ARG_S16:
    case NOD_ARG_S32:
        OS_SNPrintf(buffer, sizeof(buffer), "%lld ", (long long)_value.integer);
        break;
    case NOD_ARG_F32:
    case NOD_ARG_F64:
        OS_SNPrintf(buffer, sizeof(buffer), "%.12g ", _value.number);
        break;
    case NOD_ARG_VEC3:
        OS_SNPrintf(buffer, sizeof(buffer), "%.12g %.12g %.12g ", (f64)_value.vector.x, (f64)_value.vector.y,
                    (f64)_value.vector.z);
        break;
    case NOD_ARG_PATH: {
        char path[SIM_Path::STRING_BYTES] = {};
        _value.path.GetString(path, sizeof(path));
        OS_SNPrintf(buffer, sizeof(buffer), "%s ", path);
        break;
    }
    case NOD_ARG_NAME:
        OS_SNPrintf(buffer, sizeof(buffer), "%s ", _value.name.GetName());
        break;
    case NOD_ARG_CLASSNAME:
        OS_SNPrintf(buffer, sizeof(buffer), "%s ", _value.className.GetName());
        break;
    default:
        return;
    }
    // Appends after the text already built; the bound is the room left, so with _size 160 and 150
    // bytes used at most 10 more are written.
    const u32 used = OS_StrLen(_text);
    OS_StrCopyBounded(_text + used, buffer, _size - used);
}
}  // namespace

NOD_Console::NOD_Console()
{
    // The console cannot exist without a root; it starts with the root as its current node.
    NOD_Node* root = GetRoot();
    if (root == nullptr)
        OS_Fatal("NOD_Console::NOD_Console()", "root node not found");
    m_currentNode.Set(root);

    CopyLine(m_lines[0], "CONSOLE");
    CopyLine(m_lines[1], "-------");
    CopyLine(m_lastLine, ">");

    // The renderer's first font, shared through the font table so that the console keeps it
    // whichever of the two goes first.
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // The font is opened only when a renderer exists and its first font is loaded; otherwise the
    // writer keeps no font and DrawLine emits only line breaks.
    if (renderer != nullptr && renderer->GetFont(0).GetIndex() >= 0)
        m_font.Open(FONT_NAME);
    m_writer.SetTarget(&m_picture);
    if (m_font.GetIndex() >= 0)
        m_writer.SetFont(&m_font);

    // Without a font (line height 0) all 32 lines are kept; a font taller than half the
    // picture still leaves one line, so the scroll-back always has room for the newest.
    const s32 lineHeight = m_font.GetIndex() >= 0 ? m_font.GetLineHeight() : 0;
    // The -1 keeps a row free for the prompt line Render draws after the scroll-back; were
    // PICTURE_SIZE 256 with a line height of 16, the limit would be 256 / 16 - 1 = 15.
    s32 limit = lineHeight > 0 ? PICTURE_SIZE / lineHeight - 1 : MAX_LINES;
    if (limit < 1)
        limit = 1;
    if (limit > MAX_LINES)
        limit = MAX_LINES;
    m_lineLimit = limit;

    // Without scene resources or a texture name cache no texture is registered, and Render then
    // neither uploads nor draws one.
    if (Brisel_ResourceTables* resources = Brisel_Scene::GetResources()) {
        if (REB_TextureCache* names = resources->GetTextureNames())
            m_texture = names->RegisterTextureName(TEXTURE_NAME, TEXTURE_PRIORITY);
    }
}

NOD_Console::~NOD_Console() = default;

NOD_Message* NOD_Console::ProcessMessage(NOD_Message* _message)
{
    switch (_message->GetType()) {
    case NOD_Console_Input::ID:
        return NOD_HandledWith<NOD_Console_Input>(_message, [&](const auto& _event) { PM_Input(_event); });
    case NOD_Console_Activate::ID:
        delete _message;
        // Activating an active console keeps the partly typed line; only a fresh activation starts
        // again with the prompt ">".
        if (!m_active) {
            ResetInput();
            m_active = 1;
        }
        return nullptr;
    case NOD_Console_Deactivate::ID:
        delete _message;
        // The line is emptied to zero length, not to ">"; the next activation restores the prompt
        // through ResetInput.
        if (m_active) {
            m_input[0] = 0;
            m_cursor = 0;
            m_active = 0;
        }
        return nullptr;
    default:
        return NOD_Node::ProcessMessage(_message);
    }
}

// Codes at or beyond the table's size type nothing.
char NOD_Console::GetKeyCharacter(u32 _code) { return _code < KEY_TABLE_SIZE ? s_keys.characters[_code] : 0; }

void NOD_Console::PM_Input(u32 _event)
{
    // Tab going down closes the console with an empty line, and the event then still passes
    // through the steps below.
    if (_event == (KEY_TAB | KEY_DOWN)) {
        m_input[0] = 0;
        m_cursor = 0;
        m_active = 0;
    }
    // Key-up events do nothing else; only key-down events type or edit.
    if ((_event & KEY_DOWN) == 0)
        return;

    const u32 key = _event & ~KEY_DOWN;
    const char character = GetKeyCharacter(key);
    // The character is appended at the cursor and the line stays terminated after it; at
    // LAST_COLUMN further characters are dropped.
    if (character != 0 && m_cursor < LAST_COLUMN) {
        m_input[m_cursor++] = character;
        m_input[m_cursor] = 0;
        m_dirty = 1;
    }
    // Cursor-up replaces the line being typed with the last line that was entered, prompt
    // included, and puts the cursor at its end.
    if (key == KEY_CURSOR_UP) {
        CopyLine(m_input, m_lastLine);
        m_cursor = (s32)OS_StrLen(m_input);
        m_dirty = 1;
    } else if (key == KEY_BACKSPACE) {
        // Stops at a cursor of 1 so that the prompt character at index 0 is never erased.
        if (m_cursor > 1) {
            m_input[--m_cursor] = 0;
            m_dirty = 1;
        }
    } else if (key == KEY_RETURN && !m_executing) {
        // A command that sends this console its own Return would otherwise execute itself
        // without end.
        CopyLine(m_lastLine, m_input);
        // The line, prompt included, is kept for cursor-up recall and added to the scroll-back
        // before it runs, so its result lines appear below it; the prompt is reset afterwards
        // whatever the command did.
        AddLine(m_input);
        ExecuteCommand();
        ResetInput();
    }
}

void NOD_Console::SubmitLine(const char* _line)
{
    // Builds the same ">"-prefixed line typing would build and runs it through the Return path, so
    // it is recorded, echoed and executed exactly like a typed line.
    m_input[0] = '>';
    OS_StrCopyBounded(m_input + 1, _line != nullptr ? _line : "", LINE_BYTES - 1);
    m_cursor = (s32)OS_StrLen(m_input);
    PM_Input(KEY_RETURN | KEY_DOWN);
}

void NOD_Console::ExecuteCommand()
{
    // A current node that has gone falls back to the root before anything runs.
    if (GetCurrentNode() == nullptr)
        m_currentNode.Set(GetRoot());
    NOD_Node* current = GetCurrentNode();

    char line[LINE_BYTES] = {};
    // The first character, the prompt, is skipped whenever the line is non-empty.
    CopyLine(line, m_input[0] != 0 ? m_input + 1 : m_input);
    Words words(line, WHITESPACE);
    // The command word is split on whitespace only; its arguments are split again in
    // ParseArguments, where a comma also separates.
    const char* command = words.Next();
    if (command == nullptr)
        command = "";

    // The built-in commands compare without regard to case, so "CD" and "Dir" work too.
    if (OS_StrICmp(command, "exit") == 0) {
        m_active = 0;
        return;
    }
    if (OS_StrICmp(command, "cd") == 0) {
        // The whole line is passed on; ChangeDirectory splits it again itself.
        ChangeDirectory(line);
        return;
    }
    if (OS_StrICmp(command, "cls") == 0) {
        // Empties the scroll-back; the stored lines stay in the array and are overwritten as new
        // lines arrive.
        m_lineCount = 0;
        ResetInput();
        return;
    }
    if (OS_StrICmp(command, "dir") == 0 || OS_StrICmp(command, "ls") == 0) {
        ListSons();
        ResetInput();
        return;
    }

    // A linear search over every prototype by name, ignoring case; the null check below is what
    // reports a name that matched none.
    NOD_MessagePrototype* prototype = nullptr;
    while (NOD_MessagePrototype::Iterate(&prototype)) {
        if (OS_StrICmp(prototype->GetName(), command) == 0)
            break;
    }
    if (prototype == nullptr || current == nullptr) {
        AddLine("ERROR");
        return;
    }
    // Set for the duration of the message so that a Return arriving while the command runs is
    // ignored by PM_Input.
    m_executing = 1;
    const bool done = ParseArguments(prototype, line);
    m_executing = 0;
    AddLine(done ? "OK" : "ERROR");
}

bool NOD_Console::ParseArguments(const NOD_MessagePrototype* _prototype, const char* _line)
{
    NOD_Node* current = GetCurrentNode();
    if (current == nullptr)
        return false;
    // Here a comma separates too, so "cmd 1,2,3" gives a three-component vector the same words as
    // "cmd 1 2 3".
    Words words(_line, SEPARATORS);
    words.Next();  // the command

    // The in-arguments are read in the prototype's order; the first that fails deletes the unsent
    // message, and ExecuteCommand then prints ERROR.
    NOD_Message* message = new NOD_Message(_prototype->GetId());
    const s32 inCount = _prototype->GetNumInArgs();
    for (s32 i = 0; i < inCount; ++i) {
        NOD_ArgValue value;
        if (!ReadArgument(words, _prototype->GetInArgType(i), current, &value)) {
            delete message;
            return false;
        }
        NOD_PutArg(message, value);
    }

    // Sent synchronously to the current node; any reply is owned here, read and deleted.
    NOD_Message* reply = current->ProcessMessage(message);
    if (reply != nullptr) {
        char result[LINE_BYTES * 2] = {};
        // Rewound before the out-arguments are read, so they are taken from the reply's first
        // value, each by the type the prototype declares.
        reply->Reset();
        const s32 outCount = _prototype->GetNumOutArgs();
        for (s32 i = 0; i < outCount; ++i) {
            NOD_ArgValue value;
            const s32 type = _prototype->GetOutArgType(i);
            value.type = type;
            NOD_GetArg(reply, type, &value);
            AppendValue(result, sizeof(result), value);
        }
        delete reply;
        // The reply text can be twice a line long, but the scroll-back line keeps only as much as
        // CopyLine's LINE_BYTES bound allows; a command without a reply still counts as done.
        AddLine(result);
    }
    return true;
}

void NOD_Console::ChangeDirectory(const char* _line)
{
    Words words(_line, WHITESPACE);
    words.Next();  // "cd"
    const char* word = words.Next();
    SIM_Path path;
    NOD_Node* current = GetCurrentNode();
    NOD_Node* found = nullptr;
    // A missing second word is resolved as the empty path; the path is resolved from the current
    // node, and a node that is not found leaves the current node unchanged.
    if (current != nullptr && ReadPath(word != nullptr ? word : "", &path))
        found = current->FindPrefix(path);
    if (found == nullptr) {
        AddLine("ERROR");
        return;
    }
    m_currentNode.Set(found);
    char text[LINE_BYTES] = {};
    OS_SNPrintf(text, sizeof(text), "changed to %s", found->GetName().GetName());
    AddLine(text);
}

void NOD_Console::ListSons()
{
    NOD_Node* current = GetCurrentNode();
    char line[LINE_BYTES] = {};
    u32 length = 0;
    // Names are packed into lines with a blank after each; before a name would reach LAST_COLUMN
    // the line is flushed, so with 70 characters used a 9-character name gives 9 + 70 + 1 = 80 and
    // starts a new line.
    const s32 count = current != nullptr ? current->GetNumOfSons() : 0;
    for (s32 i = 0; i < count; ++i) {
        const char* name = current->GetSon(i)->GetName().GetName();
        const u32 nameLength = OS_StrLen(name);
        if (nameLength + length + 1 >= (u32)LAST_COLUMN) {
            AddLine(line);
            line[0] = 0;
            length = 0;
        }
        OS_StrCopyBounded(line + length, name, sizeof(line) - length);
        length += nameLength;
        line[length++] = ' ';
        line[length] = 0;
    }
    // The last line is always added, so a node without sons still prints one empty line.
    AddLine(line);
}

void NOD_Console::AddLine(const char* _text)
{
    // When full, every line moves up one and the oldest is dropped; the loop also trims a count
    // that is above the limit.
    while (m_lineCount >= m_lineLimit) {
        for (s32 i = 1; i < m_lineCount; ++i)
            CopyLine(m_lines[i - 1], m_lines[i]);
        --m_lineCount;
    }
    CopyLine(m_lines[m_lineCount++], _text);
    m_dirty = 1;
}

void NOD_Console::ResetInput()
{
    // The prompt alone, with the cursor after it at column 1.
    CopyLine(m_input, ">");
    m_cursor = 1;
    m_dirty = 1;
}

const char* NOD_Console::GetLine(s32 _index) const
{
    // Indices outside the scroll-back read as the empty line.
    return _index >= 0 && _index < m_lineCount ? m_lines[_index] : "";
}

void NOD_Console::DrawLine(const char* _text)
{
    // Characters the font has no glyph for are skipped; a glyph that would reach the picture's
    // right edge first wraps to a new row.
    if (m_font.GetIndex() >= 0) {
        for (const char* c = _text; *c != 0; ++c) {
            const GFX_Rect* glyph = m_font.GetGlyph((u8)*c);
            if (glyph == nullptr)
                continue;
            if (m_writer.GetCursorX() + glyph->width >= m_picture.GetWidth())
                m_writer.PutString("\r\n");
            m_writer.PutChar(*c);
        }
    }
    // Every line ends with a line break, so each scroll-back entry starts on a row of its own.
    m_writer.PutString("\r\n");
}

void NOD_Console::Render()
{
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // Nothing is redrawn or drawn while the console is inactive, even with m_dirty set; the
    // pending redraw happens at the first frame after activation.
    if (!m_active || renderer == nullptr)
        return;
    // The picture is rebuilt whole: cleared, the scroll-back drawn from the top, then the prompt
    // line below it.
    if (m_dirty) {
        m_picture.Fill(0);
        m_writer.SetCursor(0, 0);
        for (s32 i = 0; i < m_lineCount; ++i)
            DrawLine(m_lines[i]);
        DrawLine(m_input);
        // m_dirty is cleared after the redraw even when there is no texture to upload to.
        if (m_texture >= 0)
            SITO_DISPLAY->Texture_Refresh(m_texture, m_picture.GetPixels(), m_picture.GetByteSize());
        m_dirty = 0;
    }
    // The quad is drawn every frame while the console is active, from the texture as last
    // uploaded.
    if (m_texture < 0)
        return;
    static const u8 s_white[4] = {255, 255, 255, 255};
    renderer->Draw2DQuad(m_texture, 136.0f, 136.0f, MAT_Angle(), 256.0f, 256.0f, s_white, 1, 255);
}

NOD_Console* NOD_Console::DynamicCast(NOD_Node* _node)
{
    // A null node or a node of another class gives null.
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Console*>(_node);
}

void NOD_Console::InstallCast(bool _install)
{
    // Installing twice or removing twice does nothing, so the saved previous cast is never
    // overwritten with this file's own cast.
    if (_install == s_castInstalled)
        return;
    Brisel_SceneCasts casts = Brisel_Scene::GetCasts();
    if (_install) {
        // The scene's casts are read, one entry is changed and the whole set is written back.
        s_previousCast = casts.console;
        casts.console = &ConsoleCast;
    } else {
        // Removal restores whatever cast was there before installing.
        casts.console = s_previousCast;
        s_previousCast = nullptr;
    }
    Brisel_Scene::SetCasts(casts);
    s_castInstalled = _install;
}
