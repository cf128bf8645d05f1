// Paths and arguments between the tools' UTF-8 and Windows' UTF-16.
#pragma once

#include <string>

// The UTF-8 form of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* text);

// The UTF-16 form of a UTF-8 text; false when the bytes are not UTF-8.
bool wideFromUtf8(const std::string& text, std::wstring& wide);

// Tells the interrupt handler of a console event (CTRL_C_EVENT,
// CTRL_BREAK_EVENT) as the system would, for the tests; true when it was
// taken as an interrupt.
bool deliverConsoleEvent(unsigned long event);
