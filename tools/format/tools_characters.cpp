/*
 * Builds the text of character descriptions from a TOOL_CharacterDescription by appending
 * sections, one after another, to the string held by a Writer. The Writer leaves out the key or
 * section named in the description's broken fields and quotes the mistyped key, so every section
 * written through it can be broken the same way. The physical writer adds Animation, Control,
 * Sensor, PhysicalAnimation, the Child sections and an optional ChildTransformation. The Control
 * section comes from TOOL_ControlSectionText, with the Rolling line folded into its extra text.
 * The plain writer writes only Animation and the children.
 */
#include "tools_characters.h"

#include "tools_file.h"

namespace
{
// Sections and keys of one description, as a broken description wants them.
struct Writer
{
    // Held by reference, so the description must outlive the Writer.
    const TOOL_BrokenKeys& broken;
    std::string text;

    void Line(s32 _depth, const std::string& _key, const std::string& _value)
    {
        if (_key == broken.omitKey)
            return;
        const std::string value = _key == broken.mistypedKey ? "\"" + _value + "\"" : _value;
        // Four spaces per depth: depth 2 gives eight spaces before the key.
        text += std::string(4 * (size_t)_depth, ' ') + _key + " = " + value + "\n";
    }
    // Opens a section; false (nothing written) when it is the one left out.
    bool Open(s32 _depth, const std::string& _name)
    {
        if (_name == broken.omitSection)
            return false;
        const std::string indent(4 * (size_t)_depth, ' ');
        text += indent + "[" + _name + "]\n" + indent + "{\n";
        return true;
    }
    void Close(s32 _depth) { text += std::string(4 * (size_t)_depth, ' ') + "}\n"; }
};

void Animation(Writer& _w, const TOOL_CharacterDescription& _d)
{
    if (_w.Open(0, "Animation")) {
        _w.Line(1, "AnimationFile", "\"" + _d.animationFile + "\"");
        _w.Close(0);
    }
}

void Sons(Writer& _w, const TOOL_CharacterDescription& _d)
{
    for (size_t i = 0; i < _d.children.size(); ++i) {
        TOOL_ChildSection child = _d.children[i];
        // The index comes from the place in the list, so Child<n> numbering follows the list order
        // whatever index the entry held.
        child.index = (s32)i;
        _w.text += TOOL_ChildSectionText(child);
    }
}
}  // namespace

TOOL_PhysicalAnimation TOOL_CharacterPhysicalAnimation()
{
    TOOL_PhysicalAnimation physical;
    physical.segments.resize(1);
    physical.segments[0].bones = {2};
    return physical;
}

std::string TOOL_PhysicalCharacterText(const TOOL_CharacterDescription& _description)
{
    const TOOL_CharacterDescription& d = _description;
    Writer w{d, {}};
    Animation(w, d);
    if (d.omitSection != "Control") {
        TOOL_ControlSection control = d.control;
        // Control is written by another writer, so the broken keys are copied in for the control
        // keys to obey them too.
        control.omitKey = d.omitKey;
        control.mistypedKey = d.mistypedKey;
        // A separate Writer with its own text, so the Rolling line, indented one level, lands in
        // control.extra and not in w.text.
        Writer rolling{d, {}};
        rolling.Line(1, "Rolling", TOOL_DesFloat(d.rolling));
        control.extra += rolling.text;
        w.text += TOOL_ControlSectionText(control, TOOL_CONTROL_VESSEL);
    }
    if (w.Open(0, "Sensor")) {
        w.Line(1, "NumOfSensorSectors", std::to_string(d.numOfSensorSectors));
        w.Line(1, "SensorDelay", TOOL_DesFloat(d.sensorDelay));
        w.Line(1, "AllSectorsDifferent", std::to_string(d.allSectorsDifferent));
        w.Line(1, "SensorRange", TOOL_DesFloat(d.sensorRange));
        w.Close(0);
    }
    if (d.omitSection != "PhysicalAnimation")
        w.text += TOOL_PhysicalAnimationText(d.physical);
    Sons(w, d);
    // Short-circuit: without transformations, Open is not called and nothing is written.
    if (d.hasTransformations && w.Open(0, "ChildTransformation")) {
        // TOOL_COUNT_OF_LIST takes the list length; any other value is written as given. For
        // example, 3 records with numOfChild 5 write NumOfChild = 5 above three Child sections.
        const s32 count = d.numOfChild == TOOL_COUNT_OF_LIST ? (s32)d.transformations.size() : d.numOfChild;
        w.Line(1, "NumOfChild", std::to_string(count));
        for (size_t i = 0; i < d.transformations.size(); ++i) {
            // Leaving out one record keeps the other records' numbers, so omitting "Child1" writes
            // Child0 and Child2.
            if (!w.Open(1, "Child" + std::to_string(i)))
                continue;
            w.Line(2, "ChildIndex", std::to_string(d.transformations[i].childIndex));
            w.Line(2, "ConnectBoneIndex", std::to_string(d.transformations[i].connectBoneIndex));
            w.Close(1);
        }
        w.Close(0);
    }
    return w.text;
}

std::string TOOL_CharacterText(const TOOL_CharacterDescription& _description)
{
    Writer w{_description, {}};
    Animation(w, _description);
    Sons(w, _description);
    return w.text;
}
