# Run as a script: copies the page and its npm libraries into PAGE_OUT and
# the icons named in ICONS (separated by "|") into ICON_OUT.
if(NOT EXISTS ${PAGE_SRC}/node_modules/ace-builds/src-noconflict/ace.js
   OR NOT EXISTS ${PAGE_SRC}/node_modules/@tabler/icons/icons/outline)
  message(STATUS "node_modules missing: running npm ci in ${PAGE_SRC}")
  execute_process(COMMAND npm ci --no-audit --no-fund WORKING_DIRECTORY ${PAGE_SRC} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc}); run tools/install-deps")
  endif()
endif()

set(NM ${PAGE_SRC}/node_modules)
file(REMOVE_RECURSE ${PAGE_OUT})
file(MAKE_DIRECTORY ${PAGE_OUT}/ace ${PAGE_OUT}/lib)

file(GLOB page_files ${PAGE_SRC}/*.html ${PAGE_SRC}/*.js ${PAGE_SRC}/*.css)
file(COPY ${page_files} DESTINATION ${PAGE_OUT})
file(COPY ${NM}/ace-builds/src-noconflict/ DESTINATION ${PAGE_OUT}/ace)
file(COPY ${NM}/js-beautify/js/lib/beautify.js ${NM}/js-beautify/js/lib/beautify-css.js
          ${NM}/js-beautify/js/lib/beautify-html.js DESTINATION ${PAGE_OUT}/lib)
file(COPY ${NM}/emmet-core/emmet.js DESTINATION ${PAGE_OUT}/lib)

# Older mode names the language table still uses: the same modules under their
# former ids ("bro" is now "zeek", "perl6" is now "raku").
function(alias_mode old new)
  file(READ ${NM}/ace-builds/src-noconflict/mode-${new}.js body)
  string(REPLACE "\"ace/mode/${new}\"" "\"ace/mode/${old}\"" body "${body}")
  file(WRITE ${PAGE_OUT}/ace/mode-${old}.js "${body}")
endfunction()
alias_mode(bro zeek)
alias_mode(perl6 raku)

# The command pictures, with the set's licence beside them.
file(REMOVE_RECURSE ${ICON_OUT})
file(MAKE_DIRECTORY ${ICON_OUT})
string(REPLACE "|" ";" icons "${ICONS}")
foreach(icon IN LISTS icons)
  set(svg ${NM}/@tabler/icons/icons/outline/${icon}.svg)
  if(NOT EXISTS ${svg})
    message(FATAL_ERROR "icon ${icon} is not in @tabler/icons")
  endif()
  file(COPY ${svg} DESTINATION ${ICON_OUT})
endforeach()
file(COPY ${NM}/@tabler/icons/LICENSE DESTINATION ${ICON_OUT})
