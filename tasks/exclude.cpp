// Programs whose windows are never listed: List.Exclude names executables
// by file name, separated by ';'.
#include "settings/settings.h"
#include "tasks/tasks.h"

static char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

static int IsSpace(char c) { return c == ' ' || c == '\t'; }

// Whether the name of length count equals one entry of the list: entries are
// compared without the spaces around them and without regard to the case of
// the letters A to Z; an empty entry names nothing.
static int ListNames(const char* list, const char* name, int count) {
  int i = 0;
  while (i < SETTING_TEXT_SIZE && list[i]) {
    int start = i;
    while (i < SETTING_TEXT_SIZE && list[i] && list[i] != ';') i++;
    int end = i;
    if (i < SETTING_TEXT_SIZE && list[i] == ';') i++;
    while (start < end && IsSpace(list[start])) start++;
    while (end > start && IsSpace(list[end - 1])) end--;
    if (end == start || end - start != count) continue;
    int same = 1;
    for (int k = 0; k < count && same; k++)
      same = UpperLetter(list[start + k]) == UpperLetter(name[k]);
    if (same) return 1;
  }
  return 0;
}

int IsExcludedPath(const char* path) {
  if (!Settings.List.Exclude[0] || !path || !path[0]) return 0;
  int start = 0;
  int length = 0;
  for (; length < MAX_PATH && path[length]; length++) {
    if (path[length] == '\\' || path[length] == '/') start = length + 1;
  }
  if (length >= MAX_PATH || start == length) return 0;
  return ListNames(Settings.List.Exclude, path + start, length - start);
}
