# vv_use_test_package_key(TARGET): builds a test program with the tests' own
# package-signing key in place of the configured one. The key pair is made once
# per build folder; it never reaches the shipped program.
set(VV_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/testkey)
if(NOT EXISTS ${VV_TEST_KEY_DIR}/test_package_key.h)
  execute_process(COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/keys/make_test_key.py ${VV_TEST_KEY_DIR}
                  RESULT_VARIABLE vv_key_rc)
  if(NOT vv_key_rc EQUAL 0)
    message(FATAL_ERROR "the test package key could not be made (python3-cryptography missing?)")
  endif()
endif()
file(READ ${VV_TEST_KEY_DIR}/public.b64 VV_TEST_PUBLIC_KEY)
string(STRIP "${VV_TEST_PUBLIC_KEY}" VV_TEST_PUBLIC_KEY)

function(vv_use_test_package_key target)
  # An object of the program itself wins over the library's definition of the key.
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/agent/src/sha256/package_key.cpp)
  target_compile_definitions(${target} PRIVATE VV_TEST_PACKAGE_PUBLIC_KEY="${VV_TEST_PUBLIC_KEY}")
  target_include_directories(${target} PRIVATE ${VV_TEST_KEY_DIR})
endfunction()
