/*
 * Checks a creation record's fields before any node exists, then finds or builds the node they
 * name. Read pulls three strings from the stream: the description file, the father path and the
 * node name. At the first failed check it logs one line and refuses the whole record; otherwise it
 * keeps the parsed path and name. Make later resolves the father under the root and either reuses
 * a son of that name with the same class, or creates, attaches and configures a new one. The
 * helpers in the unnamed namespace test text shape and whether files are present on disk.
 */
#include "nod_creationrecord.h"

#include <cstdio>
#include <cstring>

#include "des_file.h"
#include "nod_node.h"
#include "os_fatal.h"
#include "os_path.h"
#include "os_string.h"
#include "rpl_string.h"

namespace
{
// No zero inside, at most _maxLength characters.
u32 IsPlainText(const MOS_String& _text, u32 _maxLength)
{
    // The strlen test catches an embedded zero: for a MOS_String of Length 5 holding "ab\0cd",
    // strlen stops at 2, so the text is not plain.
    return _text.Length() <= _maxLength && std::strlen(_text.C_Str()) == _text.Length() ? 1 : 0;
}

// A relative name whose elements are neither empty, "." nor "..", without a drive.
u32 IsInsideFolder(const char* _text)
{
    // Refuses the empty text and a leading separator, which makes the name absolute. Any colon
    // anywhere is refused too, which excludes a drive prefix such as "c:x".
    if (_text[0] == 0 || _text[0] == '/' || _text[0] == '\\' || std::strchr(_text, ':') != nullptr)
        return 0;
    const char* element = _text;
    // Checks the element since the last separator each time a separator or the terminator is
    // reached. "a//b" yields a zero-length element and "a/../b" a ".." element, and both are
    // refused. The loop only ends through its returns.
    for (const char* cursor = _text;; ++cursor) {
        if (*cursor == '/' || *cursor == '\\' || *cursor == 0) {
            const size_t length = (size_t)(cursor - element);
            if (length == 0 || (length == 1 && element[0] == '.') ||
                (length == 2 && element[0] == '.' && element[1] == '.'))
                return 0;
            if (*cursor == 0)
                return 1;
            element = cursor + 1;
        }
    }
}

// A regular file on disk (a folder of that name would stop its reader).
u32 RegularFile(const char* _path)
{
    FILE* file = OS_OpenDataFile(_path, "rb");
    if (file == nullptr)
        return 0;
    std::fclose(file);
    return 1;
}

// The file is there, loose or as its packed image (as the description opener looks).
u32 FileThere(const char* _path)
{
    // The loose path is tried first. Only then is the image name tried, which DES_ImageName writes
    // into a buffer one byte larger than a node path; a failed derivation counts as absent.
    char image[NOD_Node::PATH_BYTES + 1];
    return RegularFile(_path) || (DES_ImageName(_path, image, sizeof(image)) && RegularFile(image)) ? 1 : 0;
}
}  // namespace

u32 NOD_CreationRecord::ReadString(IO_InputStream& _stream, MOS_String& _text)
{
    return RPL_ReadString(_stream, _text);
}

u32 NOD_CreationRecord::StreamIntact(const IO_InputStream& _stream)
{
    // Read checks this after the three strings, so a stream that reports end or error right after
    // yielding them still refuses the record.
    return _stream.IsEOF() == 0 && _stream.HasError() == 0 ? 1 : 0;
}

u32 NOD_CreationRecord::IsNodeName(const MOS_String& _text)
{
    const char* text = _text.C_Str();
    // Length is tested separately because IsPlainText alone accepts the empty text.
    if (_text.Length() == 0 || !IsPlainText(_text, SIM_Name::MAX_LENGTH))
        return 0;
    if (std::strchr(text, '/') != nullptr || std::strchr(text, '\\') != nullptr)
        return 0;
    return std::strcmp(text, ".") != 0 && std::strcmp(text, "..") != 0 ? 1 : 0;
}

u32 NOD_CreationRecord::ParsePath(const MOS_String& _text, SIM_Path& _path, u32 _allowEmpty)
{
    // The empty text resets _path to a default SIM_Path, and the caller's flag decides the answer.
    // Read passes 0, so an empty father path is refused.
    if (_text.Length() == 0) {
        _path = SIM_Path();
        return _allowEmpty;
    }
    // Only absolute texts pass. The leading '/' is skipped below, so "/" alone skips the loop with
    // depth 0 and sets the root path.
    if (!IsPlainText(_text, SIM_Path::STRING_BYTES - 1) || _text.C_Str()[0] != '/')
        return 0;
    // Every element between separators must be a node name; at most four of them.
    const char* cursor = _text.C_Str() + 1;
    u32 depth = 0;
    while (*cursor != 0) {
        const char* end = cursor;
        while (*end != 0 && *end != '/' && *end != '\\')
            ++end;
        // Each element is copied into its own MOS_String for the node-name rules. Thanks to
        // short-circuiting, depth grows only for valid names, so "/a/b/c/d/e" fails at the element
        // that takes depth past SIM_Path::MAX_DEPTH. "//a" fails at once on its empty first
        // element.
        if (!IsNodeName(MOS_String(cursor, (u32)(end - cursor))) || ++depth > SIM_Path::MAX_DEPTH)
            return 0;
        if (*end == 0)
            break;
        cursor = end + 1;
        if (*cursor == 0)
            return 0;  // a trailing separator
    }
    // The whole text, backslash separators included, goes to SIM_Path::Set only after every
    // element has passed.
    _path.Set(_text.C_Str());
    return 1;
}

u32 NOD_CreationRecord::IsDescriptionFile(const MOS_String& _text)
{
    // Holding back 5 bytes from NOD_Node::PATH_BYTES leaves room for the four characters of the
    // "vfx\" prefix plus a terminator.
    if (!IsPlainText(_text, NOD_Node::PATH_BYTES - 5) || !IsInsideFolder(_text.C_Str()))
        return 0;
    return FileThere(OS_Format("vfx\\%s", _text.C_Str()));
}

u32 NOD_CreationRecord::IsTerrainSet(const MOS_String& _text)
{
    // The 16 bytes held back exceed what "\material.des" needs: its 13 characters plus a
    // terminator.
    if (!IsPlainText(_text, NOD_Node::PATH_BYTES - 16) || !IsInsideFolder(_text.C_Str()))
        return 0;
    return FileThere(OS_Format("%s\\terrain.des", _text.C_Str())) &&
           FileThere(OS_Format("%s\\material.des", _text.C_Str()));
}

u32 NOD_CreationRecord::IsFogBase(const MOS_String& _text)
{
    if (!IsPlainText(_text, SIM_ClassName::MAX_LENGTH) || !IsInsideFolder(_text.C_Str()))
        return 0;
    // Unlike the description checks, only loose files count here; no packed image is tried.
    return RegularFile(OS_Format("%s.fog", _text.C_Str())) && RegularFile(OS_Format("%s.tga", _text.C_Str()));
}

u32 NOD_CreationRecord::IsClassName(const MOS_String& _text) { return IsPlainText(_text, SIM_ClassName::MAX_LENGTH); }

RTI_Class* NOD_CreationRecord::Refuse(const char* _caption, const char* _why)
{
    // Answering a null RTI_Class pointer lets callers of that return type pass it straight on.
    // Read uses the comma operator to answer 0 instead.
    OS_Log(OS_Format("%s refused: %s", _caption, _why));
    return nullptr;
}

u32 NOD_CreationRecord::Read(IO_InputStream& _stream, const char* _caption)
{
    MOS_String father;
    MOS_String name;
    // The && chain stops at the first string that fails. fileName, and fatherPath below, are
    // members, so a refused record can leave them changed; nodeName is assigned only on success.
    const u32 complete = ReadString(_stream, fileName) && ReadString(_stream, father) && ReadString(_stream, name);
    if (!complete || !StreamIntact(_stream))
        return Refuse(_caption, "record cut short"), 0;
    // An empty description file is allowed; Make then parses no file for the node.
    if (fileName.Length() > 0 && !IsDescriptionFile(fileName))
        return Refuse(_caption, "description file"), 0;
    if (!ParsePath(father, fatherPath, 0))
        return Refuse(_caption, "father path"), 0;
    if (!IsNodeName(name))
        return Refuse(_caption, "node name"), 0;
    nodeName = name.C_Str();
    return 1;
}

NOD_Node* NOD_CreationRecord::Make(u32 _classIndex, s32 _replica) const
{
    NOD_Node* root = NOD_Node::GetRoot();
    // The father is resolved from the root on every call. A missing root or father answers null.
    NOD_Node* father = root != nullptr ? root->Find(fatherPath) : nullptr;
    // Indices above 0x7FFFFFFF are refused so the cast to s32 cannot turn them negative.
    if (father == nullptr || _classIndex > 0x7FFFFFFFu)
        return nullptr;
    const RTI_ClassDefinition* definition = RTI_ClassDefinition::GetByIndex((s32)_classIndex);
    if (definition == nullptr)
        return nullptr;
    // The son the name finds (the first of that name) is taken when its class is the one asked.
    NOD_Node* son = father->Find(SIM_Path(nodeName.GetName()));
    // Reuse needs the exact class definition. A son of that name with another class is left alone,
    // and a new son of the same name is added beside it.
    if (son != nullptr && son->GetClassDefinition() == definition) {
        // A reused son only gains the replicated flag; its description file is not parsed again.
        if (_replica)
            son->SetFlags(son->GetFlags() | NOD_Node::FLAG_REPLICATED);
        return son;
    }
    NOD_Node* node = NOD_Node::CreateNode(definition->GetName(), nodeName.GetName());
    if (node == nullptr)
        return nullptr;
    // The new node is attached to its father before its description file is parsed.
    father->AddSon(node);
    if (_replica)
        node->SetFlags(node->GetFlags() | NOD_Node::FLAG_REPLICATED);
    if (fileName.Length() > 0)
        node->ParseIniFile_File(fileName.C_Str());
    return node;
}
