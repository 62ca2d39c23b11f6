# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# The linker: lld where the compiler can use it (Debian's lld package; setup
# installs it). It links the hundred-odd test programs several times faster
# than the default linker; ORVEX_LINKER=default keeps the compiler's own.
set(ORVEX_LINKER "lld" CACHE STRING "Linker the compiler runs (-fuse-ld=<name>), or default")
if(NOT ORVEX_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${ORVEX_LINKER}" ORVEX_HAS_LINKER_${ORVEX_LINKER})
  if(ORVEX_HAS_LINKER_${ORVEX_LINKER})
    add_link_options("-fuse-ld=${ORVEX_LINKER}")
  else()
    message(STATUS "Linker ${ORVEX_LINKER} not usable; the compiler's default linker links")
  endif()
endif()

option(ORVEX_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fvisibility=default)
# The test and release presets build without a warning with g++ 12, and
# keep so: there a warning stops the build (-DORVEX_WARNINGS_AS_ERRORS=OFF
# lets a build go on past one).
option(ORVEX_WARNINGS_AS_ERRORS "Compiler warnings stop the build" OFF)
if(ORVEX_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# With the sanitizers' checks inlined at -O1, GCC's flow analysis loses track
# of values that libstdc++'s std::function moves inside <regex>, and of the
# temporaries of calls through member-function pointers, and reports them as
# maybe uninitialised where every path sets them. The test programs that use
# either turn that one warning off in the test preset; the release preset
# (-O2, no sanitizers) keeps it for them too.
function(orvex_no_sanitizer_flow_warnings)
  if(ORVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endforeach()
  endif()
endfunction()

# The tsan preset: the thread sanitizer, which cannot be combined with the
# address sanitizer.
option(ORVEX_TSAN "Build with the thread sanitizer" OFF)
if(ORVEX_TSAN)
  if(ORVEX_SANITIZE)
    message(FATAL_ERROR "ORVEX_TSAN and ORVEX_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz preset: every library gets coverage instrumentation and the
# sanitizers; only the harnesses under fuzz/ link the fuzzing engine.
option(ORVEX_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)
if(ORVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVEX_FUZZ needs clang (use the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
