// Reading window titles for the task list and the painted rows.
#include "tasks/tasks.h"

int ReadWindowTitle(HWND window, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = 0;
  int length = GetWindowTextA(window, buffer, size);
  if (length < 0) length = 0;
  if (length >= size) length = size - 1;
  buffer[length] = 0;
  return length;
}

int WindowTitleLength(HWND window) { return GetWindowTextLengthA(window); }
