// Sound files read whole through the sound library.
#include "snd_sample.h"

#include "mem_activity.h"
#include "os_path.h"
#include "os_string.h"
#include "plt_audio.h"

u32 SND_Sample::Load(const char* _name)
{
    Free();
    const MEM_Reading reading(_name);
    void* block = PLT_AudioFileRead(_name);
    if (block == nullptr) {
        // A missing sound plays nothing without a word; one that is there says why it did not load.
        OS_SayUnreadable("SND_Sample::Load()", _name);
        return 0;
    }
    m_block = block;
    m_size = OS_ReadU32LE((const u8*)block);
    m_data = (const u8*)block + 4;
    m_type = PLT_AudioFileType(m_data, m_size);
    OS_StrCopyBounded(m_name, _name, sizeof(m_name));
    return 1;
}

void SND_Sample::Free()
{
    if (m_block != nullptr)
        PLT_AudioMemFreeLock(m_block);
    m_block = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_type = 0;
    m_name[0] = 0;
}
