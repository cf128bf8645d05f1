/*
 * Converts text between UTF-8 and UTF-16, calling the Windows function twice each way: once to
 * measure, once to fill a string of that size.
 */
#include "platform/win32_text.h"

#include <windows.h>

std::string utf8FromWide(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the NUL: 1 is empty text, 0 a failure.
  if (size <= 1) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

bool wideFromUtf8(const std::string& text, std::wstring& wide) {
  wide.clear();
  // MultiByteToWideChar fails on a length of 0, though empty text is valid.
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size);
  return true;
}
