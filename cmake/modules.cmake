# vv_module(NAME SOURCES ... [DEPS ...] [SYSLIBS ...]): the static library vv_NAME.
function(vv_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;SYSLIBS" ${ARGN})
  add_library(vv_${name} STATIC ${M_SOURCES})
  target_include_directories(vv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/console/src ${CMAKE_SOURCE_DIR}/agent/src ${VV_GENERATED})
  target_link_libraries(vv_${name} PUBLIC ${M_DEPS} ${M_SYSLIBS})
endfunction()

# vv_test(NAME SOURCES ... [DEPS ...] [ENV ...] [LABELS ...]): one GoogleTest
# executable per module, run under Wine by ctest.
function(vv_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/console/tests/support/test_main.cpp)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/console/tests)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest)
  add_test(NAME ${name} COMMAND test_${name} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VV_SOURCE_DIR=${CMAKE_SOURCE_DIR};VV_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vv_bench(NAME SOURCES ... [DEPS ...]): a benchmark program; built, never run by ctest.
function(vv_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS})
endfunction()

# vv_test_server(TEST): a private test server (tests/server) for one test program,
# started before it and stopped after it; the program finds the ports in the JSON
# file named by VV_TEST_SERVER_INFO. The server also stops by itself.
function(vv_test_server test)
  set(dir ${CMAKE_BINARY_DIR}/testsrv/${test})
  set(script ${CMAKE_SOURCE_DIR}/tests/server/start_test_server.sh)
  add_test(NAME ${test}_server_start COMMAND bash ${script} start ${dir} ${CMAKE_BINARY_DIR}/testca)
  add_test(NAME ${test}_server_stop COMMAND bash ${script} stop ${dir})
  set_tests_properties(${test}_server_start PROPERTIES FIXTURES_SETUP ${test}_server)
  set_tests_properties(${test}_server_stop PROPERTIES FIXTURES_CLEANUP ${test}_server)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${test}_server)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "VV_TEST_SERVER_INFO=${dir}/info.json")
endfunction()

# vv_made_clips(TEST FIXTURE SCRIPT): the clips SCRIPT makes once in build/clips,
# a fixture named FIXTURE that runs before the test.
function(vv_made_clips test fixture script)
  if(NOT TEST ${fixture})
    add_test(NAME ${fixture} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/clips/${script} ${CMAKE_BINARY_DIR}/clips)
    set_tests_properties(${fixture} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600)
  endif()
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
endfunction()

# vv_h264_clips(TEST): the H.264 clips of tests/clips (Debian's ffmpeg with libx264).
function(vv_h264_clips test)
  vv_made_clips(${test} h264_clips make_test_clips.sh)
endfunction()

# vv_audio_clips(TEST): the AAC clips of tests/clips (Debian's ffmpeg).
function(vv_audio_clips test)
  vv_made_clips(${test} audio_clips make_audio_clips.sh)
endfunction()
