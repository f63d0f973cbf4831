// Narrowing the task list to one application's windows and restoring it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

namespace {

// The handles are plain numbers that only have to differ, since the tests compare them and no
// window stands behind them. Id 1 gives 0x40004. Ids up to MAX_TASKS end at 0x44E20, below the
// icons' 0x80000, so a window and an icon put in each other's field would show.
HWND FakeWindow(int n) { return (HWND)(uintptr_t)(0x40000 + n * 4); }
HICON FakeIcon(int n) { return (HICON)(uintptr_t)(0x80000 + n * 4); }

struct Row {
  int id;  // window FakeWindow(id), icon FakeIcon(id)
  const char* path;
  int mark;
};

// Clears the whole table before laying the rows from index 0, so nothing of an earlier case stays
// behind them, and an empty list of rows empties the table. Zeroing also settles the path bytes
// after the terminator, which SameRecord compares. Rows must number at most MAX_TASKS and paths be
// shorter than MAX_PATH, as neither is checked.
void Fill(TaskEntry* table, const std::vector<Row>& rows) {
  const TaskEntry none = {};
  for (int i = 0; i < MAX_TASKS; i++) table[i] = none;
  for (size_t i = 0; i < rows.size(); i++) {
    table[i].window = FakeWindow(rows[i].id);
    table[i].activationWindow = FakeWindow(rows[i].id);
    table[i].icon = FakeIcon(rows[i].id);
    table[i].mark = rows[i].mark;
    strcpy(table[i].modulePath, rows[i].path);
  }
}

// Compares all MAX_PATH bytes of the path, not just the string, so a record copied only up to its
// terminator over older text counts as different.
bool SameRecord(const TaskEntry& a, const TaskEntry& b) {
  return a.window == b.window && a.activationWindow == b.activationWindow && a.icon == b.icon &&
         a.mark == b.mark && memcmp(a.modulePath, b.modulePath, MAX_PATH) == 0;
}

// Index of the first record that differs, -1 when the tables are equal.
int FirstDifference(const TaskEntry* a, const TaskEntry* b) {
  // Runs over the full table instead of stopping at the first free record, so that leftovers
  // behind the end of a list are found too.
  for (int i = 0; i < MAX_TASKS; i++) {
    if (!SameRecord(a[i], b[i])) return i;
  }
  return -1;
}

std::vector<HWND> Windows() {
  std::vector<HWND> out;
  for (int i = 0; i < CountTasks(); i++) out.push_back(TaskList[i].window);
  return out;
}

std::vector<HWND> Ids(std::initializer_list<int> ids) {
  std::vector<HWND> out;
  for (int id : ids) out.push_back(FakeWindow(id));
  return out;
}

// At file scope because the paths alone take over a megabyte, too much to count on for a local
// variable.
TaskEntry original[MAX_TASKS];

class GroupingTest : public ::testing::Test {
 protected:
  // The tables and the selection are globals shared by all tests, so each test starts from empty
  // ones. The copy in original is not cleared: a test must call Remember before comparing with it.
  void SetUp() override {
    sim::Reset();
    Fill(TaskList, {});
    Fill(GroupList, {});
    Fill(SavedList, {});
    for (int i = 0; i < MAX_TASKS; i++) RootTable[i] = 0;
    selection = 0;
  }
  // Call it after Fill and before ToggleGrouping, which replaces the contents of TaskList.
  void Remember() {
    for (int i = 0; i < MAX_TASKS; i++) original[i] = TaskList[i];
  }
};

// Three applications interleaved: windows 1, 3 and 5, windows 2 and 7, and windows 4 and 6 without
// a path. A row's index is its id less one, so selection 4 means window 5, the third of its group,
// and the new index is 2.
const std::vector<Row> kMixed = {
    {1, "C:\\Apps\\Edit.exe", MARK_NONE},  {2, "C:\\Apps\\View.exe", MARK_CLOSE},
    {3, "c:\\apps\\EDIT.EXE", MARK_MINIMIZE}, {4, "", MARK_NONE},
    {5, "C:\\Apps\\Edit.exe", MARK_RESTORE}, {6, "", MARK_FOREGROUND},
    {7, "C:\\Apps\\View.exe", MARK_NONE},
};

TEST_F(GroupingTest, NarrowGathersTheSelectedApplicationInOrder) {
  struct Case {
    int selection;
    std::vector<HWND> group;
    int newIndex;
  };
  const Case cases[] = {
      {4, Ids({1, 3, 5}), 2},  // case-folded paths gather together
      {0, Ids({1, 3, 5}), 0},
      {1, Ids({2, 7}), 0},
      {6, Ids({2, 7}), 1},
      {3, Ids({4, 6}), 0},  // the windows without a path form one group
      {5, Ids({4, 6}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    Fill(TaskList, kMixed);
    // A stale row in the scratch list; window 90 is in no expected group, so it would show if it
    // survived.
    Fill(GroupList, {{90, "junk", 3}});
    Remember();
    selection = c.selection;
    // No valid index, so the check below passes only if ToggleGrouping wrote the value.
    int newIndex = -7;
    int count = ToggleGrouping(1, &newIndex);
    EXPECT_EQ(count, (int)c.group.size());
    EXPECT_EQ(Windows(), c.group);
    EXPECT_EQ(newIndex, c.newIndex);
    // Whole records travel: icons, paths and marks come along.
    for (int i = 0; i < count; i++) {
      int from = -1;
      for (int j = 0; j < MAX_TASKS; j++) {
        if (original[j].window == TaskList[i].window) from = j;
      }
      // Stops the test before original is read at index -1.
      ASSERT_GE(from, 0);
      EXPECT_TRUE(SameRecord(TaskList[i], original[from])) << i;
    }
    EXPECT_EQ(TaskList[count].window, (HWND)0);
    EXPECT_EQ(TaskList[count].mark, 0);  // the rest of the table is the cleared scratch list
    EXPECT_EQ(FirstDifference(SavedList, original), -1);
    EXPECT_EQ(FirstDifference(GroupList, TaskList), -1);
  }
}

TEST_F(GroupingTest, PathComparisonFoldsOnlyLettersAToZ) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The bracket, brace, at-sign and backquote pairs differ by 0x20, just as A and a do, so folding
  // that bit without a range check would join them. A hex escape in a literal runs on over every
  // hex digit after it; here a t, T or dot ends each one.
  const Case cases[] = {
      {"C:\\Program Files\\App\\app.exe", "c:\\PROGRAM FILES\\app\\APP.EXE", true},
      {"C:\\A\\x.exe", "C:\\A\\x.exe", true},
      {"", "", true},
      {"C:\\A\\x.exe", "C:\\A\\x.ex", false},
      {"C:\\A\\x.ex", "C:\\A\\x.exe", false},
      {"C:\\[x].exe", "C:\\{x}.exe", false},    // 0x5B/0x7B: not letters
      {"C:\\@.exe", "C:\\`.exe", false},        // 0x40/0x60
      {"C:\\Zz\\a.exe", "C:\\zZ\\A.exe", true},  // both ends of the alphabet
      {"C:\\a{.exe", "C:\\a[.exe", false},       // 0x7B/0x5B, just past z and Z
      {"C:\\`a.exe", "C:\\@a.exe", false},       // 0x60/0x40, just before a and A
      {"C:\\\xC9t\xE9.exe", "C:\\\xE9t\xC9.exe", false},  // upper half exact
      {"C:\\\xC9t\xE9.exe", "c:\\\xC9T\xE9.EXE", true},
      {"C:\\A\\x.exe", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    Fill(TaskList, {{1, c.a, 0}, {2, c.b, 0}});
    selection = 0;
    int newIndex = -1;
    EXPECT_EQ(ToggleGrouping(1, &newIndex), c.same ? 2 : 1);
    EXPECT_EQ(newIndex, 0);
    selection = 1;
    // Filled again because the first narrowing may have left one row, and selection 1 would then
    // name a free record.
    Fill(TaskList, {{1, c.a, 0}, {2, c.b, 0}});
    newIndex = -1;
    EXPECT_EQ(ToggleGrouping(1, &newIndex), c.same ? 2 : 1);
    EXPECT_EQ(newIndex, c.same ? 1 : 0);
  }
}

TEST_F(GroupingTest, WholeListGroupKeepsListAndIndex) {
  std::vector<Row> rows;
  for (int i = 0; i < 9; i++) rows.push_back({i + 1, i % 2 ? "C:\\APP.EXE" : "c:\\app.exe", i % 6});
  Fill(TaskList, rows);
  Remember();
  selection = 6;
  int newIndex = -1;
  EXPECT_EQ(ToggleGrouping(1, &newIndex), 9);
  EXPECT_EQ(newIndex, 6);
  EXPECT_EQ(FirstDifference(TaskList, original), -1);
}

// With no free record to end the list, counting and searching must stop at the table's size. The
// selection needs no change before restoring, since the group is the whole list.
TEST_F(GroupingTest, FullListOfSameApplication) {
  std::vector<Row> rows;
  for (int i = 0; i < MAX_TASKS; i++) rows.push_back({i + 1, "C:\\App.exe", 0});
  Fill(TaskList, rows);
  selection = MAX_TASKS - 1;
  int newIndex = -1;
  EXPECT_EQ(ToggleGrouping(1, &newIndex), MAX_TASKS);
  EXPECT_EQ(newIndex, MAX_TASKS - 1);
  newIndex = -1;
  EXPECT_EQ(ToggleGrouping(0, &newIndex), MAX_TASKS);
  EXPECT_EQ(newIndex, MAX_TASKS - 1);
}

TEST_F(GroupingTest, RestoreBringsBackTheSavedListAndFindsTheSelection) {
  Fill(TaskList, kMixed);
  Remember();
  selection = 2;  // window 3, Edit.exe
  int newIndex = -1;
  ASSERT_EQ(ToggleGrouping(1, &newIndex), 3);
  ASSERT_EQ(newIndex, 1);

  struct Case {
    int selection;  // in the narrowed list
    int newIndex;   // in the restored list
  };
  const Case cases[] = {{0, 0}, {1, 2}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    // Narrow again from the same place before each restore.
    Fill(TaskList, kMixed);
    // Each case leaves its own selection behind. After the second it is 1, which in the full list
    // is window 2, of the other application.
    selection = 2;
    ToggleGrouping(1, &newIndex);
    selection = c.selection;
    newIndex = -5;
    EXPECT_EQ(ToggleGrouping(0, &newIndex), (int)kMixed.size());
    EXPECT_EQ(newIndex, c.newIndex);
    EXPECT_EQ(FirstDifference(TaskList, original), -1);
    EXPECT_EQ(FirstDifference(SavedList, original), -1);  // restoring leaves it
  }
}

// The selection is found by both handles; a record that shares only the
// window, on either side, is not it.
TEST_F(GroupingTest, RestoreMatchesWindowAndActivationWindowTogether) {
  // The selected record is 9 with 9, at index 2. Matching by window alone would give 1 from the
  // front or 4 from the back; matching by activation window alone would give 3 from the back.
  Fill(SavedList, {{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}, {5, "", 0}});
  SavedList[1].window = FakeWindow(9);
  SavedList[1].activationWindow = FakeWindow(8);
  SavedList[2].window = FakeWindow(9);
  SavedList[2].activationWindow = FakeWindow(9);
  SavedList[3].window = FakeWindow(8);
  SavedList[3].activationWindow = FakeWindow(9);
  SavedList[4].window = FakeWindow(9);
  SavedList[4].activationWindow = FakeWindow(7);
  Fill(TaskList, {{9, "", 0}});
  selection = 0;
  int newIndex = -1;
  EXPECT_EQ(ToggleGrouping(0, &newIndex), 5);
  EXPECT_EQ(newIndex, 2);

  // No record matches: the caller's value stays.
  Fill(TaskList, {{42, "", 0}});
  newIndex = 3;
  EXPECT_EQ(ToggleGrouping(0, &newIndex), 5);
  EXPECT_EQ(newIndex, 3);
}

TEST_F(GroupingTest, MarksSetBeforeNarrowingSurviveThoseSetInsideDoNot) {
  Fill(TaskList, kMixed);
  Remember();
  selection = 1;  // View.exe: windows 2 and 7
  int newIndex = -1;
  ASSERT_EQ(ToggleGrouping(1, &newIndex), 2);
  EXPECT_EQ(TaskList[0].mark, MARK_CLOSE);  // came along with its entry
  TaskList[0].mark = MARK_NONE;
  TaskList[1].mark = MARK_MAXIMIZE;
  // Row 1 of the narrowed list is window 7, at index 6 of the full list.
  selection = 1;
  ASSERT_EQ(ToggleGrouping(0, &newIndex), 7);
  EXPECT_EQ(newIndex, 6);
  for (int i = 0; i < 7; i++) EXPECT_EQ(TaskList[i].mark, kMixed[i].mark) << i;
}

// The third record keeps its window but lacks the activation window, and that already ends the
// list: window 4 behind it has the same path and is still not gathered.
TEST_F(GroupingTest, ListEndsAtFirstRecordWithoutEitherWindow) {
  Fill(TaskList, {{1, "a", 0}, {2, "a", 0}, {3, "a", 0}, {4, "a", 0}});
  TaskList[2].activationWindow = 0;
  selection = 0;
  int newIndex = -1;
  EXPECT_EQ(ToggleGrouping(1, &newIndex), 2);
  EXPECT_EQ(Windows(), Ids({1, 2}));
  selection = 0;
  EXPECT_EQ(ToggleGrouping(0, &newIndex), 2);  // the saved list ends at the same place
}

// Selection 0 lies inside the table but names a free record. The list is saved all the same,
// replacing the older saved row, while the caller's index stays.
TEST_F(GroupingTest, NarrowingEmptyListSavesTheEmptyList) {
  Fill(SavedList, {{1, "x", 2}});
  selection = 0;
  int newIndex = 4;
  EXPECT_EQ(ToggleGrouping(1, &newIndex), 0);
  EXPECT_EQ(newIndex, 4);
  EXPECT_EQ(TaskList[0].window, (HWND)0);
  EXPECT_EQ(SavedList[0].window, (HWND)0);
  EXPECT_EQ(SavedList[0].mark, 0);
}

// A selection outside the table names no record: narrowing changes nothing,
// restoring still brings the full list back.
TEST_F(GroupingTest, SelectionOutsideTheTable) {
  for (int bad : {-1, MAX_TASKS, 1 << 30}) {
    SCOPED_TRACE(bad);
    Fill(TaskList, kMixed);
    // Stands for a list saved earlier: the refused narrowing must leave it alone, as the restore
    // below brings back these two rows.
    Fill(SavedList, {{1, "x", 2}, {2, "y", 0}});
    Remember();
    selection = bad;
    int newIndex = 5;
    EXPECT_EQ(ToggleGrouping(1, &newIndex), 0);
    EXPECT_EQ(newIndex, 5);
    EXPECT_EQ(FirstDifference(TaskList, original), -1);
    EXPECT_EQ(SavedList[0].window, FakeWindow(1));

    EXPECT_EQ(ToggleGrouping(0, &newIndex), 2);
    EXPECT_EQ(newIndex, 5);
    EXPECT_EQ(Windows(), Ids({1, 2}));
  }
}

}  // namespace
