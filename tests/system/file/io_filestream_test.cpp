/*
 * Checks the POSIX-descriptor file streams against a ten-byte file in a temporary directory. Each
 * stream works on a duplicate of the descriptor it is given, so the caller's number stays open
 * after the stream's Close. Reads, writes, seeks and Available all move the position that the
 * duplicate shares with the original. A failure is kept as the system error code, with HasError at
 * 2, and is thrown as IO_IOException only after SetThrowExceptions(true).
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io_exception.h"
#include "io_filestream.h"
#include "io_streamref.h"
#include "io_textoutputstream.h"
#include "test_dir.h"
#include "tst_filelimit.h"

namespace
{
// fcntl with F_GETFD fails only when the number names no open descriptor, and it changes nothing.
bool IsOpen(s32 _descriptor) { return fcntl(_descriptor, F_GETFD) != -1; }

// A descriptor number that is certainly not open.
s32 ClosedDescriptor()
{
    // The number was valid a moment ago and is now free, so the EBADF path gets a realistic value
    // rather than a negative one.
    const s32 descriptor = open("/dev/null", O_RDONLY);
    close(descriptor);
    return descriptor;
}

// The file streams' tests run on a file of their own in a temporary directory.
class IoFileStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.Write("data.bin", "0123456789");
        // Read-write, so that both input and output streams over its duplicates can work.
        m_descriptor = open("data.bin", O_RDWR);
        ASSERT_NE(-1, m_descriptor);
    }
    // Only the fixture's own descriptor; each test closes its streams' duplicates, since
    // destruction does not.
    void TearDown() override { close(m_descriptor); }

    TST_TempDir m_dir;
    s32 m_descriptor = -1;
};
}  // namespace

TEST(IoFileStreamDescriptorTest, ABadDescriptorLeavesTheStreamFailedAndMarked)
{
    const s32 closed = ClosedDescriptor();
    IO_FileOutputStream out(closed);
    IO_FileInputStream in(-1);
    for (IO_Stream* stream : {(IO_Stream*)&out, (IO_Stream*)&in}) {
        EXPECT_EQ(2u, stream->HasError());
        EXPECT_EQ(8u, stream->TestFlag8());
        EXPECT_EQ((u32)EBADF, stream->GetErrorCode());
        EXPECT_EQ(0u, stream->IsEOF());
    }
    // The failed duplication leaves -1 rather than the bad number.
    EXPECT_EQ(-1, out.GetDescriptor());
}

TEST_F(IoFileStreamTest, TheStreamOwnsADuplicateThatOnlyCloseGivesBack)
{
    s32 duplicate = -1;
    {
        IO_FileInputStream in(m_descriptor);
        duplicate = in.GetDescriptor();
        EXPECT_NE(m_descriptor, duplicate);
        EXPECT_EQ(8u, in.TestFlag8());
        EXPECT_EQ(0u, in.HasError());
    }
    EXPECT_TRUE(IsOpen(duplicate)) << "destruction does not close";
    // Closed here because the stream's destructor left it open.
    close(duplicate);

    IO_FileOutputStream out(m_descriptor);
    duplicate = out.GetDescriptor();
    EXPECT_EQ(0, out.Close());
    EXPECT_FALSE(IsOpen(duplicate));
    EXPECT_TRUE(IsOpen(m_descriptor));
}

TEST_F(IoFileStreamTest, ASecondCloseNeverReachesAReusedDescriptor)
{
    IO_FileOutputStream out(m_descriptor);
    const s32 duplicate = out.GetDescriptor();
    EXPECT_EQ(0, out.Close());
    EXPECT_EQ(-1, out.GetDescriptor());

    // The lowest free number comes back for the next open.
    const s32 reused = open("data.bin", O_RDONLY);
    // POSIX hands out the lowest free number. The rest of the test depends on this, hence ASSERT.
    ASSERT_EQ(duplicate, reused);
    EXPECT_EQ(-1, out.Close());
    EXPECT_TRUE(IsOpen(reused));
    EXPECT_EQ((u32)EBADF, out.GetErrorCode());
    out.WriteByte('x');
    char first = 0;
    // pread checks offset 0 without moving the reused descriptor's position.
    EXPECT_EQ(1, pread(reused, &first, 1, 0));
    EXPECT_EQ('0', first) << "nothing was written through the old number";
    close(reused);
}

TEST_F(IoFileStreamTest, WritesAndReadsGoThroughTheSharedPosition)
{
    IO_FileOutputStream out(m_descriptor);
    IO_FileInputStream in(m_descriptor);
    const u8 text[] = "abcdef";
    EXPECT_EQ(3, out.Write(text, 3, 1));
    EXPECT_EQ(1, out.WriteByte('Z'));
    // Trace: "bcd" (source offset 1), then 'Z', then four bytes, so the position is 8 and
    // Available is 10 - 8 = 2.
    out.WriteU32(0x34333231u);
    EXPECT_EQ(8, out.Tell());
    EXPECT_EQ(2, out.Available());

    EXPECT_EQ(0, in.Seek(0, 0));
    u8 buffer[16] = {};
    // The third argument is an offset into the buffer, as it is into the source for Write.
    EXPECT_EQ(4, in.Read(buffer, 4, 2));
    EXPECT_EQ(std::string("bcdZ"), std::string((char*)buffer + 2, 4));
    u32 value = 0;
    in.ReadU32(value);
    EXPECT_EQ(0x34333231u, value);
    EXPECT_EQ('8', in.ReadByte());
    EXPECT_EQ(1, in.Available());
    EXPECT_EQ(9, in.Tell()) << "Available puts the position back";
    EXPECT_EQ('9', in.ReadByte());
    // At the end, ReadByte gives -1, a 4-byte Read gives -1 and a 0-byte Read gives 0, and none of
    // them sets IsEOF.
    EXPECT_EQ(-1, in.ReadByte());
    EXPECT_EQ(-1, in.Read(buffer, 4, 0));
    EXPECT_EQ(0, in.Read(buffer, 0, 0));
    EXPECT_EQ(0u, in.IsEOF()) << "the end of file is an answer, not a flag";
    EXPECT_EQ(0u, in.HasError());

    in.ReadS16(*(s16*)buffer);
    EXPECT_EQ(1u, in.IsEOF()) << "a short typed read is";
    EXPECT_EQ(0, in.Close());
    EXPECT_EQ(0, out.Close());
}

TEST_F(IoFileStreamTest, AWriteTheDiskTakesOnlyInPartSetsTheErrorWithItsReason)
{
    for (const TST_WriteFault& c : TST_WRITE_FAULTS) {
        SCOPED_TRACE(c.name);
        if (!c.limit)
            TST_FullFile("out.bin");
        const s32 descriptor = open("out.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_NE(-1, descriptor);
        IO_FileOutputStream out(descriptor);
        // Closing the original at once shows the stream runs on its own duplicate.
        close(descriptor);
        const u8 text[] = "0123456789abcdefghij";
        {
            // The limit ends before Close and the read-back, so that only the 20-byte write meets
            // it: 14 bytes land, then the write fails.
            TST_FileSizeLimit limit(c.limit ? 14 : RLIM_INFINITY);
            EXPECT_EQ(-1, out.Write(text, 20, 0));
        }
        EXPECT_EQ(2u, out.HasError());
        EXPECT_EQ((u32)c.code, out.GetErrorCode());
        // Close still succeeds after a failed write.
        EXPECT_EQ(0, out.Close());
        if (c.limit) {
            EXPECT_EQ("0123456789abcd", m_dir.Read("out.bin")) << "what fits is written";
        }
        unlink("out.bin");
    }
}

TEST_F(IoFileStreamTest, SeekModesAndSkip)
{
    IO_FileInputStream in(m_descriptor);
    // Arguments are (mode, offset); from the end: 10 - 3 = 7. Then 7 - 2 = 5, 5 + 1 = 6, start + 2
    // = 2, and Skip(5) gives 7.
    EXPECT_EQ(7, in.Seek(2, -3));
    EXPECT_EQ(5, in.Seek(1, -2)) << "mode 1 is from the current position";
    EXPECT_EQ(6, in.Seek(9, 1)) << "so is any mode other than 0 and 2";
    EXPECT_EQ(2, in.Seek(0, 2));
    EXPECT_EQ(5, in.Skip(5));
    EXPECT_EQ(7, in.Tell());
    EXPECT_EQ(0u, in.HasError());

    // A position before the start fails with EINVAL.
    EXPECT_EQ(-1, in.Seek(0, -5));
    EXPECT_EQ((u32)EINVAL, in.GetErrorCode());
    EXPECT_EQ(0, in.Close());
}

TEST(IoFileStreamPipeTest, PositionsOfAPipeFailWithTheRuntimesError)
{
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    IO_FileInputStream in(ends[0]);
    IO_FileOutputStream out(ends[1]);
    // On a pipe, Available gives 0, Tell gives -1 and Skip gives 0, each recording ESPIPE.
    EXPECT_EQ(0, out.Available());
    EXPECT_EQ((u32)ESPIPE, out.GetErrorCode());
    EXPECT_EQ(-1, in.Tell());
    EXPECT_EQ((u32)ESPIPE, in.GetErrorCode());
    EXPECT_EQ(0, in.Skip(3));

    IO_FileOutputStream fresh(ends[1]);
    EXPECT_EQ(2, fresh.Write((const u8*)"hi", 2, 0));
    u8 buffer[8] = {};
    EXPECT_EQ(2, in.Read(buffer, 8, 0)) << "one runtime read answers what is there";
    in.Close();
    out.Close();
    fresh.Close();
    // The pipe's own ends are closed too: the streams held duplicates.
    close(ends[0]);
    close(ends[1]);
}

TEST_F(IoFileStreamTest, FailuresThrowWhenAsked)
{
    const s32 readOnly = open("data.bin", O_RDONLY);
    IO_StreamRef text(new IO_TextOutputStream(new IO_FileOutputStream(readOnly)));
    close(readOnly);
    IO_OutputStream* out = static_cast<IO_OutputStream*>(text.Get());
    out->WriteS32(5);
    // Writing to a read-only descriptor fails with EBADF, which is only recorded until throwing is
    // turned on.
    EXPECT_EQ((u32)EBADF, out->GetErrorCode());
    out->SetThrowExceptions(true);
    try {
        out->WriteByte('x');
        ADD_FAILURE() << "no IO_IOException";
    } catch (const IO_IOException& error) {
        EXPECT_EQ((u32)EBADF, error.GetCode());
    }
    out->Close();
}
