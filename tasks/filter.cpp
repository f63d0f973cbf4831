// Narrowing the task list to the rows whose title or executable file name
// holds a typed text, without regard to case: both in lower case as the
// system maps text for the user's language.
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
// Each window's text to search: its title, a unit separator (which no typed
// text holds), and its executable's file name, all in lower case with the
// casing of the user's language. Made once when the list that stays open
// opens, so that a typed character maps only itself; back to back in one
// pool, found by window through a hash table.
#define TEXT_POOL_CHARS 262144
#define SLOT_HASH_SIZE 8192  // a power of two above MAX_TASKS
#define TEXT_SEPARATOR 0x1F
#define SLOT_CHARS (FILTER_TITLE_CHARS + 1 + MAX_PATH)

struct TextSlot {
  HWND window;
  int start, length;
};

static WCHAR textPool[TEXT_POOL_CHARS];
static int poolUsed;
static TextSlot slots[MAX_TASKS];
static int slotCount;
static int slotHash[SLOT_HASH_SIZE];  // slot index + 1, 0 for none

static unsigned HashOf(HWND window) {
  return (unsigned)(((UINT_PTR)window >> 2) * 2654435761u) & (SLOT_HASH_SIZE - 1);
}

static const TextSlot* FindSlot(HWND window) {
  for (unsigned h = HashOf(window), n = 0; n < SLOT_HASH_SIZE; h = (h + 1) & (SLOT_HASH_SIZE - 1), n++) {
    int index = slotHash[h] - 1;
    if (index < 0) return 0;
    if (slots[index].window == window) return &slots[index];
  }
  return 0;
}

// To lower case in place: LCMapStringEx with the casing of the user's
// language where the system has it, else CharLowerBuffW. Both map one unit
// to one unit; a mapping of another length is not taken.
static void LowerText(WCHAR* text, int length) {
  if (length <= 0) return;
  if (kernelLCMapStringEx && length <= SLOT_CHARS) {
    static WCHAR lowered[SLOT_CHARS];
    if (kernelLCMapStringEx(0, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, text, length, lowered,
                            SLOT_CHARS, 0, 0, 0) == length) {
      for (int i = 0; i < length; i++) text[i] = lowered[i];
      return;
    }
  }
  CharLowerBuffW(text, (DWORD)length);
}

// The executable's file name, without its folder, in UTF-16; at most size units.
static int ExecutableName(const char* path, WCHAR* name, int size) {
  int start = 0;
  for (int i = 0; i < MAX_PATH && path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  int length = 0;
  while (start + length < MAX_PATH && path[start + length]) length++;
  if (!length || size <= 0) return 0;
  int converted = MultiByteToWideChar(CP_ACP, 0, path + start, length, name, size);
  return converted > 0 ? converted : 0;
}

// The entry's text to search, lowered, into text (SLOT_CHARS units).
static int MakeEntryText(const TaskEntry* entry, WCHAR* text) {
  int length = ReadWindowTitle(entry->window, text, FILTER_TITLE_CHARS);
  if (length < 0) length = 0;
  if (length > FILTER_TITLE_CHARS - 1) length = FILTER_TITLE_CHARS - 1;
  text[length++] = TEXT_SEPARATOR;
  length += ExecutableName(entry->modulePath, text + length, SLOT_CHARS - length);
  LowerText(text, length);
  return length;
}

static void AddSlot(const TaskEntry* entry) {
  if (slotCount >= MAX_TASKS || FindSlot(entry->window)) return;
  if (poolUsed + SLOT_CHARS > TEXT_POOL_CHARS) return;  // searched as it is, when typed
  TextSlot* slot = &slots[slotCount];
  slot->window = entry->window;
  slot->start = poolUsed;
  slot->length = MakeEntryText(entry, textPool + poolUsed);
  poolUsed += slot->length;
  unsigned h = HashOf(entry->window);
  while (slotHash[h]) h = (h + 1) & (SLOT_HASH_SIZE - 1);
  slotHash[h] = ++slotCount;
}

static int IsListed(const TaskEntry* entry) { return entry->window && entry->activationWindow; }

void PrepareFilterTexts(int withSaved) {
  for (int i = 0; i < SLOT_HASH_SIZE; i++) slotHash[i] = 0;
  slotCount = 0;
  poolUsed = 0;
  for (int i = 0; i < MAX_TASKS && IsListed(&TaskList[i]); i++) AddSlot(&TaskList[i]);
  for (int i = 0; withSaved && i < MAX_TASKS && IsListed(&SavedList[i]); i++)
    AddSlot(&SavedList[i]);
}

int TextContains(const WCHAR* text, int length, const WCHAR* part, int partLength) {
  if (partLength <= 0) return 1;
  for (int start = 0; start + partLength <= length; start++) {
    int i = 0;
    while (i < partLength && text[start + i] == part[i]) i++;
    if (i == partLength) return 1;
  }
  return 0;
}

// part is lowered already.
static int EntryMatches(const TaskEntry* entry, const WCHAR* part, int partLength) {
  const TextSlot* slot = FindSlot(entry->window);
  if (slot) return TextContains(textPool + slot->start, slot->length, part, partLength);
  static WCHAR text[SLOT_CHARS];
  return TextContains(text, MakeEntryText(entry, text), part, partLength);
}

// The rows of the list up to its end, and the free entry that ends it:
// nothing past it is read.
static int baseCount;

void BeginFilter(void) {
  baseCount = 0;
  while (baseCount < MAX_TASKS && IsListed(&TaskList[baseCount])) {
    FilterBase[baseCount] = TaskList[baseCount];
    filterRows[baseCount] = baseCount;
    baseCount++;
  }
  if (baseCount < MAX_TASKS) {
    const TaskEntry none = {};
    FilterBase[baseCount] = none;
    filterRows[baseCount] = -1;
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
  static WCHAR part[MAX_SEARCH];
  if (length > MAX_SEARCH) length = MAX_SEARCH;
  for (int i = 0; i < length; i++) part[i] = text[i];
  LowerText(part, length);
  const TaskEntry none = {};
  int count = 0;
  for (int i = 0; i < MAX_TASKS && IsListed(&FilterBase[i]); i++) {
    if (!EntryMatches(&FilterBase[i], part, length)) continue;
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
  // The filtered rows never lie past the kept ones.
  for (int i = 0; i < baseCount; i++) TaskList[i] = FilterBase[i];
  if (baseCount < MAX_TASKS) {
    const TaskEntry none = {};
    TaskList[baseCount] = none;
  }
  filterActive = 0;
  return CountTasks();
}

int FilterBaseRow(int row) {
  if (!filterActive || row < 0 || row >= MAX_TASKS || !IsListed(&TaskList[row])) return -1;
  return filterRows[row];
}
