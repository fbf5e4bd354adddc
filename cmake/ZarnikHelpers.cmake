# One place for warnings, sanitizers and the test environment.

# Under the sanitizers a finding fails the test that made it. The web
# engine's own page teardown mismatches new and delete and leaks inside the
# library: those two reports are off. A test that preloads a module into the
# program (tst_app_quit) puts it before the sanitizer's runtime, which is
# then allowed.
set(ZARNIK_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0:verify_asan_link_order=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")

function(zarnik_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
  if(ZARNIK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The program's own libraries also refuse implicit QString from char *: every
# text says how it is encoded. Tests and benches keep the shorthand, which
# their tables of cases use throughout.
function(zarnik_strict_strings target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# zarnik_lean_link(<target>): a test or bench program linked without the
# debug sections of the libraries it links statically. Each would otherwise
# carry its own copy, some 70 MB, and the test build outgrows small disks.
# Sanitizer builds and ZARNIK_TEST_DEBUG_INFO keep them, for reports and gdb.
function(zarnik_lean_link target)
  if(NOT ZARNIK_SANITIZE AND NOT ZARNIK_TEST_DEBUG_INFO)
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# zarnik_add_test(<source>): one Qt Test executable per tst_<unit>.cpp, named
# tst_<subsystem>_<unit>, labelled with its subsystem plus the words of a
# "// ctest-labels: a b" line in the source (for example web, slow, x11).
# A test labelled x11 runs under xvfb-run on the xcb platform instead of offscreen.
function(zarnik_add_test source)
  get_filename_component(unit ${source} NAME_WE)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(subsystem ${dir} NAME)
  string(REGEX REPLACE "^tst_" "" unit_name ${unit})
  set(name tst_${subsystem}_${unit_name})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE zarnik_test_common)
  if(TARGET zarnik_${subsystem})
    # A test builds and links only its subsystem and what that one uses.
    target_link_libraries(${name} PRIVATE zarnik_${subsystem})
  elseif(NOT subsystem STREQUAL "core")
    target_link_libraries(${name} PRIVATE zarnik_widgets)
  endif()
  zarnik_set_warnings(${name})
  zarnik_lean_link(${name})
  # Tests load the editor page and configuration placed beside the executable.
  add_dependencies(${name} zarnik_page_assets)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARNIK_OUTPUT_DIR}/tests)

  file(STRINGS ${source} label_lines REGEX "ctest-labels:")
  set(labels ${subsystem})
  if(subsystem STREQUAL "core")
    list(APPEND labels core)
  else()
    list(APPEND labels widgets)
  endif()
  foreach(line IN LISTS label_lines)
    string(REGEX REPLACE ".*ctest-labels:[ ]*" "" words "${line}")
    separate_arguments(words)
    list(APPEND labels ${words})
  endforeach()

  if("x11" IN_LIST labels)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(platform offscreen)
  endif()
  set(timeout 120)
  if("slow" IN_LIST labels)
    set(timeout 600)
  endif()
  if(ZARNIK_SANITIZE)
    math(EXPR timeout "${timeout} * 3") # instrumented code runs a few times slower
  endif()
  set(environment "QT_QPA_PLATFORM=${platform};ZARNIK_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;ZARNIK_APP_DIR=${ZARNIK_OUTPUT_DIR}")
  if(ZARNIK_SANITIZE)
    list(APPEND environment ${ZARNIK_SANITIZER_ENVIRONMENT})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${timeout}
    ENVIRONMENT "${environment}")
  if("web" IN_LIST labels OR "x11" IN_LIST labels)
    # Web tests each start a browser engine; two at a time is what two cores carry.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK web_engine_${subsystem})
  endif()
endfunction()
