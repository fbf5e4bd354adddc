# Run as a script: writes OUT, the package's copyright file, from HEAD (the
# program's own part) and a paragraph for each library the package carries,
# with the licence text as the library itself ships it in NODE_MODULES.
set(libraries
  "ace-builds|share/zarnik/scripts/ace/*|BSD-3-Clause"
  "js-beautify|share/zarnik/scripts/lib/beautify*.js|MIT"
  "emmet-core|share/zarnik/scripts/lib/emmet.js|MIT"
  "@tabler/icons|share/zarnik/icons/*|MIT")

file(READ ${HEAD} text)
foreach(library IN LISTS libraries)
  string(REPLACE "|" ";" fields "${library}")
  list(GET fields 0 name)
  list(GET fields 1 files)
  list(GET fields 2 licence)
  file(READ ${NODE_MODULES}/${name}/LICENSE body)
  string(REGEX MATCH "Copyright (\\(c\\) )?[^\n]*" holders "${body}")
  if(holders STREQUAL "")
    message(FATAL_ERROR "${name}: no copyright line in its LICENSE")
  endif()
  string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" holders "${holders}")
  # Each line of the text starts with a blank, an empty one is written " .".
  string(REPLACE "\r" "" body "${body}")
  string(REGEX REPLACE "[ \t]+\n" "\n" body "${body}")
  string(STRIP "${body}" body)
  string(REPLACE "\n" "\n " body " ${body}")
  string(REPLACE "\n \n" "\n .\n" body "${body}")
  string(REPLACE "\n \n" "\n .\n" body "${body}")
  string(APPEND text "\nFiles: ${files}\nCopyright: ${holders}\nLicense: ${licence}\n${body}\n")
endforeach()
file(WRITE ${OUT} "${text}")
