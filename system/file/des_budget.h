// Byte budgets: what the items of one description may make together where each item costs what
// another file holds (a height field, a son's own description, an animation file), so that no
// count in the description shows it.
//
// A budget is counted one of two ways: ahead, from the sizes the files give before anything is
// made (Check), or as the items are made, from the bytes in use since the budget was made
// (CheckMade, after each item). Either way the item that takes the subject past the budget is
// refused, fatal under the reader's caption, in one grammar:
//   <item> in file "<file>" [(<detail>) ]brings <subject> to <n> bytes, more than the <budget> allowed
// where the item is data "<key>" or section "<name>" and the detail says what the item holds.
#pragma once

#include "os_types.h"

// An entry or a section of a description file as a refusal names it: data "NumOfP", or
// section "Tile3" from a stem and an index.
struct DES_Item
{
    static DES_Item Key(const char* _key) { return {"data", _key, -1}; }
    static DES_Item Section(const char* _stem, s32 _index) { return {"section", _stem, _index}; }

    const char* kind;
    const char* stem;
    s32 index;  // below 0: the stem is the whole name
};

class DES_ByteBudget
{
public:
    // A budget of 0 bytes, for one kept across calls and assigned before it is used.
    constexpr DES_ByteBudget() = default;
    // A budget of _budget bytes for what _subject names (a printf format: "the terrain", "the
    // sons placed from file \"%s\""), counting the bytes in use from now on.
    DES_ByteBudget(const char* _caption, u64 _budget, const char* _subject, ...) __attribute__((format(printf, 4, 5)));

    u64 GetBudget() const { return m_budget; }

    // Counted ahead: fatal when _bytes, what the subject takes with _item of _file counted in,
    // pass the budget. The detail (a printf format) says what the item holds.
    void Check(u64 _bytes, const DES_Item& _item, const char* _file, const char* _detail, ...) const
        __attribute__((format(printf, 5, 6)));
    // Counted as made: fatal when what was allocated since the budget was made passes it, naming
    // _item of _file, the one made last.
    void CheckMade(const DES_Item& _item, const char* _file) const;

private:
    [[noreturn]] void Refuse(u64 _bytes, const DES_Item& _item, const char* _file, const char* _detail) const;

    enum : u32
    {
        SUBJECT_BYTES = 320  // a file name of up to 259 characters and the words around it
    };

    const char* m_caption = "";
    u64 m_budget = 0;
    u32 m_start = 0;  // bytes in use when the budget was made
    char m_subject[SUBJECT_BYTES] = {};
};
