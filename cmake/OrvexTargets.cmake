# Helpers that keep the per-component CMake files short.

# orvex_add_library(NAME <target> [LINKS <libs>...])
# A shared SDK library whose sources are every .cpp under Source/ and whose
# public headers live under Include/.
function(orvex_add_library)
  cmake_parse_arguments(ARG "" "NAME" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/Source/*.cpp")
  add_library(${ARG_NAME} SHARED ${sources})
  target_include_directories(${ARG_NAME}
    PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Include"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/Source")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS})
  set_target_properties(${ARG_NAME} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${ORVEX_LAYOUT_BIN_DIR}"
    BUILD_RPATH "\$ORIGIN"
    INSTALL_RPATH "\$ORIGIN")
  orvex_bind_own_functions(${ARG_NAME})
endfunction()

# orvex_bind_own_functions(<target>)
# A shared library or module whose references to its own functions are
# bound when it is linked. Nothing in the process replaces an SDK library's
# or the plug-in's functions, so the loader need not look each one up by
# name across every loaded object: the vtables' entries and the calls to
# the library's own functions become relative relocations (the plug-in's
# load made 18,208 symbol look-ups, 9,034 with this). Data stays
# interposable, so a variable the host's executable copies is still one.
function(orvex_bind_own_functions target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# orvex_add_test_folders(LINKS <libs>... [SKIP <folders>...] [NESTED <folders>...]
#                        [SHARDS <folder> <count>...] [PROCESS_PER_TEST <folders>...]
#                        [COSTS <folder> <seconds>...])
# Every sub-folder of Tests/ becomes one GoogleTest executable named
# <Folder>Tests (prefixed with the component name), registered with CTest
# with the executable's name as its label (ctest -L picks whole suites).
# Each is built after the Quarvel runtime when that target exists. Folders
# named in SKIP hold shared test code that the caller builds itself. A
# NESTED folder holds topics: its own sources (not those of its sub-folders)
# are its program, and each of its sub-folders is a program of its own,
# named by the sub-folder alone (Shell/View: <prefix>ViewTests) and taken
# by SKIP, SHARDS, PROCESS_PER_TEST and COSTS by that name. Every program
# sees Tests/ and its own folder as include roots.
#
# A program runs all its tests in one process, one CTest test of the
# program's name: what its tests need and the program sets up once (a
# loaded plug-in, the effect programs compiled to native code) is made once
# instead of once a test, and the start of a process a test (about half a
# second of CPU under the sanitizers) is saved. A SHARDS folder's program
# is <count> CTest tests named <program>:<index>, each running every
# <count>-th of its tests in one process (GoogleTest's sharding), so that a
# long program runs side by side with itself. The tests of a
# PROCESS_PER_TEST folder need a fresh process each (they load a module and
# check what loading it changes): each is a CTest test of its own. Run one
# test of a program with the program and --gtest_filter.
#
# COSTS gives CTest the seconds a folder's program takes under the
# sanitizers (a PROCESS_PER_TEST folder: each test), as measured by
# scripts/time-tests.sh: CTest starts the costliest first, so that the long
# ones run beside the many short ones instead of trailing at the end (a new
# build folder has no cost data of earlier runs).
function(orvex_add_test_folders)
  cmake_parse_arguments(ARG "" "PREFIX" "LINKS;SKIP;NESTED;SHARDS;PROCESS_PER_TEST;COSTS" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child ${children})
    get_filename_component(folder "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND NOT folder IN_LIST ARG_SKIP)
      if(folder IN_LIST ARG_NESTED)
        file(GLOB sources CONFIGURE_DEPENDS "${child}/*.cpp")
        _orvex_add_test_program("${folder}" "${child}" "${sources}")
        file(GLOB topics LIST_DIRECTORIES true "${child}/*")
        foreach(topicChild ${topics})
          get_filename_component(topic "${topicChild}" NAME)
          if(IS_DIRECTORY "${topicChild}" AND NOT topic IN_LIST ARG_SKIP)
            file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${topicChild}/*.cpp")
            _orvex_add_test_program("${topic}" "${topicChild}" "${sources}")
          endif()
        endforeach()
      else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${child}/*.cpp")
        _orvex_add_test_program("${folder}" "${child}" "${sources}")
      endif()
    endif()
  endforeach()
endfunction()

# One program of orvex_add_test_folders (whose arguments it reads): the
# sources of `folder`, found in `child`.
function(_orvex_add_test_program folder child sources)
  # The thread sanitizer runs code several times slower.
  set(timeout 120)
  set(programTimeout 900)
  if(ORVEX_TSAN)
    set(timeout 900)
    set(programTimeout 3600)
  endif()
  if(sources)
    set(target "${ARG_PREFIX}${folder}Tests")
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
      BUILD_RPATH "${ORVEX_LAYOUT_BIN_DIR}")
    # Tests never write native code into the user's cache folder.
    set(properties ENVIRONMENT "QUARVEL_CODE_CACHE=off")
    set(cost "")
    list(FIND ARG_COSTS "${folder}" at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET ARG_COSTS ${at} cost)
    endif()
    set(shards 1)
    list(FIND ARG_SHARDS "${folder}" at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET ARG_SHARDS ${at} shards)
    elseif(folder IN_LIST ARG_PROCESS_PER_TEST)
      set(shards 0)
    endif()
    # A shard costs its share of the program.
    if(shards GREATER 1 AND NOT cost STREQUAL "")
      math(EXPR cost "${cost} / ${shards}")
    endif()
    if(NOT cost STREQUAL "")
      list(APPEND properties COST ${cost})
    endif()
    if(shards EQUAL 1)
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
      set_tests_properties(${target} PROPERTIES TIMEOUT ${programTimeout} LABELS ${target} ${properties})
    elseif(shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        add_test(NAME ${target}:${index} COMMAND ${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        set_tests_properties(${target}:${index} PROPERTIES TIMEOUT ${programTimeout} LABELS ${target} ${properties})
        set_property(TEST ${target}:${index} APPEND PROPERTY ENVIRONMENT
                     "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      endforeach()
    else()
      gtest_discover_tests(${target}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        DISCOVERY_TIMEOUT ${timeout}
        NO_PRETTY_VALUES
        PROPERTIES TIMEOUT ${timeout} LABELS ${target} ${properties})
    endif()
    # The runtime is loaded at run time, so CMake cannot see that tests need it built.
    if(TARGET QuarvelRuntime)
      add_dependencies(${target} QuarvelRuntime)
    endif()
  endif()
endfunction()
