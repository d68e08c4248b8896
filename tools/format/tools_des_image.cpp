// Images are written from the tree's block as it is: the block already has the image layout.
#include "tools_des_image.h"

#include "tools_file.h"

std::string TOOL_DesImageBytes(const DES_Tree* _tree)
{
    if (_tree == nullptr || _tree->root == DES_NONE)
        return std::string();
    // Only the used bytes of the block are copied.
    return std::string((const char*)_tree->block, _tree->used);
}

u32 TOOL_WriteDesImage(const DES_Tree* _tree, const char* _fileName)
{
    // A tree without a root gives an empty string, which is written as an empty file.
    return TOOL_WriteBytes(_fileName, TOOL_DesImageBytes(_tree));
}

void TOOL_DesImagePatchU8(std::string* _image, u32 _offset, u8 _value)
{
    // Each byte is checked on its own, so a wider patch near the end writes only the bytes that
    // fit.
    if (_offset < _image->size())
        (*_image)[_offset] = (char)_value;
}

void TOOL_DesImagePatchU16(std::string* _image, u32 _offset, u16 _value)
{
    TOOL_DesImagePatchU8(_image, _offset, (u8)_value);
    // Low byte first: 0x1234 puts 0x34 at _offset and 0x12 after it.
    TOOL_DesImagePatchU8(_image, _offset + 1, (u8)(_value >> 8));
}

void TOOL_DesImagePatchU32(std::string* _image, u32 _offset, u32 _value)
{
    TOOL_DesImagePatchU16(_image, _offset, (u16)_value);
    // Low half first: 0x11223344 becomes the bytes 44 33 22 11.
    TOOL_DesImagePatchU16(_image, _offset + 2, (u16)(_value >> 16));
}
