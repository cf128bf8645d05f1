# Writes OUTPUT, a C++ file defining PAGE_STYLE and PAGE_SCRIPT from the
# page's own CSS and JavaScript files, so that the program carries them.
file(READ "${STYLE}" style)
file(READ "${SCRIPT}" script)
foreach(text IN ITEMS "${style}" "${script}")
  string(FIND "${text}" ")orvane_page\"" clash)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" closes_script)
  string(FIND "${lower}" "</style" closes_style)
  if(NOT clash EQUAL -1 OR NOT closes_script EQUAL -1 OR NOT closes_style EQUAL -1)
    message(FATAL_ERROR "the page's style or script holds text that would end it early")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "// Generated from view/page.css and view/page.js by view/embed.cmake.\n#include \"view/page.h\"\n\nnamespace view {\nconst char* const PAGE_STYLE = R\"orvane_page(${style})orvane_page\";\nconst char* const PAGE_SCRIPT = R\"orvane_page(${script})orvane_page\";\n}  // namespace view\n")
