// Narrowing the task list to the rows whose title or executable file name
// holds a typed text, compared without regard to case as the system
// compares text.
#include "host/host.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

int filterActive;

// The list as it stood when the filter began, and for each filtered row the
// kept row it is.
static TaskEntry FilterBase[MAX_TASKS];
static int filterRows[MAX_TASKS];

// A title of at most this many UTF-16 units is compared; longer ones by
// their start.
#define FILTER_TITLE_CHARS 1024

// The lower-case forms of the fallback: the text as the system lowers it
// for the user's language (CharLowerBuffW), then a plain search.
#define LOWERED_CHARS (FILTER_TITLE_CHARS + MAX_PATH)

static int LoweredContains(const WCHAR* text, int length, const WCHAR* part, int partLength) {
  static WCHAR loweredText[LOWERED_CHARS];
  static WCHAR loweredPart[MAX_SEARCH + 1];
  if (length > LOWERED_CHARS) length = LOWERED_CHARS;
  if (partLength > MAX_SEARCH) partLength = MAX_SEARCH;
  for (int i = 0; i < length; i++) loweredText[i] = text[i];
  for (int i = 0; i < partLength; i++) loweredPart[i] = part[i];
  CharLowerBuffW(loweredText, (DWORD)length);
  CharLowerBuffW(loweredPart, (DWORD)partLength);
  for (int start = 0; start + partLength <= length; start++) {
    int i = 0;
    while (i < partLength && loweredText[start + i] == loweredPart[i]) i++;
    if (i == partLength) return 1;
  }
  return 0;
}

int TextContains(const WCHAR* text, int length, const WCHAR* part, int partLength) {
  if (partLength <= 0) return 1;
  if (length <= 0) return 0;
  if (kernelFindNLSStringEx) {
    int found = 0;
    SetLastError(ERROR_SUCCESS);
    // The user's locale (a null name); -1 is not found, or a failure, which
    // the fallback then decides.
    int at = kernelFindNLSStringEx(0, FIND_FROMSTART | LINGUISTIC_IGNORECASE, text, length, part,
                                   partLength, &found, 0, 0, 0);
    if (at >= 0) return 1;
    if (GetLastError() == ERROR_SUCCESS) return 0;
  }
  return LoweredContains(text, length, part, partLength);
}

// The executable's file name, without its folder, in UTF-16.
static int ExecutableName(const char* path, WCHAR* name) {
  int start = 0;
  for (int i = 0; i < MAX_PATH && path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  int length = 0;
  while (start + length < MAX_PATH && path[start + length]) length++;
  if (!length) return 0;
  int converted = MultiByteToWideChar(CP_ACP, 0, path + start, length, name, MAX_PATH);
  return converted > 0 ? converted : 0;
}

static int EntryMatches(const TaskEntry* entry, const WCHAR* text, int length) {
  static WCHAR title[FILTER_TITLE_CHARS];
  int titleLength = ReadWindowTitle(entry->window, title, FILTER_TITLE_CHARS);
  if (titleLength > 0 && TextContains(title, titleLength, text, length)) return 1;
  static WCHAR name[MAX_PATH];
  int nameLength = ExecutableName(entry->modulePath, name);
  return nameLength > 0 && TextContains(name, nameLength, text, length);
}

static int IsListed(const TaskEntry* entry) { return entry->window && entry->activationWindow; }

void BeginFilter(void) {
  for (int i = 0; i < MAX_TASKS; i++) {
    FilterBase[i] = TaskList[i];
    filterRows[i] = i;
  }
  filterActive = 1;
}

// The marks made on the filtered rows go back to the kept rows they are.
static void KeepMarks(void) {
  for (int i = 0; i < MAX_TASKS && IsListed(&TaskList[i]); i++) {
    int base = filterRows[i];
    if (base >= 0 && base < MAX_TASKS) FilterBase[base].mark = TaskList[i].mark;
  }
}

int FilterTasks(const WCHAR* text, int length) {
  if (!filterActive) return CountTasks();
  KeepMarks();
  const TaskEntry none = {};
  int count = 0;
  for (int i = 0; i < MAX_TASKS && IsListed(&FilterBase[i]); i++) {
    if (!EntryMatches(&FilterBase[i], text, length)) continue;
    TaskList[count] = FilterBase[i];
    filterRows[count] = i;
    count++;
  }
  // Only the run up to the first free entry counts; the rest is cleared
  // as far as the last filter could have left rows.
  for (int i = count; i < MAX_TASKS && TaskList[i].window; i++) {
    TaskList[i] = none;
    filterRows[i] = -1;
  }
  if (count < MAX_TASKS) filterRows[count] = -1;
  return count;
}

int EndFilter(void) {
  if (!filterActive) return CountTasks();
  KeepMarks();
  for (int i = 0; i < MAX_TASKS; i++) TaskList[i] = FilterBase[i];
  filterActive = 0;
  return CountTasks();
}

int FilterBaseRow(int row) {
  if (!filterActive || row < 0 || row >= MAX_TASKS || !IsListed(&TaskList[row])) return -1;
  return filterRows[row];
}
