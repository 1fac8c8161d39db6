/*
 * Tries the file layer on entries that are not plain files: pipes, folders, dangling links and a
 * full device. Opening must neither hang nor take a folder for a file, and existence is asked in
 * two ways, of the entry itself and of a file behind it.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using platform::FileHandle;

TEST(Files, NamedPipeOpensWithoutWaitingForItsOtherEnd)
{
    TestDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // a blocking open would hang here for ever
    FileHandle reader = FileHandle::OpenRead(fifo);
    ASSERT_TRUE(reader.IsOpen());
    unsigned char byte = 0;
    EXPECT_EQ(reader.Read(&byte, 1), 0);  // no writer: empty
    // Closed before the next step, as this reader would otherwise be the other end that Create
    // must find missing.
    reader.Close();
    EXPECT_FALSE(FileHandle::Create(fifo).IsOpen());  // no reader: cannot be written
    ::alarm(0);
}

// Linux lets a folder be opened for reading, so OpenRead has to refuse it by itself; opening one
// for writing already fails in the system.
TEST(Files, DirectoriesAreNotFiles)
{
    TestDir dir;
    EXPECT_FALSE(FileHandle::OpenRead(dir.Root()).IsOpen());
    EXPECT_FALSE(FileHandle::OpenReadWrite(dir.Root()).IsOpen());
    EXPECT_FALSE(platform::FileExists(dir.Root()));
}

TEST(Files, EntriesExistWhetherOrNotTheyOpen)
{
    TestDir dir;
    const std::string link = dir.Path("dangling");
    // EntryExists asks about the link itself and says yes; FileExists follows it to the missing
    // target and says no.
    ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(platform::EntryExists(link));
    EXPECT_TRUE(platform::EntryExists(fifo));
    EXPECT_TRUE(platform::EntryExists(dir.Root()));
    EXPECT_FALSE(platform::EntryExists(dir.Path("none")));
    EXPECT_FALSE(platform::EntryExists(""));
    EXPECT_FALSE(platform::FileExists(link));
}

TEST(Files, CreateTruncatesAndWritesStoreEveryByte)
{
    TestDir dir;
    // Longer than the new contents, so that anything not truncated would show after "new".
    const std::string name = dir.Write("f", "old contents");
    FileHandle file = FileHandle::Create(name);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(name), "new");
    // The device opens but takes no bytes, so Write itself must tell of the failure, even for a
    // single byte.
    FileHandle full = FileHandle::Create("/dev/full");
    ASSERT_TRUE(full.IsOpen());
    EXPECT_FALSE(full.Write("x", 1));
}

} // namespace
} // namespace zarn::test
