// The plugin information record: its bytes, its blocks, and their release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"

namespace {

// The record read by byte offset, the way the 32-bit host reads it.
WORD WordAt(const PluginInfo* info, int offset) {
  WORD value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(info) + offset, sizeof value);
  return value;
}
DWORD DwordAt(const PluginInfo* info, int offset) {
  DWORD value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(info) + offset, sizeof value);
  return value;
}
const char* BlockAt(const PluginInfo* info, int offset) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(DwordAt(info, offset)));
}

size_t BlockSize(const void* block) {
  size_t size = 0;
  return sim::IsHeapBlock(block, &size) ? size : size_t(-1);
}

const DWORD NUV_VERSION_MS = 0x00010000;
const DWORD NUV_VERSION_LS = 0x00000001;

class PluginInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // The copy an earlier test left belongs to the heap before the reset.
    pluginFileName = nullptr;
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    sim::SetFileVersion(sim::PluginPath(), NUV_VERSION_MS, NUV_VERSION_LS);
    sim::ClearLog();
  }

  PluginInfo* Init(const std::string& fileName) {
    std::vector<char> text(fileName.begin(), fileName.end());
    text.push_back('\0');
    return TTBEvent_InitPluginInfo(text.data());
  }

  // The record as a complete start gives it for file: every field but the
  // version, which the caller states.
  void ExpectRecord(const PluginInfo* info, const std::string& file, DWORD ms, DWORD ls) {
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(BlockSize(info), 32u);
    EXPECT_EQ(WordAt(info, 0), 0);
    const char* name = BlockAt(info, 2);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(BlockSize(name), 4u);
    EXPECT_EQ(std::memcmp(name, "Nuv", 4), 0);
    const char* copy = BlockAt(info, 6);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(BlockSize(copy), file.size() + 1);
    EXPECT_EQ(std::string(copy), file);
    EXPECT_NE(copy, pluginFileName) << "the record needs a copy of its own";
    EXPECT_EQ(WordAt(info, 10), 0);
    EXPECT_EQ(DwordAt(info, 12), ms);
    EXPECT_EQ(DwordAt(info, 16), ls);
    EXPECT_EQ(DwordAt(info, 20), 0u);
    EXPECT_EQ(DwordAt(info, 24), 0u);
    EXPECT_EQ(DwordAt(info, 28), 0u);
  }
};

TEST_F(PluginInfoTest, RecordHoldsNameFileAndVersionAtTheirOffsets) {
  std::string path = sim::PluginPath();
  PluginInfo* info = Init(path);
  ExpectRecord(info, path, NUV_VERSION_MS, NUV_VERSION_LS);

  ASSERT_NE(pluginFileName, nullptr);
  EXPECT_EQ(std::string(pluginFileName), path);
  EXPECT_EQ(BlockSize(pluginFileName), path.size() + 1);
  // The version resource is read from the file name as given.
  EXPECT_EQ(sim::LogOf({"GetFileVersionInfoSizeA"}),
            std::vector<std::string>{"GetFileVersionInfoSizeA(\"" + path + "\")"});

  TTBEvent_FreePluginInfo(info);
  // Only the plug-in's own copy of the file name outlives the record.
  EXPECT_EQ(sim::LiveHeapBlocks(), 1);
  EXPECT_TRUE(sim::IsHeapBlock(pluginFileName));
}

TEST_F(PluginInfoTest, FileWithoutVersionResourceGivesZeroVersion) {
  const std::string noResource = "C:\\TTBase\\Plugins\\plain.dll";
  sim::WriteFile(noResource, "");
  for (const std::string& file : {noResource, std::string("C:\\nowhere\\missing.dll")}) {
    SCOPED_TRACE(file);
    PluginInfo* info = Init(file);
    ExpectRecord(info, file, 0, 0);
    TTBEvent_FreePluginInfo(info);
    EXPECT_EQ(sim::LiveHeapBlocks(), 1);
  }
}

TEST_F(PluginInfoTest, EmptyFileNameGivesOneByteBlock) {
  PluginInfo* info = Init("");
  ExpectRecord(info, "", 0, 0);
  EXPECT_EQ(BlockSize(BlockAt(info, 6)), 1u);
  TTBEvent_FreePluginInfo(info);
  EXPECT_EQ(sim::LiveHeapBlocks(), 1);
}

TEST_F(PluginInfoTest, TwoRecordsAreIndependent) {
  const std::string other = "D:\\Other\\second.dll";
  sim::SetFileVersion(other, 0x00020003, 0x00040005);
  std::string path = sim::PluginPath();

  PluginInfo* first = Init(path);
  char* firstCopy = pluginFileName;
  PluginInfo* second = Init(other);

  EXPECT_FALSE(sim::IsHeapBlock(firstCopy)) << "the earlier copy of the file name is released";
  ASSERT_NE(pluginFileName, nullptr);
  EXPECT_EQ(std::string(pluginFileName), other);
  ExpectRecord(first, path, NUV_VERSION_MS, NUV_VERSION_LS);
  ExpectRecord(second, other, 0x00020003, 0x00040005);
  EXPECT_NE(BlockAt(first, 2), BlockAt(second, 2));

  TTBEvent_FreePluginInfo(second);
  ExpectRecord(first, path, NUV_VERSION_MS, NUV_VERSION_LS);
  TTBEvent_FreePluginInfo(first);
  EXPECT_EQ(sim::LiveHeapBlocks(), 1);
}

// Allocations of one call, in order: 0 the plug-in's copy of the file name,
// 1 the record, 2 the name block, 3 the record's file name, 4 the version
// information.
TEST_F(PluginInfoTest, EachFailedAllocationLeavesOnlyItsOwnPart) {
  struct Case {
    int failing;
    bool record, ownCopy, name, fileName, version;
  };
  const Case cases[] = {
      {0, true, false, true, false, false},  // no copy: nothing to copy or read a version from
      {1, false, true, false, false, false},  // no record at all
      {2, true, true, false, true, true},
      {3, true, true, true, false, true},
      {4, true, true, true, true, false},
  };
  std::string path = sim::PluginPath();
  for (const Case& c : cases) {
    SCOPED_TRACE("failing allocation " + std::to_string(c.failing));
    sim::Reset();
    pluginFileName = nullptr;
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    sim::SetFileVersion(path, NUV_VERSION_MS, NUV_VERSION_LS);
    TTBEvent_FreePluginInfo(Init("C:\\earlier.dll"));
    char* earlier = pluginFileName;

    sim::FailHeapAllocation(c.failing);
    PluginInfo* info = Init(path);

    EXPECT_FALSE(sim::IsHeapBlock(earlier));
    EXPECT_EQ(pluginFileName != nullptr, c.ownCopy);
    if (c.ownCopy) { EXPECT_EQ(std::string(pluginFileName), path); }
    ASSERT_EQ(info != nullptr, c.record);
    if (info) {
      EXPECT_EQ(WordAt(info, 0), 0);
      EXPECT_EQ(BlockAt(info, 2) != nullptr, c.name);
      if (c.name) { EXPECT_STREQ(BlockAt(info, 2), "Nuv"); }
      EXPECT_EQ(BlockAt(info, 6) != nullptr, c.fileName);
      if (c.fileName) { EXPECT_EQ(std::string(BlockAt(info, 6)), path); }
      EXPECT_EQ(WordAt(info, 10), 0);
      EXPECT_EQ(DwordAt(info, 12), c.version ? NUV_VERSION_MS : 0u);
      EXPECT_EQ(DwordAt(info, 16), c.version ? NUV_VERSION_LS : 0u);
      EXPECT_EQ(DwordAt(info, 20), 0u);
      EXPECT_EQ(DwordAt(info, 24), 0u);
      EXPECT_EQ(DwordAt(info, 28), 0u);
      TTBEvent_FreePluginInfo(info);
    }
    EXPECT_EQ(sim::LiveHeapBlocks(), c.ownCopy ? 1 : 0) << "nothing else may stay allocated";
  }
}

TEST_F(PluginInfoTest, WithoutOwnCopyNoVersionIsLookedUp) {
  sim::FailHeapAllocation(0);
  PluginInfo* info = Init(sim::PluginPath());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(sim::LogOf({"GetFileVersionInfoSizeA", "GetFileVersionInfoA"}).empty());
  TTBEvent_FreePluginInfo(info);
}

// Records that carry commands (the host's layout) give back every block:
// each command's two blocks in turn, then the command block, the file name,
// the name and the record. The log names heap blocks "blockN" in the order
// they were allocated since the reset.
TEST_F(PluginInfoTest, FreeReleasesCommandsAndEveryBlockInOrder) {
  // block1 own copy, block2 record, block3 name, block4 file name,
  // block5 version information (already released).
  PluginInfo* info = Init(sim::PluginPath());
  ASSERT_NE(info, nullptr);
  HANDLE heap = GetProcessHeap();
  // block6 the command records; block7..block11 their names and captions,
  // the second command without a caption.
  CommandInfo* commands =
      static_cast<CommandInfo*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 3 * sizeof(CommandInfo)));
  std::vector<void*> blocks = {commands};
  for (int i = 0; i < 3; ++i) {
    void* name = HeapAlloc(heap, 0, 8);
    void* caption = i == 1 ? nullptr : HeapAlloc(heap, 0, 16);
    commands[i].name = static_cast<DWORD>(reinterpret_cast<uintptr_t>(name));
    commands[i].caption = static_cast<DWORD>(reinterpret_cast<uintptr_t>(caption));
    blocks.push_back(name);
    if (caption) blocks.push_back(caption);
  }
  info->commandCount = 3;
  info->commands = static_cast<DWORD>(reinterpret_cast<uintptr_t>(commands));
  sim::ClearLog();

  TTBEvent_FreePluginInfo(info);

  std::vector<std::string> released;
  for (const std::string& line : sim::LogOf({"HeapFree"})) {
    size_t comma = line.rfind(", ");
    released.push_back(line.substr(comma + 2, line.size() - comma - 3));
  }
  const std::vector<std::string> expected = {
      "block7", "block8", "block9", "block10", "block11",  // the commands' blocks
      "block6",                                            // the command records
      "block4", "block3", "block2",                        // file name, name, record
  };
  EXPECT_EQ(released, expected);
  for (void* block : blocks) EXPECT_FALSE(sim::IsHeapBlock(block));
  EXPECT_EQ(sim::LiveHeapBlocks(), 1);
}

TEST_F(PluginInfoTest, FreeOfNullDoesNothing) {
  int live = sim::LiveHeapBlocks();
  TTBEvent_FreePluginInfo(nullptr);
  EXPECT_TRUE(sim::LogOf({"HeapFree"}).empty());
  EXPECT_EQ(sim::LiveHeapBlocks(), live);
}

TEST_F(PluginInfoTest, ExecuteAnswersOneAndWindowsHookDoesNothing) {
  HWND window = sim::Window("Other").Title("Other").Add();
  struct Args {
    int command;
    HWND window;
  };
  for (const Args& a : {Args{0, nullptr}, Args{1, window}, Args{-1, window}, Args{0x7fffffff, nullptr}})
    EXPECT_EQ(TTBEvent_Execute(a.command, a.window), 1);
  sim::ClearLog();
  TTBEvent_WindowsHook(WM_KEYDOWN, VK_TAB, 0);
  TTBEvent_WindowsHook(0, 0, 0);
  EXPECT_TRUE(sim::Log().empty());
}

TEST_F(PluginInfoTest, DllMainOnlyRecordsTheInstance) {
  HINSTANCE module = sim::PluginModule();
  for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    moduleInstance = nullptr;
    EXPECT_EQ(DllMain(module, reason, nullptr), TRUE);
    EXPECT_EQ(moduleInstance, module);
  }
  EXPECT_TRUE(sim::Log().empty()) << "no window-system call from DllMain";
  EXPECT_EQ(sim::LiveHeapBlocks(), 0);
}

}  // namespace
