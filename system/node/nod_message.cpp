// Messages, the prototype registry and the catalogue's class records and instances.
#include "nod_message.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "nod_node.h"
#include "os_fatal.h"

// --- NOD_Message ---

RTI_IMPLEMENT_CLASS(NOD_Message, "RTI_Class")

NOD_Message* NOD_Message::Store(const void* _value, u32 _bytes)
{
    // Store and Load both go through Allocate, so puts and gets of equal width move the cursor
    // alike. Allocate stops the program before memcpy could pass byte 384.
    memcpy(Allocate(_bytes), _value, _bytes);
    return this;
}

NOD_Message* NOD_Message::Load(void* _value, u32 _bytes)
{
    memcpy(_value, Allocate(_bytes), _bytes);
    return this;
}

// Called by Allocate when an access would end past MAX_BYTES; it does not return.
void NOD_Message::Overflow() { OS_Fatal("NOD_Message::Allocate()", "message buffer overflow"); }

NOD_Message* NOD_Message::PutBytes(const u8* _data, u8 _length)
{
    // The length byte counts toward the size, so PutBytes of 10 bytes moves the cursor 11. A null
    // _data writes _length zero bytes, which keeps the layout a reader expects.
    PutU8(_length);
    u8* place = Allocate(_length);
    if (_data != nullptr)
        memcpy(place, _data, _length);
    else
        memset(place, 0, _length);
    return this;
}

NOD_Message* NOD_Message::GetBytes(u8* _destination, s32* _capacity)
{
    u8 length = 0;
    GetU8(&length);
    // The cursor always moves past all length bytes, whatever the capacity, so the next argument
    // is read in the right place. With length 10 and *_capacity 4, four bytes are copied and
    // *_capacity becomes 4; a null destination copies nothing and sets 0.
    const u8* place = Allocate(length);
    s32 count = 0;
    if (_destination != nullptr && _capacity != nullptr && *_capacity > 0)
        count = *_capacity < (s32)length ? *_capacity : (s32)length;
    if (count > 0)
        memcpy(_destination, place, (u32)count);
    if (_capacity != nullptr)
        *_capacity = count;
    return this;
}

// --- NOD_MessagePrototype ---

RTI_IMPLEMENT_CLASS(NOD_MessagePrototype, "RTI_Class")

namespace
{
NOD_MessagePrototype* s_head = nullptr;
}

NOD_MessagePrototype::NOD_MessagePrototype(u32 _id)
{
    // Scans the whole registry, so registering n prototypes costs work quadratic in n. A duplicate
    // id is fatal before the new prototype is linked.
    for (NOD_MessagePrototype* p = s_head; p != nullptr; p = p->m_next) {
        if (p->m_id == _id)
            OS_Fatal("NOD_MessagePrototype::NOD_MessagePrototype()", OS_Format("double id '%d'", (s32)_id));
    }
    m_id = _id;
    // Pushing at the head is what makes the registry list the newest first.
    m_next = s_head;
    s_head = this;
}

NOD_MessagePrototype::~NOD_MessagePrototype()
{
    if (s_head == this) {
        s_head = m_next;
        return;
    }
    // Looks for the predecessor whose m_next points here and bypasses this prototype.
    for (NOD_MessagePrototype* p = s_head; p != nullptr; p = p->m_next) {
        if (p->m_next == this) {
            p->m_next = m_next;
            return;
        }
    }
    // A destructor must not stop the program; the registry is unchanged either way.
    OS_Log("NOD_MessagePrototype::~NOD_MessagePrototype() prototype no found");
}

// Base answers: a prototype built directly from this class reports no script name and no
// arguments; generated classes override these.
const char* NOD_MessagePrototype::GetName() const { return "__error__"; }
s32 NOD_MessagePrototype::GetNumInArgs() const { return 0; }
s32 NOD_MessagePrototype::GetNumOutArgs() const { return 0; }
s32 NOD_MessagePrototype::GetInArgType(s32) const { return NOD_ARG_NONE; }
s32 NOD_MessagePrototype::GetOutArgType(s32) const { return NOD_ARG_NONE; }

// Answers the first match from the head; ids are unique because the constructor refuses
// duplicates.
NOD_MessagePrototype* NOD_MessagePrototype::Find(u32 _id)
{
    for (NOD_MessagePrototype* p = s_head; p != nullptr; p = p->m_next) {
        if (p->m_id == _id)
            return p;
    }
    return nullptr;
}

bool NOD_MessagePrototype::Iterate(NOD_MessagePrototype** _cursor)
{
    *_cursor = *_cursor == nullptr ? s_head : (*_cursor)->m_next;
    return *_cursor != nullptr;
}

// --- Arguments by type code ---

u32 NOD_GetArgBytes(s32 _type, u32 _pathDepth)
{
    switch (_type) {
    case NOD_ARG_U8:
    case NOD_ARG_S8:
        return 1;
    case NOD_ARG_U16:
    case NOD_ARG_S16:
        return 2;
    case NOD_ARG_U32:
    case NOD_ARG_S32:
    case NOD_ARG_F32:
    case NOD_ARG_NODEREF:
        return 4;
    case NOD_ARG_F64:
        return 8;
    case NOD_ARG_VEC3:
        return 12;
    case NOD_ARG_PATH:
        // A path takes a depth byte and an absolute byte, then per name a length byte and its
        // field. At 17 bytes per name, a depth of 3 takes 2 + 17 × 3 = 53 bytes.
        return 2 + (1 + SIM_Name::FIELD_BYTES) * _pathDepth;
    case NOD_ARG_NAME:
        return 1 + SIM_Name::FIELD_BYTES;
    case NOD_ARG_CLASSNAME:
        return 1 + SIM_ClassName::FIELD_BYTES;
    default:
        return 0;
    }
}

u32 NOD_GetArg(NOD_Message* _message, s32 _type, NOD_ArgValue* _value)
{
    switch (_type) {
    case NOD_ARG_U8:
    case NOD_ARG_S8: {
        u8 value = 0;
        _message->GetU8(&value);
        // Sign extension goes through the narrow signed type: byte 0xFF reads as 255 for U8 and -1
        // for S8.
        _value->integer = _type == NOD_ARG_S8 ? (s64)(s8)value : (s64)value;
        break;
    }
    case NOD_ARG_U16:
    case NOD_ARG_S16: {
        u16 value = 0;
        _message->GetU16(&value);
        _value->integer = _type == NOD_ARG_S16 ? (s64)(s16)value : (s64)value;
        break;
    }
    case NOD_ARG_U32:
    case NOD_ARG_S32: {
        u32 value = 0;
        _message->GetU32(&value);
        _value->integer = _type == NOD_ARG_S32 ? (s64)(s32)value : (s64)value;
        break;
    }
    case NOD_ARG_F32: {
        f32 value = 0.0f;
        _message->GetF32(&value);
        _value->number = value;
        break;
    }
    case NOD_ARG_F64:
        _message->GetF64(&_value->number);
        break;
    case NOD_ARG_VEC3:
        NOD_ReadArg(_message, &_value->vector);
        break;
    case NOD_ARG_PATH:
        _value->path.GetFromMessage(_message);
        break;
    case NOD_ARG_NAME:
        _value->name.GetFromMessage(_message);
        break;
    case NOD_ARG_CLASSNAME:
        _value->className.GetFromMessage(_message);
        break;
    case NOD_ARG_NODEREF:
        _message->GetU32(&_value->handle);
        break;
    default:
        return 0;
    }
    // The type is set only after a known code was read. An unknown code leaves _value untouched
    // and the cursor where it was.
    _value->type = _type;
    return 1;
}

f32 NOD_NearestF32(f64 _number)
{
    // An out-of-range double-to-float conversion is undefined, so values beyond FLT_MAX map to
    // infinity explicitly.
    if (_number > (f64)FLT_MAX)
        return INFINITY;
    if (_number < -(f64)FLT_MAX)
        return -INFINITY;
    return (f32)_number;
}

u32 NOD_PutArg(NOD_Message* _message, const NOD_ArgValue& _value)
{
    switch (_value.type) {
    case NOD_ARG_U8:
    case NOD_ARG_S8:
        // Integers are truncated to the code's width. For example, integer 300 as U8 stores 44
        // (300 − 256), and -1 as U16 stores 0xFFFF.
        _message->PutU8((u8)_value.integer);
        break;
    case NOD_ARG_U16:
    case NOD_ARG_S16:
        _message->PutU16((u16)_value.integer);
        break;
    case NOD_ARG_U32:
    case NOD_ARG_S32:
        _message->PutU32((u32)_value.integer);
        break;
    case NOD_ARG_F32:
        _message->PutF32(NOD_NearestF32(_value.number));
        break;
    case NOD_ARG_F64:
        _message->PutF64(_value.number);
        break;
    case NOD_ARG_VEC3:
        NOD_WriteArg(_message, _value.vector);
        break;
    case NOD_ARG_PATH:
        _value.path.PutToMessage(_message);
        break;
    case NOD_ARG_NAME:
        _value.name.PutToMessage(_message);
        break;
    case NOD_ARG_CLASSNAME:
        _value.className.PutToMessage(_message);
        break;
    case NOD_ARG_NODEREF:
        _message->PutU32(_value.handle);
        break;
    default:
        return 0;
    }
    return 1;
}

// --- The catalogue ---

#define NOD_MESSAGE(_classPart, _scriptFamily, _message, _id, _in, _out) \
    RTI_IMPLEMENT_CLASS(NOD_##_classPart##_##_message, "NOD_MessagePrototype")
#include "nod_catalogue.inc"

namespace
{
// Compile-time checks: each type code has a C++ type of its own (so a variable's type says
// which code it reads), and the catalogue's ids ascend.

template <s32 CODE, s32... CODES>
constexpr s32 CountSharingType(std::integer_sequence<s32, CODES...>)
{
    // Counts the codes 1..LAST whose C++ type equals that of CODE; the +1 shifts the 0-based
    // sequence to real codes. CODE always matches itself, so the count is 1 exactly when no other
    // code shares its type.
    return (0 + ... + (std::is_same_v<NOD_ArgTypeOf<CODE>, NOD_ArgTypeOf<CODES + 1>> ? 1 : 0));
}
template <s32... CODES>
constexpr bool EachCodeHasItsOwnType(std::integer_sequence<s32, CODES...> _codes)
{
    // CODES runs 0..LAST-1, so CODES + 1 visits each real code. Any count above 1 fails the
    // static_assert below.
    return ((CountSharingType<CODES + 1>(_codes) == 1) && ...);
}
static_assert(EachCodeHasItsOwnType(std::make_integer_sequence<s32, NOD_ARG_LAST>{}),
              "two type codes share a C++ type");

constexpr bool Ascending()
{
    // A strict comparison also proves uniqueness, since equal neighbours fail the <= test.
    for (u32 i = 1; i < NOD_MESSAGE_COUNT; ++i) {
        if (NOD_MESSAGE_IDS[i] <= NOD_MESSAGE_IDS[i - 1])
            return false;
    }
    return true;
}
static_assert(Ascending(), "catalogue ids must be unique and ascending");

// Registration.

template <class PROTOTYPE>
NOD_MessagePrototype* Construct()
{
    // Gives ENTRIES a plain function pointer that creates one prototype of the class.
    return new PROTOTYPE();
}

struct Entry
{
    void (*registerClass)();
    void (*unregisterClass)();
    NOD_MessagePrototype* (*construct)();
};

// The catalogue is included again under a new NOD_MESSAGE, giving one entry per line in catalogue
// order, the same order as NOD_MESSAGE_IDS.
constexpr Entry ENTRIES[] = {
#define NOD_MESSAGE(_classPart, _scriptFamily, _message, _id, _in, _out) \
    {&NOD_##_classPart##_##_message::RegisterClassDefinition,            \
     &NOD_##_classPart##_##_message::UnregisterClassDefinition, &Construct<NOD_##_classPart##_##_message>},
#include "nod_catalogue.inc"
};

static_assert(std::size(ENTRIES) == NOD_MESSAGE_COUNT, "one instance slot per catalogue entry");
// Holds the prototypes made by NOD_RegisterMessages. s_instanceCount is both the fill level and
// the guard against registering twice.
NOD_MessagePrototype* s_instances[NOD_MESSAGE_COUNT] = {};
u32 s_instanceCount = 0;
}  // namespace

void NOD_RegisterMessages()
{
    // A nonzero count means registration already ran, so a second call changes nothing.
    if (s_instanceCount != 0)
        return;
    // The two base classes are registered before the generated classes and unregistered after
    // them.
    NOD_Message::RegisterClassDefinition();
    NOD_MessagePrototype::RegisterClassDefinition();
    for (const Entry& entry : ENTRIES) {
        // Each class is registered before its instance is constructed. Construction links the
        // instance at the registry head, so the last catalogue entry, with the highest id, ends up
        // first.
        entry.registerClass();
        s_instances[s_instanceCount] = entry.construct();
        ++s_instanceCount;
    }
}

void NOD_UnregisterMessages()
{
    // Teardown runs in reverse: each instance is deleted, which unlinks it, before its class is
    // unregistered. When nothing is registered, the loop is skipped but the two base classes are
    // still unregistered.
    while (s_instanceCount > 0) {
        --s_instanceCount;
        delete s_instances[s_instanceCount];
        s_instances[s_instanceCount] = nullptr;
        ENTRIES[s_instanceCount].unregisterClass();
    }
    NOD_MessagePrototype::UnregisterClassDefinition();
    NOD_Message::UnregisterClassDefinition();
}

// --- Handlers ---

void NOD_EnterSons(NOD_Node& _node)
{
    // Each son gets a fresh message, and whatever ProcessMessage returns is deleted, whether null
    // or a reply. The son count is read again on each pass.
    for (s32 i = 0; i < (s32)_node.GetNumOfSons(); ++i)
        delete _node.GetSon(i)->ProcessMessage(NOD_Node_EnterSimulation::Create());
}

void NOD_LeaveSons(NOD_Node& _node)
{
    for (s32 i = 0; i < (s32)_node.GetNumOfSons(); ++i)
        delete _node.GetSon(i)->ProcessMessage(NOD_Node_LeaveSimulation::Create());
}
