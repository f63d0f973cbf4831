// What the titles Wine test and its helper program agree on.
#pragma once

#define TITLES_HELPER_CLASS "NuvTitlesHelper"
// The helper window's title, Greek "Κόκκινο", outside code page 1252.
static const WCHAR kTitlesHelperTitle[] = {0x039A, 0x03CC, 0x03BA, 0x03BA,
                                           0x03B9, 0x03BD, 0x03BF, 0};
