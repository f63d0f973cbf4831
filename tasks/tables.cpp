// The four static tables of the task list; zero from the module's load.
#include "tasks/tasks.h"

TaskEntry TaskList[MAX_TASKS];
HWND RootTable[MAX_TASKS];
TaskEntry GroupList[MAX_TASKS];
TaskEntry SavedList[MAX_TASKS];
