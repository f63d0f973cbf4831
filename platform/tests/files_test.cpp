// The simulated file system: profile reading rules, version resources and the
// plug-in module's path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Checks how the simulated desktop reads ini files and version resources through the Windows calls
// themselves. The tests build a file's text in memory, store it with sim::WriteFile and read it
// back with the GetPrivateProfile or GetFileVersionInfo calls, so nothing touches the disk. The
// fixture resets the simulation before each test. Within a table each case writes kIni again,
// which replaces the text of the case before.
const char kIni[] = "C:\\TTBase\\Plugins\\nuv.ini";

class SimFiles : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

struct IntCase {
  // An empty string differs from null: it writes "Size=" with nothing after it, which a reader
  // could treat differently from a missing key. For integers both give the default.
  const char* value;  // null: the key is not in the file
  INT defaultValue;
  int expected;
};

TEST_F(SimFiles, ProfileIntReadsLikeTheWindowSystem) {
  // A number is read up to the first character that does not fit, so "42A94967297" gives 42 and
  // "abc" gives 0, not the default. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1. A
  // leading zero does not mean octal, but 0x means hexadecimal.
  const IntCase cases[] = {
      {"12", 7, 12},          {" 12", 7, 12},       {"12 ", 7, 12},
      {"12abc", 7, 12},       {"-5", 7, -5},        {"+3", 7, 3},
      {"", 7, 7},             {"abc", 7, 0},        {"0x10", 7, 16},
      {"010", 7, 10},         {"\"42\"", 7, 42},    {"4294967296", 7, 0},
      {"4294967297", 7, 1},   {"-4294967297", 7, -1}, {"42A94967297", 7, 42},
      {nullptr, 7, 7},        {nullptr, -3, -3},
  };
  for (const IntCase& c : cases) {
    std::string text = "[Icon]\r\n";
    if (c.value) text += std::string("Size=") + c.value + "\r\n";
    sim::WriteFile(kIni, text);
    // The call returns an unsigned UINT; the cast brings -5 and the default -3 back as negative
    // numbers.
    EXPECT_EQ(c.expected, (int)GetPrivateProfileIntA("Icon", "Size", c.defaultValue, kIni))
        << "value " << (c.value ? c.value : "(missing)");
  }
}

TEST_F(SimFiles, ProfileMatchesSectionsKeysAndPathsWithoutCase) {
  // The path is spelled with other slashes and case than kIni, yet the reads below must find this
  // file. Blanks inside the brackets and around the key are dropped, so "[ icon ]" and "  size  "
  // match.
  sim::WriteFile("c:/ttbase/plugins/NUV.INI",
                 "Top=2\n[Other]\nSize=1\n[ icon ]\n  size  =  3  \nSize=4\n;Width=8\nNoValue\n"
                 "[Icon]\nWidth=9\n");
  EXPECT_EQ(3u, GetPrivateProfileIntA("ICON", "SIZE", 0, kIni));   // the first of two keys
  EXPECT_EQ(0u, GetPrivateProfileIntA("Icon", "Width", 0, kIni));  // only the first [Icon] counts
  EXPECT_EQ(8u, GetPrivateProfileIntA("Icon", ";Width", 0, kIni)); // ';' starts no comment
  EXPECT_EQ(5u, GetPrivateProfileIntA("Icon", "NoValue", 5, kIni));
  EXPECT_EQ(0u, GetPrivateProfileIntA("", "Top", 0, kIni));        // before the first header
  EXPECT_EQ(5u, GetPrivateProfileIntA("Icon", "Missing", 5, kIni));
  EXPECT_EQ(5u, GetPrivateProfileIntA("Missing", "Size", 5, kIni));
  sim::RemoveFile(kIni);
  EXPECT_EQ(5u, GetPrivateProfileIntA("Icon", "Size", 5, kIni));
}

struct StringCase {
  const char* line;     // the whole line in [Key]; null: no such key
  const char* defaultValue;
  DWORD size;
  const char* expected;
  // Counts the characters copied without the terminator. With size 8, "abcdefgh" is cut to 7
  // characters plus the terminator, and the result is 7.
  DWORD result;
};

TEST_F(SimFiles, ProfileStringTrimsUnquotesAndTruncates) {
  // One pair of matching quotes is removed after the outer blanks are trimmed, so blanks inside
  // the quotes survive. An unbalanced quote stays. A key with an empty value gives "" and not the
  // default; the default itself loses its trailing blanks.
  const StringCase cases[] = {
      {"Close=  c with spaces  ", "", 64, "c with spaces", 13},
      {"Close=\"quoted text\"", "", 64, "quoted text", 11},
      {"Close='single'", "", 64, "single", 6},
      {"Close=\"unbalanced", "", 64, "\"unbalanced", 11},
      {"Close=\" spaced \"", "", 64, " spaced ", 8},
      {"Close=abcdefgh", "", 4, "abc", 3},
      {"Close=abcdefgh", "", 9, "abcdefgh", 8},
      {"Close=abcdefgh", "", 8, "abcdefg", 7},
      {"Close=", "dflt", 64, "", 0},
      {nullptr, "dflt  ", 64, "dflt", 4},
      {nullptr, nullptr, 64, "", 0},
      {nullptr, "default", 4, "def", 3},
  };
  for (const StringCase& c : cases) {
    std::string text = "[Key]\n";
    if (c.line) text += std::string(c.line) + "\n";
    sim::WriteFile(kIni, text);
    char buffer[64];
    // No zero byte is left in the buffer, so the string comparison below holds only if the call
    // wrote its own terminator.
    std::memset(buffer, 'X', sizeof(buffer));
    DWORD result = GetPrivateProfileStringA("Key", "Close", c.defaultValue, buffer, c.size, kIni);
    EXPECT_EQ(c.result, result) << (c.line ? c.line : "(missing)") << " size " << c.size;
    EXPECT_STREQ(c.expected, buffer) << (c.line ? c.line : "(missing)") << " size " << c.size;
  }
}

TEST_F(SimFiles, ProfileStringWithZeroSizeLeavesTheBuffer) {
  sim::WriteFile(kIni, "[Key]\nClose=c\n");
  char buffer[4] = "abc";
  EXPECT_EQ(0u, GetPrivateProfileStringA("Key", "Close", "", buffer, 0, kIni));
  EXPECT_STREQ("abc", buffer);
}

TEST_F(SimFiles, VersionResourceGivesTheFixedInfoInsideTheCallersBlock) {
  const char dll[] = "C:\\TTBase\\Plugins\\nuv.dll";
  // Starts nonzero so that the later check shows that the size call set it to 0.
  DWORD handle = 99;
  EXPECT_EQ(0u, GetFileVersionInfoSizeA(dll, &handle));  // no such file
  sim::WriteFile(dll, "");
  EXPECT_EQ(0u, GetFileVersionInfoSizeA(dll, &handle));  // a file without a resource
  sim::SetFileVersion(dll, 0x00010000, 0x00000001);
  DWORD size = GetFileVersionInfoSizeA("c:/ttbase/plugins/NUV.DLL", &handle);
  ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(0u, handle);
  std::string block(size, '\xCD');
  ASSERT_TRUE(GetFileVersionInfoA(dll, handle, size, &block[0]));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", (LPVOID*)&info, &length));
  EXPECT_EQ(sizeof(VS_FIXEDFILEINFO), length);
  // The returned pointer must lie within the caller's block, end included. The info is thus valid
  // only as long as block lives.
  EXPECT_GE((const char*)info, block.data());
  EXPECT_LE((const char*)info + length, block.data() + size);
  EXPECT_EQ(0xFEEF04BDu, info->dwSignature);
  EXPECT_EQ(0x00010000u, info->dwFileVersionMS);
  EXPECT_EQ(0x00000001u, info->dwFileVersionLS);
  // A block that was never filled is not a version resource.
  std::string garbage(size, '\xCD');
  EXPECT_FALSE(VerQueryValueA(garbage.data(), "\\", (LPVOID*)&info, &length));
}

}  // namespace
