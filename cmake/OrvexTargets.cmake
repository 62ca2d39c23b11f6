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
endfunction()

# orvex_add_test_folders(LINKS <libs>... [SKIP <folders>...])
# Every sub-folder of Tests/ becomes one GoogleTest executable named
# <Folder>Tests (prefixed with the component name), registered with CTest.
# Each is built after the Quarvel runtime when that target exists. Folders
# named in SKIP hold shared test code that the caller builds itself.
function(orvex_add_test_folders)
  cmake_parse_arguments(ARG "" "PREFIX" "LINKS;SKIP" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child ${children})
    get_filename_component(folder "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND NOT folder IN_LIST ARG_SKIP)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${child}/*.cpp")
      if(sources)
        set(target "${ARG_PREFIX}${folder}Tests")
        add_executable(${target} ${sources})
        target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
        target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
        set_target_properties(${target} PROPERTIES
          RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
          BUILD_RPATH "${ORVEX_LAYOUT_BIN_DIR}")
        gtest_discover_tests(${target}
          WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
          DISCOVERY_TIMEOUT 60
          NO_PRETTY_VALUES
          PROPERTIES TIMEOUT 120)
        # The runtime is loaded at run time, so CMake cannot see that tests need it built.
        if(TARGET QuarvelRuntime)
          add_dependencies(${target} QuarvelRuntime)
        endif()
      endif()
    endif()
  endforeach()
endfunction()
