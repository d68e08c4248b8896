# One static library per source folder: every .cpp directly in the folder belongs to it.
# Sub-folders are libraries of their own. The folder itself is a PRIVATE include directory,
# so a "_local.h" is seen only by its own library; dependents see the public headers through
# a folder of links in the build tree. tools/check/check_layers reads the DEPS given here as the
# allowed include edges.
function(qv_library _name)
  cmake_parse_arguments(QV "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_ex IN LISTS QV_EXCLUDE)
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()

  # The public headers: everything but "_local.h", linked into <build>/include/<name>. The folder
  # is kept in step, not made anew: a link whose header has gone is removed and a new header gets
  # its link, while what the build wrote there itself (a generated header) stays, so that a
  # configure with nothing changed leaves the build nothing to do.
  set(_public ${CMAKE_BINARY_DIR}/include/${_name})
  file(MAKE_DIRECTORY ${_public})
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
  set(_links)
  foreach(_header IN LISTS _headers)
    get_filename_component(_file ${_header} NAME)
    if(NOT _file MATCHES "_local\\.h$")
      list(APPEND _links ${_file})
      set(_link ${_public}/${_file})
      if(IS_SYMLINK ${_link})
        file(READ_SYMLINK ${_link} _target)
        if(_target STREQUAL _header)
          continue()
        endif()
      endif()
      file(REMOVE ${_link})
      file(CREATE_LINK ${_header} ${_link} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB _present LIST_DIRECTORIES true ${_public}/*)
  foreach(_entry IN LISTS _present)
    get_filename_component(_file ${_entry} NAME)
    if(IS_SYMLINK ${_entry} AND NOT _file IN_LIST _links)
      file(REMOVE ${_entry})
    endif()
  endforeach()

  if(NOT _sources)
    # A folder whose code is still all in headers.
    add_library(${_name} INTERFACE)
    target_include_directories(${_name} INTERFACE ${_public})
    target_link_libraries(${_name} INTERFACE ${QV_DEPS})
    return()
  endif()
  add_library(${_name} STATIC ${_sources})
  target_compile_options(${_name} PRIVATE ${QV_FUZZ_COVERAGE})
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} INTERFACE ${_public})
  target_link_libraries(${_name} PUBLIC ${QV_DEPS})
endfunction()

# One test program per tested folder: every *_test.cpp of the folder, plus the common test
# main. REGISTER names the last start-up registration the program needs: the test main runs the
# program's ordered list (app_registration.inc) up to and including that entry. APART names
# suites that run apart from the whole program, one process per suite (the end-to-end suites,
# whose tests each run the program in a child process anyway). ONCE runs the whole program
# through once, where a second pass would cost too much (see below). COST (default 0)
# makes CTest start the program's tests before those of lower cost: programs whose tests run
# long start first, so they do not end the run alone. The timeout only stops a test that hangs:
# it holds the slowest test many times over, as on a busy machine with more jobs than cores.
# SIDE_BY_SIDE names APART suites whose tests mostly wait on the real program they start: their
# tests run in SHARDS processes at once (tools/run_shards.sh), within their one CTest entry. The
# script stops its processes a minute before the entry's timeout, which kills without a word, so
# that the output so far and the tests still running are shown. EACH names APART suites whose
# tests each take so long that each is a CTest entry of its own (<program>.<suite>.<test>): an
# entry then lasts as long as its test, and a loaded machine stretches no entry by the sum of
# its suite's tests. Their timeout is EACH_TIMEOUT (default the tests' timeout), for tests that
# alone take minutes even on an idle machine.
function(qv_tests _name)
  cmake_parse_arguments(QV "ONCE" "REGISTER;COST;SHARDS;EACH_TIMEOUT" "DEPS;APART;SIDE_BY_SIDE;EACH" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${_name} ${_sources} ${QV_TEST_MAIN})
  # White-box tests see the private headers of the folder they mirror.
  string(REPLACE "${CMAKE_SOURCE_DIR}/tests/" "${CMAKE_SOURCE_DIR}/" _mirror ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${_mirror})
  target_link_libraries(${_name} PRIVATE ${QV_DEPS} qv_test_common GTest::gtest)
  target_compile_options(${_name} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
  if(QV_REGISTER)
    target_compile_definitions(${_name} PRIVATE QV_REGISTER_UPTO=${QV_REGISTER})
  endif()
  if(QV_PCH)
    target_precompile_headers(${_name} REUSE_FROM qv_test_common)
  endif()
  if(NOT QV_COST)
    set(QV_COST 0)
  endif()
  # The software GL renderer draws on the test's own thread: its default of a rasterizer thread
  # per core only makes the tests that draw wait on each other under ctest -j on a busy machine
  # (the pictures do not depend on it).
  gtest_discover_tests(${_name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT ${QV_TEST_TIMEOUT}
    PROPERTIES LABELS case TIMEOUT ${QV_TEST_TIMEOUT} COST ${QV_COST} ENVIRONMENT LP_NUM_THREADS=0)
  # The whole program once more in one process (label "whole"), as a developer runs it: each
  # test above (label "case") has a process of its own, so a test that leaves state behind (a
  # class unregistered, a singleton set, the working directory changed) would fail a later test
  # of the same program only here. The suites named APART run in a process of their own each,
  # beside it, as the whole program does (shuffled, twice over unless ONCE): the end-to-end
  # suites, and the suites whose tests take so long that the whole program would take more than
  # a third of its timeout on a loaded machine with them. The test command runs these and leaves the single cases to developers
  # (`ctest -L case`): every test runs once, and starting a sanitized process per case would
  # cost more than the tests themselves. They start first among their program's tests: they
  # run longer than any one of them.
  #
  # The whole program runs twice over in the one process, shuffled, each pass in another
  # order: a test that leaves state behind (a hook saved over itself, a class left registered,
  # a counter not reset) fails when it runs again, and a test that relies on what an earlier
  # one left fails when it runs first. The seed is fixed (QV_TEST_SEED; the second pass takes
  # the next one), so a failure comes back with the same command. The programs marked ONCE
  # make one pass, shuffled all the same: their tests play or draw whole scenes, and a second
  # pass would add minutes to the test command. Whatever the order and the passes, the test main
  # (tests/common/test_main.cpp) fails the very test that leaves the process's state otherwise
  # than it found it (the working directory, the environment, the signals' actions, the open
  # descriptors, the class registry, the node tree's root and hooks, a script's pending stop or
  # faked signal, a signal the platform noted), so a test that would break only the tests after
  # it fails itself in every run.
  set(_order_args --gtest_shuffle --gtest_random_seed=${QV_TEST_SEED})
  if(NOT QV_ONCE)
    list(APPEND _order_args --gtest_repeat=2)
  endif()
  set(_whole_args ${_order_args})
  set(_apart_filter)
  foreach(_suite ${QV_APART})
    list(APPEND _apart_filter "${_suite}.*")
  endforeach()
  if(_apart_filter)
    list(JOIN _apart_filter ":" _apart_filter)
    list(APPEND _whole_args --gtest_filter=-${_apart_filter})
  endif()
  math(EXPR _whole_cost "${QV_COST} + 1")
  add_test(NAME ${_name}.whole COMMAND ${_name} --gtest_brief=1 ${_whole_args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${_name}.whole PROPERTIES LABELS whole TIMEOUT ${QV_TEST_TIMEOUT} COST ${_whole_cost}
    ENVIRONMENT LP_NUM_THREADS=0)
  if(NOT QV_EACH_TIMEOUT)
    set(QV_EACH_TIMEOUT ${QV_TEST_TIMEOUT})
  endif()
  foreach(_suite ${QV_APART})
    if(_suite IN_LIST QV_EACH)
      # The longest entries of all: they start first.
      math(EXPR _each_cost "${_whole_cost} + 1")
      gtest_discover_tests(${_name}
        TEST_FILTER "${_suite}.*"
        TEST_PREFIX "${_name}."
        EXTRA_ARGS --gtest_brief=1
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT ${QV_TEST_TIMEOUT}
        PROPERTIES LABELS whole TIMEOUT ${QV_EACH_TIMEOUT} COST ${_each_cost} ENVIRONMENT LP_NUM_THREADS=0)
      continue()
    endif()
    set(_runner)
    if(_suite IN_LIST QV_SIDE_BY_SIDE)
      math(EXPR _deadline "${QV_TEST_TIMEOUT} - 60")
      set(_runner sh ${CMAKE_SOURCE_DIR}/tools/run_shards.sh -t ${_deadline} ${QV_SHARDS})
    endif()
    add_test(NAME ${_name}.${_suite} COMMAND ${_runner} $<TARGET_FILE:${_name}> --gtest_brief=1 ${_order_args}
      --gtest_filter=${_suite}.* WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${_name}.${_suite} PROPERTIES LABELS whole TIMEOUT ${QV_TEST_TIMEOUT}
      COST ${_whole_cost} ENVIRONMENT LP_NUM_THREADS=0)
  endforeach()
endfunction()
