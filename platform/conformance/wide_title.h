// The title outside the ANSI code page that the title cases and their helper
// program (conformance_helper.exe wide) agree on: Greek "Κόκκινο" (letters
// that code page 1252 has no best-fit replacement for), the euro sign (0x80
// in code page 1252), e acute (0xE9) and U+1F600 as a surrogate pair; 14
// UTF-16 units. Needs no more than the window system's WCHAR.
#pragma once

#define WIDE_TITLE_UNITS 14
#define WIDE_TITLE_CLASS "NuvConformanceHelperW"

static const WCHAR kWideTitle[WIDE_TITLE_UNITS + 1] = {
    0x039A, 0x03CC, 0x03BA, 0x03BA, 0x03B9, 0x03BD, 0x03BF, ' ',
    0x20AC, ' ',    0x00E9, ' ',    0xD83D, 0xDE00, 0};

// The same through code page 1252: '?' for each unit it lacks.
static const char kWideTitleAnsi[] = "??????? \x80 \xE9 ??";
