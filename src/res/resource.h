// Resource identifiers shared by the resource script and the code.
#pragma once
#define IDD_CORVANE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATIC_TODO (-1)
